#include "localCondOrder/manager/e2e/CondOrderBrokerFixture.h"

#include "localCondOrder/LocalCondOrderListView.h"

#include <QTableWidget>

// The conditional-order list over the running price engine: a stop-loss on
// the demo account's long rb2405 shows as a working row, fires on the market
// simulator's walk, closes the position at the simulated broker front, and
// its row then shows the engine's report.
using CondOrderListBrokerTest = CondOrderBrokerFixture;

TEST_F(CondOrderListBrokerTest, StopRowFollowsTheEngineUntilItFillsAtTheBroker)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    startEngine();

    LocalCondOrderListView::Services services;
    services.priceEngine = engine.get();
    QStringList boxes;
    services.showMessage = [&](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        boxes << title + QLatin1Char('|') + text;
    };
    services.confirm = [](QWidget *, const QString &, const QString &) { return false; };
    LocalCondOrderListView list(services);
    QTableWidget *prices = list.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    ASSERT_NE(prices, nullptr);

    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    const LocalPriceCondOrderModel stop = stopOfTheLongLots(now);
    emit engine->signalAddLocalPriceCondOrderModel(stop);

    ASSERT_TRUE(waitFor([&] { return prices->rowCount() == 1; }, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    EXPECT_TRUE(filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3));
    // The engine's report marks the row "已触发" in red.
    EXPECT_TRUE(waitFor([&] { return prices->item(0, 0) && prices->item(0, 0)->text() == QStringLiteral("已触发"); },
                        kLimitMs));
    EXPECT_EQ(prices->item(0, 0)->foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
    stopAccount();
}
