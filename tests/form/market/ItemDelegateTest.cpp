#include "form/market/ItemDelegate.h"
#include "form/market/pItemDelegate.h"

#include <QCoreApplication>
#include <QImage>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QColor foreground(255, 0, 0);
const QColor background(0, 0, 200);
const QColor base(20, 20, 20);
const QColor highlight(0, 120, 0);

// One selected cell drawn by the delegate; what its corner and its text show.
struct Probe
{
    QColor corner;
    bool textInForeground;
};

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
}

Probe paintSelected(const std::function<QAbstractItemDelegate *(QObject *)> &makeDelegate, bool withBackground)
{
    // A style that draws no selection panel of its own under the cells; the
    // view does not own it.
    const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Windows")));
    QTableView view;
    view.setStyle(style.get());
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    view.setPalette(palette);
    QStandardItemModel model(1, 1);
    auto *item = new QStandardItem(QStringLiteral("MMMM"));
    item->setForeground(foreground);
    if (withBackground)
        item->setBackground(background);
    QFont font = view.font();
    font.setPixelSize(40);
    font.setBold(true);
    item->setFont(font);
    model.setItem(0, 0, item);
    view.setModel(&model);
    view.setItemDelegate(makeDelegate(&view));
    view.setColumnWidth(0, 300);
    view.setRowHeight(0, 80);
    view.resize(400, 200);
    view.show();
    view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select);
    view.setCurrentIndex(model.index(0, 0));
    QCoreApplication::processEvents();
    const QImage image = view.viewport()->grab().toImage();
    if (qEnvironmentVariableIsSet("VK_DELEGATE_SHOT"))
        image.save(qEnvironmentVariable("VK_DELEGATE_SHOT"));
    const QRect cell = view.visualRect(model.index(0, 0));
    Probe probe{image.pixelColor(cell.right() - 3, cell.top() + 3), false};
    for (int y = cell.top(); y <= cell.bottom() && !probe.textInForeground; ++y)
        for (int x = cell.left(); x <= cell.right(); ++x)
            if (near(image.pixelColor(x, y), foreground)) {
                probe.textInForeground = true;
                break;
            }
    return probe;
}

TEST(ItemDelegateTest, SelectedCellsKeepTheirColours)
{
    struct Case
    {
        const char *name;
        std::function<QAbstractItemDelegate *(QObject *)> make;
        bool withBackground;
        QColor corner;
    };
    const Case cases[] = {
        {"keeps background", [](QObject *p) { return new ItemDelegate(p, true); }, true, background},
        {"keeps none: transparent", [](QObject *p) { return new ItemDelegate(p, true); }, false, base},
        {"highlight stays", [](QObject *p) { return new ItemDelegate(p, false); }, true, highlight},
        {"table delegate", [](QObject *p) { return new pItemDelegate(p); }, true, background},
    };
    for (const Case &c : cases) {
        const Probe probe = paintSelected(c.make, c.withBackground);
        EXPECT_TRUE(near(probe.corner, c.corner)) << c.name << " " << probe.corner.name().toStdString();
        EXPECT_TRUE(probe.textInForeground) << c.name;
    }
}

} // namespace
