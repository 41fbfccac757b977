/*
 * Drives the combination panel through its real table: positions go into the trader data, the
 * panel is asked to refresh, and the tests wait until the cells exist before reading them. One
 * test follows texts, colours, click signals and the effect of unticking an account; the other
 * checks that the coloured texts stay readable when rendered. Both use a single combination, so
 * each ticked account with opposite legs yields one row.
 */
#include "form/trade/panel/CombinationPositionPanelWidget.h"

#include "TradePanelTestServices.h"
#include "form/trade/panel/TradePanelTable.h"
#include "support/SelectedRowPaint.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>
#include <QTableWidget>

namespace {

LOCInvestorPositionModel leg(const char *instrument, LOCTradeDirectionType direction, int volume, double open,
                             double profit)
{
    LOCInvestorPositionModel p;
    p.instrumentId = instrument;
    p.direction = direction;
    p.position = volume;
    p.openAveragePrice = open;
    p.positionProfitByTrade = profit;
    p.margin = 100;
    return p;
}

// The one combination the tests know: "SP a&b".
QList<CombinationInstrumentModel> spreadOfAAndB()
{
    CombinationInstrumentModel c;
    c.instrumentID = "SP a&b";
    c.leg1.instrumentID = "a";
    c.leg2.instrumentID = "b";
    return {c};
}

TEST(CombinationPositionPanelWidgetTest, RowsOfTickedAccountsHighlightAndClicks)
{
    TradePanelTestServices t;
    // The function itself is stored, so the panel's services supply the combination list without
    // any market reference data.
    t.services.combinations = spreadOfAAndB;
    auto *ticked = t.add(1, "acc1", TraderStatus_Normal, true);
    t.add(2, "acc2", TraderStatus_Normal, false);
    // Both accounts hold a pair that would match, so a table of one row shows that the unticked
    // account is left out. For acc1 the row has min(5, 3) = 3 lots, a profit of 0.5 - 0.5 = 0.00
    // and a margin of 100 + 100 = 200.00.
    t.traderData.slotLOCTraderPositionInit("1", {leg("a", LOCTradeDirectionType_Buy, 5, 3000, 0.5),
                                                 leg("b", LOCTradeDirectionType_Sell, 3, 2900, -0.5)});
    t.traderData.slotLOCTraderPositionInit("2", {leg("a", LOCTradeDirectionType_Buy, 5, 3000, 1),
                                                 leg("b", LOCTradeDirectionType_Sell, 3, 2900, 1)});
    ticked->account.current = true;

    CombinationPositionPanelWidget panel(nullptr, t.services);
    panel.show();
    panel.refreshTable();
    QTableWidget *table = panel.dataTable();
    // Column 7 is the last one read below; waiting for its item as well as the row count keeps the
    // loop from dereferencing a cell not yet created.
    ASSERT_TRUE(waitFor([&] { return table->rowCount() == 1 && table->item(0, 7); }));
    // Without reference data the spread of the averages takes three
    // decimals; the money two.
    const QStringList expected = {"SP a&b", "买", "3", "100.000", "0.00", "200.00", "", "acc1"};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(table->item(0, c)->text(), expected.at(c)) << c;
    // The bought direction is red, the zero profit black, and the row of the current account
    // starts with an orange background.
    EXPECT_EQ(table->item(0, 1)->foreground().color(), QColor(200, 0, 0));
    EXPECT_EQ(table->item(0, 4)->foreground().color(), QColor(0, 0, 0));
    EXPECT_EQ(table->item(0, 0)->background().color(), QColor(255, 153, 51));

    QSignalSpy account(&panel, &CombinationPositionPanelWidget::NeedSelectACC);
    QSignalSpy instrument(&panel, &CombinationPositionPanelWidget::NeedSelectedInstrament);
    // The table's signals are emitted directly, so no mouse position is involved; a single click
    // reports the account, a double click the combination's id.
    emit table->cellClicked(0, 2);
    EXPECT_EQ(account.value(0).value(0).toString(), "acc1");
    // A cell without a background brush of its own reports a fully transparent colour, so alpha 0
    // means the orange is gone after the click.
    ASSERT_TRUE(waitFor([&] { return table->item(0, 0)->background().color().alpha() == 0; }));
    emit table->cellDoubleClicked(0, 3);
    EXPECT_EQ(instrument.value(0).value(0).toString(), "SP a&b");

    // Unticked, the account has no rows after the next rebuild.
    ticked->account.selected = false;
    panel.refreshTable();
    ASSERT_TRUE(waitFor([&] { return table->rowCount() == 0; }));
}

// Every coloured text of the rows reads on the rows' white and grey: a
// bought pair with a profit, a sold one with a loss, one flat.
TEST(CombinationPositionPanelWidgetTest, EveryTextOfTheRowsReads)
{
    TradePanelTestServices t;
    t.services.combinations = spreadOfAAndB;
    t.add(1, "acc1", TraderStatus_Normal, true);
    t.add(2, "acc2", TraderStatus_Normal, true);
    t.add(3, "acc3", TraderStatus_Normal, true);
    // The legs' profits add up to 3 for acc1, -3 for acc2 and 0 for acc3, which brings out the
    // gain, loss and flat colours in one table.
    t.traderData.slotLOCTraderPositionInit("1", {leg("a", LOCTradeDirectionType_Buy, 5, 3000, 2),
                                                 leg("b", LOCTradeDirectionType_Sell, 5, 2900, 1)});
    t.traderData.slotLOCTraderPositionInit("2", {leg("a", LOCTradeDirectionType_Sell, 5, 3000, -2),
                                                 leg("b", LOCTradeDirectionType_Buy, 5, 2900, -1)});
    t.traderData.slotLOCTraderPositionInit("3", {leg("a", LOCTradeDirectionType_Buy, 5, 3000, 1),
                                                 leg("b", LOCTradeDirectionType_Sell, 5, 2900, -1)});
    CombinationPositionPanelWidget panel(nullptr, t.services);
    panel.resize(900, 300);
    panel.show();
    panel.refreshTable();
    QTableWidget *table = panel.dataTable();
    ASSERT_TRUE(waitFor([&] { return table->rowCount() == 3 && table->item(2, 7); }));
    // The rendered check at the end needs a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QSet<QRgb> colours;
    expectOrdinaryRowsRead(table, colours);
    // An exact set comparison: a fourth text colour, or one of the three not turning up, fails
    // here.
    EXPECT_EQ(colours,
              (QSet<QRgb>{TradePanelTable::red.rgb(), TradePanelTable::green.rgb(), QColor(0, 0, 0).rgb()}));
    expectRenderedTextsRead(table);
}

} // namespace
