#include "localCondOrder/manager/e2e/CondOrderBrokerFixture.h"

#include "localCondOrder/LocalCondOrderListView.h"

#include <QTableWidget>

#include <memory>

// The conditional-order list over the running price engine: a stop-loss on
// the demo account's long rb2405 shows as a working row, fires on the market
// simulator's walk, closes the position at the simulated broker front, and
// its row then shows the engine's report.
class CondOrderListBrokerTest : public CondOrderBrokerFixture
{
protected:
    // The list over the fixture's price engine; boxes it shows are kept.
    std::unique_ptr<LocalCondOrderListView> makeList()
    {
        LocalCondOrderListView::Services services;
        services.priceEngine = engine.get();
        services.showMessage = [this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
            boxes << title + QLatin1Char('|') + text;
        };
        services.confirm = [](QWidget *, const QString &, const QString &) { return false; };
        return std::make_unique<LocalCondOrderListView>(services);
    }

    QStringList boxes;
};

TEST_F(CondOrderListBrokerTest, StopRowFollowsTheEngineUntilItFillsAtTheBroker)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    startEngine();
    const std::unique_ptr<LocalCondOrderListView> list = makeList();
    QTableWidget *prices = list->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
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

// The front refuses the stop's order by its answer alone: the row shows why
// beside its state, and ends paused after the third refusal in a row.
TEST_F(CondOrderListBrokerTest, RefusalByTheAnswerAloneShowsOnTheRow)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    startEngine();
    const std::unique_ptr<LocalCondOrderListView> list = makeList();
    QTableWidget *prices = list->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    ASSERT_NE(prices, nullptr);

    ASSERT_TRUE(sim.brokerControl(QStringLiteral("refuse-request ReqOrderInsert 30 平仓量超过持仓量"))
                    .startsWith(QLatin1String("OK")));
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    emit engine->signalAddLocalPriceCondOrderModel(stopOfTheLongLots(now));

    const auto cell = [&](int column) {
        const QTableWidgetItem *item = prices->rowCount() == 1 ? prices->item(0, column) : nullptr;
        return item ? item->text() : QString();
    };
    ASSERT_TRUE(waitFor([&] { return cell(0) == QStringLiteral("暂停"); }, kLimitMs)) << cell(0).toStdString();
    EXPECT_EQ(cell(10), QStringLiteral("报单被拒绝：平仓量超过持仓量"));
    EXPECT_EQ(prices->item(0, 10)->toolTip(), QStringLiteral("报单被拒绝：平仓量超过持仓量"));
    EXPECT_EQ(heldLots("rb2405"), 3);
    stopAccount();
}
