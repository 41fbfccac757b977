/*
 * Checks two things a table view derives from its current row: which custom-instrument entry its
 * menu offers, and the yellow frame drawn round the row. The menu part runs against the shared
 * instrument manager and a store in a temporary folder, settling the store after changes. The
 * frame part renders the viewport to an image and samples pixels, once for each value of
 * insetRowFrame.
 */
#include "form/market/BaseTableView.h"

#include "db/LocalDBManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "QuoteTestData.h"
#include "support/StoreSettle.h"

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Column 1 holds the instrument id; column 2 gets no item, so a current cell there has no text of
// its own.
QStandardItemModel *tableModel(QObject *parent, const QStringList &ids)
{
    auto *model = new QStandardItemModel(ids.size(), 3, parent);
    for (int row = 0; row < ids.size(); ++row) {
        model->setItem(row, 0, new QStandardItem(QStringLiteral("名称")));
        model->setItem(row, 1, new QStandardItem(ids.at(row)));
    }
    return model;
}

TEST(BaseTableViewTest, MenuOffersTheCustomEntryThatFitsTheCurrentRow)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // Set before init(), so that files opened by relative path land in the temporary folder.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    LocalDBManager::instance()->init();
    MarketInstrumentManager *instruments = MarketInstrumentManager::instance();
    instruments->setInstruments({quoteTestInstrument("menu1"), quoteTestInstrument("menu2")});
    instruments->addCustomInstrument("menu1");
    settleStore();
    ASSERT_TRUE(instruments->customInstruments().contains("menu1"));

    BaseTableView view(nullptr);
    view.setModel(tableModel(&view, {"menu1", "menu2"}));
    // With no current row, neither entry is offered.
    view.updateCustomActions();
    EXPECT_FALSE(view.addCustomAction->isVisible());
    EXPECT_FALSE(view.removeCustomAction->isVisible());

    // The current cell is the empty column 2: the row's id decides, not the cell clicked.
    view.setCurrentIndex(view.model()->index(0, 2));
    view.updateCustomActions();
    EXPECT_FALSE(view.addCustomAction->isVisible());
    EXPECT_TRUE(view.removeCustomAction->isVisible());

    view.setCurrentIndex(view.model()->index(1, 0));
    view.updateCustomActions();
    EXPECT_TRUE(view.addCustomAction->isVisible());
    EXPECT_FALSE(view.removeCustomAction->isVisible());
    view.addCustomAction->trigger();
    settleStore();
    EXPECT_TRUE(instruments->customInstruments().contains("menu2"));

    const QList<QAction *> actions = view.contextMenu->actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_TRUE(actions.at(2)->isSeparator());
    EXPECT_EQ(actions.at(5)->objectName(), "actionClose");
    // The manager is a singleton and outlives this test, so its custom list is emptied again.
    instruments->removeCustomInstrument("menu1");
    instruments->removeCustomInstrument("menu2");
    settleStore();
    QDir::setCurrent(previous);
}

// Leaves some tolerance: pure yellow (255, 255, 0) passes, while white fails on its blue of 255.
bool isYellow(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) < 60;
}

// The current-row frame as drawn on the viewport.
class RowFrameTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(RowFrameTest, FrameSpansTheRowAndStopsWhereItShould)
{
    const bool inset = GetParam();
    BaseTableView view(nullptr);
    view.insetRowFrame = inset;
    QStringList ids;
    for (int i = 0; i < 30; ++i)
        ids << QStringLiteral("f%1").arg(i);
    view.setModel(tableModel(&view, ids));
    view.trackCurrentRow();
    // On black cells and grid lines, yellow pixels can come only from the frame.
    view.setStyleSheet("QTableView { background: black; gridline-color: black; }");
    view.resize(400, 300);
    view.show();
    view.setCurrentIndex(view.model()->index(2, 1));
    QCoreApplication::processEvents();

    const QImage image = view.viewport()->grab().toImage();
    const QRect row = view.visualRect(view.model()->index(2, 0));
    // The viewport starts right of the vertical header, so the header's width comes off: with a
    // header 25 wide, 399 - 25 gives 374, and the inset edge is looked for at 357 or 358.
    const int right = view.rect().right() - view.verticalHeader()->width();
    // Halfway down the row the top and bottom lines are out of reach, so yellow there means a
    // vertical edge.
    const int middle = row.center().y();
    EXPECT_TRUE(isYellow(image.pixel(1, row.top())));
    EXPECT_TRUE(isYellow(image.pixel(right - 20, row.top())));
    // A 1-pixel outline of a QRect lies on or just right of its right edge.
    const bool edgeAt17 = isYellow(image.pixel(right - 17, middle)) || isYellow(image.pixel(right - 16, middle));
    EXPECT_EQ(edgeAt17, inset);

    // Scrolled out of view: no frame at all.
    view.scrollToBottom();
    QCoreApplication::processEvents();
    const QImage scrolled = view.viewport()->grab().toImage();
    int yellow = 0;
    for (int y = 0; y < scrolled.height(); ++y)
        for (int x = 0; x < scrolled.width(); ++x)
            yellow += isYellow(scrolled.pixel(x, y));
    EXPECT_EQ(yellow, 0);
}

// Bool() supplies false and true, reported as Flush and Inset.
INSTANTIATE_TEST_SUITE_P(BaseTableView, RowFrameTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Inset" : "Flush"; });

} // namespace
