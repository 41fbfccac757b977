/*
 * Checks the trade panel widget: the order of fills, the texts and colours of rows, the side
 * filter, the merging of lists, and which rows get written at what time. One test calls the
 * comparison directly, while the others share a fixture that shows a panel over recorded services
 * and a small reference table. Fills enter through updateTrades with a change type. The list and
 * its row count can change at once while cell texts follow in a later rebuild, so the tests wait
 * for that rebuild, or for an expected text, before they read cells.
 */
#include "form/trade/panel/TradePanelWidget.h"

#include "TradePanelTestServices.h"
#include "form/trade/panel/TradePanelTable.h"
#include "support/LogCapture.h"
#include "support/SelectedRowPaint.h"
#include "support/WholeText.h"
#include "support/WaitFor.h"
#include "util/CodeText.h"
#include "util/UiScale.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <cmath>

namespace {

// The trade id also marks the account: "2" gives the account name "acc2", and the removal test
// passes the same number to removeAccountRows. Volume is fixed at 2, which the row test expects as
// text.
LOCTradeModel fill(const QString &instrument, const QString &day, const QString &time, char direction = '0',
                   const QString &tradeId = "1", double price = 3900)
{
    LOCTradeModel f;
    f.instrumentId = instrument;
    f.tradingDay = day;
    f.tradeTime = time;
    f.direction = LOCTradeDirectionType(direction);
    f.offset = LOCTradeOffsetType_Open;
    f.price = price;
    f.volume = 2;
    f.tradeId = tradeId;
    f.accountName = "acc" + tradeId;
    return f;
}

TEST(TradePanelWidgetOrderTest, NewerTradingDayThenLaterTimeWithTheNightSessionAsGiven)
{
    // Both expected answers are stored, because a tie cannot be told from one direction alone. In
    // the row with "9:00", the text comparison puts it above "21:00:00" since '9' sorts after '2'.
    struct Case {
        const char *dayA, *timeA, *dayB, *timeB;
        bool aFirst, bFirst;
    } cases[] = {
        {"20261214", "09:00:00", "20261213", "22:00:00", true, false},
        {"20261213", "14:59:00", "20261213", "09:01:00", true, false},
        {"20261213", "22:10:00", "20261213", "21:05:00", true, false},
        // A night fill stays above the day fills of its own trading day.
        {"20261213", "21:00:00", "20261213", "09:00:00", true, false},
        {"20261213", "21:00:00", "20261213", "14:59:59", true, false},
        {"20261213", "20:59:00", "20261213", "21:00:00", false, true},
        {"20261213", "19:59:00", "20261213", "20:00:00", false, true},
        // Two fills of hour 20 tie.
        {"20261213", "20:05:00", "20261213", "20:55:00", false, false},
        // Times that do not split into three parts compare as texts.
        {"20261213", "9:00", "20261213", "21:00:00", true, false},
        {"20261213", "10:00:00", "20261213", "10:00:00", false, false},
    };
    // Asking both ways checks that the order is strict: a sort needs equal fills to answer false
    // twice, and two true answers would make the order contradict itself.
    for (const Case &c : cases) {
        const LOCTradeModel a = fill("rb2405", c.dayA, c.timeA);
        const LOCTradeModel b = fill("rb2405", c.dayB, c.timeB);
        EXPECT_EQ(TradePanelWidget::isTradeNewer(a, b), c.aFirst) << c.timeA << " " << c.timeB;
        EXPECT_EQ(TradePanelWidget::isTradeNewer(b, a), c.bFirst) << c.timeB << " " << c.timeA;
    }
}

class TradePanelWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Gives three kinds of answer: instrument with product (rb2405, au2406), instrument with
        // an empty product (m2405), and nothing for other ids. The row test relies on all three.
        t.services.reference = [](const QString &id) -> std::optional<PositionTableBuilder::Reference> {
            PositionTableBuilder::Reference ref;
            ref.instrument.instrumentID = id;
            // Cuts the four digits of the month, so "rb2405" gives "rb" and "m2405" gives "m"; the
            // latter is the id expected in the log line about a product without data.
            ref.instrument.productID = id.left(id.size() - 4);
            if (id == "rb2405") {
                ref.product.productID = "rb";
                ref.product.name = "螺纹钢";
                ref.product.tickDecimals = 0;
            } else if (id == "au2406") {
                ref.product.productID = "au";
                ref.product.name = "黄金";
                ref.product.tickDecimals = 2;
            } else if (id != "m2405") {
                return std::nullopt;
            }
            return ref;
        };
        // Built only after the reference lookup is in place, so the panel has it whether it copies
        // the services or keeps a reference to them.
        panel = std::make_unique<TradePanelWidget>(nullptr, t.services);
        panel->resize(700, 400);
        panel->show();
    }

    QTableWidget *table() const { return panel->dataTable(); }
    // A cell that has not been written has no item and reads as empty, so a wait can poll this
    // before the rows exist.
    QString text(int row, int column) const
    {
        QTableWidgetItem *item = table()->item(row, column);
        return item ? item->text() : QString();
    }
    // Returns at once if no rebuild is pending. It says nothing about whether rows were written: a
    // hidden panel settles with its old texts.
    bool settled() const { return waitFor([this] { return !panel->rebuildPending(); }); }

    // Declared before the panel so that it is destroyed after it; the callbacks and trader data
    // outlive the widget that was given them.
    TradePanelTestServices t;
    std::unique_ptr<TradePanelWidget> panel;
};

TEST_F(TradePanelWidgetTest, FormColumnsAndFilterButtons)
{
    // Wide enough for every column's base width.
    panel->resize(1000, 400);
    // Delivers the events posted by the resize, so the widths read below belong to the new size.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(panel->objectName(), "TradePanelWidgetClass");
    EXPECT_EQ(table()->objectName(), "dataTable");
    const QStringList headers = {"时间", "品种", "合约", "买卖", "开平", "成交价", "成交量", "账号"};
    const int widths[] = {100, 100, 120, 70, 70, 120, 70, 120};
    ASSERT_EQ(table()->columnCount(), headers.size());
    for (int c = 0; c < headers.size(); ++c) {
        EXPECT_EQ(table()->horizontalHeaderItem(c)->text(), headers.at(c));
        // The cast drops the fraction: with a factor of 1.25, a base width of 70 gives 87.5 and is
        // expected as 87.
        EXPECT_EQ(table()->columnWidth(c), int(widths[c] * uiScaleFactor)) << c;
    }
    EXPECT_EQ(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(panel->findChild<QRadioButton *>("radioButtonAll")->isChecked());
    EXPECT_EQ(panel->findChild<QRadioButton *>("radioButtonBuy")->text(), "做多");
    EXPECT_EQ(panel->findChild<QRadioButton *>("radioButtonSell")->text(), "做空");
}

TEST_F(TradePanelWidgetTest, RowTextsColoursAndMissingReferenceData)
{
    LogCapture log;
    LOCTradeModel sold = fill("au2406", "20261213", "10:00:00", '1', "2", 456.789);
    sold.offset = LOCTradeOffsetType_CloseToday;
    // Given out of time order on purpose: the rows below are right only if the full list gets
    // sorted.
    panel->updateTrades({fill("xx2405", "20261213", "09:00:00", '0', "1", 3900.5),
                         fill("m2405", "20261213", "09:30:00", '0', "1", 0), sold,
                         fill("rb2405", "20261213", "11:00:00", '0', "1", 3900.5)},
                        TraderDataManagerTypes::TradeChangeType_Init);
    // Waits for the last column of the oldest fill, the bottom row, since the texts are not there
    // as soon as updateTrades returns.
    ASSERT_TRUE(waitFor([&] { return text(3, 7) == "acc1"; }));
    // Newest first.
    EXPECT_EQ(text(0, 0), "11:00:00");
    EXPECT_EQ(text(0, 1), "螺纹钢");
    EXPECT_EQ(text(0, 2), "rb2405");
    EXPECT_EQ(text(0, 3), "买");
    EXPECT_EQ(table()->item(0, 3)->foreground().color(), QColor(200, 0, 0));
    EXPECT_EQ(text(0, 4), offsetFlagText(LOCTradeOffsetType_Open));
    // The product has no decimals, so 3900.5 is rounded to a whole number; the au row below rounds
    // 456.789 to two.
    EXPECT_EQ(text(0, 5), "3901");
    EXPECT_EQ(text(0, 6), "2");
    EXPECT_EQ(text(1, 1), "黄金");
    EXPECT_EQ(text(1, 3), "卖");
    EXPECT_EQ(table()->item(1, 3)->foreground().color(), TradePanelTable::green);
    EXPECT_EQ(text(1, 4), offsetFlagText(LOCTradeOffsetType_CloseToday));
    EXPECT_EQ(text(1, 5), "456.79");
    EXPECT_EQ(text(1, 7), "acc2");
    // Known instrument without its product; price 0.
    EXPECT_EQ(text(2, 1), "--");
    EXPECT_EQ(text(2, 2), "m2405");
    EXPECT_EQ(text(2, 5), "-");
    // Unknown instrument: three decimals.
    EXPECT_EQ(text(3, 1), "--");
    EXPECT_EQ(text(3, 2), "--");
    EXPECT_EQ(text(3, 5), "3900.500");
    // Two lines for the unknown instrument, one for the unknown product, per
    // writing of the row.
    const int unknown = log.count("无法获取instrument的基本数据:xx2405");
    EXPECT_GE(unknown, 1);
    // Counting the message without an id covers every instrument, so equality shows that xx2405
    // was the only one reported.
    EXPECT_EQ(log.count("无法获取instrument的基本数据:"), unknown);
    EXPECT_GE(log.count("无法获取product的基本数据:m"), 1);
    // If each row is written once, xx2405 adds one product line and m2405 another, two in all. The
    // sum holds however often the rows are rewritten.
    EXPECT_EQ(log.count("无法获取product的基本数据:"), unknown + log.count("无法获取product的基本数据:m"));
    for (int c = 0; c < table()->columnCount(); ++c) {
        // A fully transparent cell background lets the row's own colour show through.
        EXPECT_EQ(table()->item(0, c)->background().color(), QColor(0, 0, 0, 0)) << c;
        EXPECT_EQ(table()->item(0, c)->textAlignment(), int(Qt::AlignCenter)) << c;
    }
}

// A fill reads whatever its side, selected or not: each text stands out
// from the selection, a coloured one in its own colour where that reads,
// and from the rows unselected.
TEST_F(TradePanelWidgetTest, EveryTextOfASelectedRowReads)
{
    panel->updateTrades({fill("rb2405", "20261213", "11:00:00", '0', "1", 3900.5),
                         fill("au2406", "20261213", "10:00:00", '1', "2", 456.789)},
                        TraderDataManagerTypes::TradeChangeType_Init);
    ASSERT_TRUE(waitFor([&] { return text(1, 7) == "acc2"; }));
    // The checks below look at rendered text, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    QSet<QRgb> colours;
    expectEverySelectedRowReads(table(), 3, colours);
    const QSet<QRgb> expected{TradePanelTable::red.rgb(), TradePanelTable::green.rgb()};
    EXPECT_EQ(colours, expected);
    // Unselected, on the white row and the grey one.
    colours.clear();
    expectOrdinaryRowsRead(table(), colours);
    // The set was emptied after the selected rows, so a match shows that the unselected rows gave
    // both colours themselves.
    EXPECT_EQ(colours, expected);
    expectRenderedTextsRead(table());
}

TEST_F(TradePanelWidgetTest, DirectionFilterCountsOnlyItsFills)
{
    panel->updateTrades({fill("rb2405", "20261213", "09:00:00", '0'), fill("rb2405", "20261213", "09:01:00", '1'),
                         fill("rb2405", "20261213", "09:02:00", '0'), fill("rb2405", "20261213", "09:03:00", '1'),
                         fill("rb2405", "20261213", "09:04:00", '1')},
                        TraderDataManagerTypes::TradeChangeType_Init);
    ASSERT_TRUE(settled());
    // The button for all fills comes last because it is the one checked at the start: clicked
    // first, it would change nothing and test no rebuild.
    struct Case {
        const char *button;
        int filter;
        QStringList times;
    } cases[] = {
        {"radioButtonBuy", 1, {"09:02:00", "09:00:00"}},
        {"radioButtonSell", 2, {"09:04:00", "09:03:00", "09:01:00"}},
        {"radioButtonAll", 0, {"09:04:00", "09:03:00", "09:02:00", "09:01:00", "09:00:00"}},
    };
    for (const Case &c : cases) {
        auto *button = panel->findChild<QRadioButton *>(c.button);
        button->click();
        // The filter value is read before the wait, as it changes with the click itself; only the
        // rows follow later.
        EXPECT_EQ(panel->directionFilter(), c.filter);
        ASSERT_TRUE(settled());
        ASSERT_EQ(table()->rowCount(), c.times.size()) << c.button;
        for (int r = 0; r < c.times.size(); ++r)
            EXPECT_EQ(text(r, 0), c.times.at(r)) << c.button;
        // The active button again schedules nothing.
        button->click();
        EXPECT_FALSE(panel->rebuildPending());
    }
}

TEST_F(TradePanelWidgetTest, NewFillsGoOnTopAndAFullListIsMergedAndSorted)
{
    panel->updateTrades({fill("rb2405", "20261213", "09:00:00"), fill("rb2405", "20261212", "21:30:00")},
                        TraderDataManagerTypes::TradeChangeType_Init);
    // Type 1 is never sorted: the second given fill ends on top.
    panel->updateTrades({fill("rb2405", "20261213", "10:00:00"), fill("rb2405", "20261213", "09:30:00")},
                        TraderDataManagerTypes::TradeChangeType_Add);
    // Checked without waiting: the row count already includes the added fills while their texts
    // may still be due.
    EXPECT_EQ(table()->rowCount(), 4);
    ASSERT_TRUE(waitFor([&] { return text(3, 0) == "21:30:00"; }));
    // Each added fill is put above the one before it, so 10:00:00 goes on top and 09:30:00 then
    // goes over it, although it is earlier.
    EXPECT_EQ((QStringList{text(0, 0), text(1, 0), text(2, 0)}), (QStringList{"09:30:00", "10:00:00", "09:00:00"}));

    // Another account's full list: the whole list is sorted again.
    panel->updateTrades({fill("rb2405", "20261213", "21:05:00", '0', "2"), fill("rb2405", "20261212", "22:00:00", '0', "2")},
                        TraderDataManagerTypes::TradeChangeType_Init);
    ASSERT_TRUE(settled());
    QStringList order;
    for (const LOCTradeModel &f : panel->trades())
        order.append(f.tradingDay.right(2) + " " + f.tradeTime);
    // The four fills held before stay and the two new ones are sorted in among them. The added
    // pair also changes places, 10:00:00 now standing above 09:30:00.
    EXPECT_EQ(order, (QStringList{"13 21:05:00", "13 10:00:00", "13 09:30:00", "13 09:00:00", "12 22:00:00",
                                  "12 21:30:00"}));
    EXPECT_EQ(text(0, 7), "acc2");

    // Other change types leave the list alone.
    panel->updateTrades({fill("rb2405", "20261214", "09:00:00")}, TraderDataManagerTypes::TradeChangeType(2));
    // The fill offered here has the newest trading day of all, so it would have shown up had the
    // type been accepted.
    EXPECT_EQ(panel->trades().size(), 6);
}

TEST_F(TradePanelWidgetTest, RemovingAnAccountWhileHiddenRewritesRowsOnlyWhenShown)
{
    panel->updateTrades({fill("rb2405", "20261213", "09:00:00", '0', "1"), fill("rb2405", "20261213", "09:01:00", '0', "2"),
                         fill("rb2405", "20261213", "09:02:00", '0', "1")},
                        TraderDataManagerTypes::TradeChangeType_Init);
    ASSERT_TRUE(waitFor([&] { return text(2, 0) == "09:00:00"; }));
    panel->hide();
    panel->removeAccountRows("1");
    // Two of the three fills carry the mark "1"; the list and the row count drop to one at once,
    // even though the panel is hidden.
    EXPECT_EQ(panel->trades().size(), 1);
    EXPECT_EQ(table()->rowCount(), 1);
    ASSERT_TRUE(settled());
    // The old text of a removed fill is still in the cell: the rebuild ended without writing
    // because the panel is hidden. Showing it again brings the text of the fill that is left.
    EXPECT_EQ(text(0, 0), "09:02:00");
    panel->show();
    EXPECT_TRUE(waitFor([&] { return text(0, 0) == "09:01:00"; }));
    EXPECT_EQ(text(0, 7), "acc2");
}

TEST_F(TradePanelWidgetTest, ScrollingWritesTheRowsInViewAndTheSameValueOnce)
{
    QList<LOCTradeModel> fills;
    // Minutes rise with the index, so after sorting row r shows minute 59 - r: row 0 is 10:59:00
    // and row 30 is 10:29:00.
    for (int i = 0; i < 60; ++i)
        fills.append(fill("rb2405", "20261213", QString::asprintf("10:%02d:00", i)));
    panel->updateTrades(fills, TraderDataManagerTypes::TradeChangeType_Init);
    ASSERT_TRUE(waitFor([&] { return !text(0, 0).isEmpty() && !panel->rebuildPending(); }));
    const int window = panel->visibleRowCount();
    ASSERT_GT(window, 0);
    // Only the rows in view were written.
    EXPECT_EQ(table()->item(window + 1, 0), nullptr);

    QScrollBar *bar = table()->verticalScrollBar();
    // With a smaller maximum the bar would clamp the value set next, and the row checks would look
    // at the wrong place. The bar counts whole rows here, so 30 is also the first row in view.
    ASSERT_GE(bar->maximum(), 30);
    bar->setValue(30);
    EXPECT_TRUE(panel->rebuildPending());
    ASSERT_TRUE(settled());
    EXPECT_EQ(panel->firstVisibleRow(), 30);
    EXPECT_EQ(text(30, 0), "10:29:00");
    // Emitted by hand because setValue with the current value sends no signal; the panel itself
    // has to notice that the position is the same.
    emit bar->valueChanged(30);
    EXPECT_FALSE(panel->rebuildPending());
}

} // namespace

namespace {

// The widths the trade panel has in the trading window: floating beside a
// main window of 1017 x 800 on a 1920 x 1080 screen, and docked below it.
// The price and the volume read without scrolling sideways; what does not
// fit gives way whole columns at a time.
TEST_F(TradePanelWidgetTest, NarrowPanelKeepsPriceAndVolumeInView)
{
    panel->updateTrades({fill("rb2405", "20261213", "21:05:33", '1', "1", 3950), fill("au2406", "20261213", "21:06:01")},
                        TraderDataManagerTypes::TradeChangeType_Init);
    for (int width : {470, 300}) {
        SCOPED_TRACE(width);
        panel->resize(width, 300);
        ASSERT_TRUE(settled());
        // The resize may post further layout events; they are delivered before the scroll bar and
        // the columns are examined.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(table()->horizontalScrollBar()->isVisible());
        // Contract, side, offset, price and volume must stay at both widths; the time, product and
        // account columns are the ones that may be hidden.
        for (int column : {2, 3, 4, 5, 6})
            EXPECT_FALSE(table()->isColumnHidden(column)) << column;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < table()->columnCount(); ++column) {
                // Hidden columns are passed over, so the check is that whatever remains shows its
                // text in full instead of being cut off.
                if (!table()->isColumnHidden(column)) {
                    EXPECT_TRUE(cellTextFits(table(), row, column)) << row << " " << column;
                }
            }
        }
    }
}

} // namespace
