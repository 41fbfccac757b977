#include "localCondOrder/manager/e2e/CondOrderBrokerFixture.h"

#include "localCondOrder/LocalCondOrderListView.h"
#include "model/QuoteServerStatusModel.h"

#include <QTableWidget>

#include <memory>

// The conditional-order list over the running price engine: a stop-loss on
// the demo account's long rb2405 shows as a working row, fires on the market
// simulator's walk, closes the position at the simulated broker front, and
// its row then shows the engine's report.
class CondOrderListBrokerTest : public CondOrderBrokerFixture
{
protected:
    void TearDown() override
    {
        list.reset();
        CondOrderBrokerFixture::TearDown();
    }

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

    // The account and the price engine started, the list made over them:
    // false when the start failed.
    bool startWithList()
    {
        startMarketAndAccount();
        if (HasFatalFailure())
            return false;
        startEngine();
        list = makeList();
        prices = list->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        EXPECT_NE(prices, nullptr);
        return prices != nullptr;
    }

    // A cell of the list's one price-order row; empty while there is none.
    QString cell(int column) const
    {
        const QTableWidgetItem *item = prices->rowCount() == 1 ? prices->item(0, column) : nullptr;
        return item ? item->text() : QString();
    }

    QStringList boxes;
    std::unique_ptr<LocalCondOrderListView> list;
    QTableWidget *prices = nullptr;
};

TEST_F(CondOrderListBrokerTest, StopRowFollowsTheEngineUntilItFillsAtTheBroker)
{
    if (!startWithList())
        return;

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
    if (!startWithList())
        return;

    ASSERT_TRUE(sim.brokerControl(QStringLiteral("refuse-request ReqOrderInsert 30 平仓量超过持仓量"))
                    .startsWith(QLatin1String("OK")));
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    emit engine->signalAddLocalPriceCondOrderModel(stopOfTheLongLots(now));

    ASSERT_TRUE(waitFor([&] { return cell(0) == QStringLiteral("暂停"); }, kLimitMs)) << cell(0).toStdString();
    EXPECT_EQ(cell(10), QStringLiteral("报单被拒绝：平仓量超过持仓量"));
    EXPECT_EQ(prices->item(0, 10)->toolTip(), QStringLiteral("报单被拒绝：平仓量超过持仓量"));
    EXPECT_EQ(heldLots("rb2405"), 3);
    stopAccount();
}

// The front requires the statement confirmed and stays connected into the
// next trading day, whose statement awaits confirmation: a stop that fires
// meanwhile is kept at the client, its row working and saying why, and
// nothing reaches the front. Once the trader confirms, it fires and closes.
TEST_F(CondOrderListBrokerTest, StopFiredBeforeTheNewDaysStatementIsConfirmedWaitsOnItsRow)
{
    if (!startWithList())
        return;
    ASSERT_TRUE(sim.brokerControl(QStringLiteral("require-confirm on")).startsWith(QLatin1String("OK")));

    // The market-data side's new day has the unit ask the broker.
    QuoteServerStatusModel status;
    status.tradingDay = sim.brokerControl(QStringLiteral("next-day")).mid(3);
    emit MarketManager::instance()->signalQuoteServerStatus(status);
    ASSERT_TRUE(waitFor([&] { return view().settlementUnconfirmed; }, kLimitMs));
    const int sent = sim.received(QStringLiteral("ReqOrderInsert")).size();

    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    emit engine->signalAddLocalPriceCondOrderModel(stopOfTheLongLots(now));
    const QString unconfirmed = QStringLiteral("交易账户ID为:1 未确认核算单，无法执行报单");
    ASSERT_TRUE(waitFor([&] { return cell(10) == unconfirmed; }, kLimitMs)) << cell(10).toStdString();
    EXPECT_EQ(cell(0), QStringLiteral("正常"));
    EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), sent);

    const std::shared_ptr<LOCTradeProcessUnit> unit = manager->findUnit(QStringLiteral("1"));
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    EXPECT_TRUE(filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3));
    EXPECT_TRUE(waitFor([&] { return cell(0) == QStringLiteral("已触发"); }, kLimitMs)) << cell(0).toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
    stopAccount();
}
