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
// A highlight the red text reads on (a contrast of 4.8), and one it does
// not read on (1.6).
const QColor highlight(0, 20, 0);
const QColor paleHighlight(0, 200, 0);
const QColor highlightedText(255, 255, 255);

// One selected cell drawn by the delegate; what its corner and its text show.
struct Probe
{
    QColor corner;
    QImage image;
    QRect cell;

    // Whether some pixel of the cell's text is of that colour.
    bool textIn(const QColor &colour) const
    {
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                if (near(image.pixelColor(x, y), colour))
                    return true;
        return false;
    }

    static bool near(const QColor &a, const QColor &b)
    {
        return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
    }
};

Probe paintSelected(const std::function<QAbstractItemDelegate *(QObject *)> &makeDelegate, bool withBackground,
                    const QColor &highlightColour, bool withForeground)
{
    // A style that draws no selection panel of its own under the cells; the
    // view does not own it.
    const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Windows")));
    QTableView view;
    view.setStyle(style.get());
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Highlight, highlightColour);
    palette.setColor(QPalette::HighlightedText, highlightedText);
    view.setPalette(palette);
    QStandardItemModel model(1, 1);
    auto *item = new QStandardItem(QStringLiteral("MMMM"));
    if (withForeground)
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
    return Probe{image.pixelColor(cell.right() - 3, cell.top() + 3), image, cell};
}

// A selected cell keeps its own text colour where it reads on the
// highlight; where it would not, and for a text without a colour of its
// own, the text takes the highlight's text colour. A delegate asked to keep
// the background keeps the text colour on it.
TEST(ItemDelegateTest, SelectedCellsKeepTheirColoursWhereTheyRead)
{
    struct Case
    {
        const char *name;
        std::function<QAbstractItemDelegate *(QObject *)> make;
        bool withBackground;
        QColor highlight;
        bool withForeground;
        QColor corner;
        QColor text;
    };
    const auto keeping = [](QObject *p) { return new ItemDelegate(p, true); };
    const auto highlighting = [](QObject *p) { return new ItemDelegate(p, false); };
    const Case cases[] = {
        {"keeps background", keeping, true, highlight, true, background, foreground},
        {"keeps background, unreadable highlight", keeping, true, paleHighlight, true, background, foreground},
        {"keeps none: transparent", keeping, false, highlight, true, base, foreground},
        {"highlight stays", highlighting, true, highlight, true, highlight, foreground},
        {"colour unreadable on the highlight", highlighting, true, paleHighlight, true, paleHighlight, highlightedText},
        {"no colour of its own", highlighting, true, highlight, false, highlight, highlightedText},
        {"table delegate", [](QObject *p) { return new pItemDelegate(p); }, true, highlight, true, background,
         foreground},
    };
    for (const Case &c : cases) {
        const Probe probe = paintSelected(c.make, c.withBackground, c.highlight, c.withForeground);
        EXPECT_TRUE(Probe::near(probe.corner, c.corner)) << c.name << " " << probe.corner.name().toStdString();
        EXPECT_TRUE(probe.textIn(c.text)) << c.name;
        if (c.text != foreground) {
            EXPECT_FALSE(probe.textIn(foreground)) << c.name;
        }
    }
}

} // namespace
