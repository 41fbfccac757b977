#include "CondOrderBrokerFixture.h"

#include "support/UserTextCapture.h"

#include <QJsonObject>
#include <QUuid>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// A stop-loss pair on the demo account's long rb2405 lots whose first order
// the simulated front refuses: the stop works again with its pair, the log
// view and a notice say why, and a later quote sends it again, which closes
// the lots at the front.
class PriceCondBrokerRefusalEndToEndTest : public CondOrderBrokerFixture
{
protected:
    // What the engine reports, taken on its thread.
    struct Reports {
        struct State {
            int id;
            LocalCondOrderState state;
            QString memo;
        };
        std::mutex mutex;
        std::vector<State> states;
        QList<int> deleted;
        QList<int> added;

        std::vector<State> statesSoFar()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return states;
        }
    };

    // The engine's reports from now on.
    std::shared_ptr<Reports> watchReports()
    {
        const auto reports = std::make_shared<Reports>();
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalStatePriceCondOrder, engine.get(),
                         [reports](int id, LocalCondOrderState state, QString memo) {
                             std::lock_guard<std::mutex> lock(reports->mutex);
                             reports->states.push_back({id, state, memo});
                         },
                         Qt::DirectConnection);
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalDeletePriceCondOrder, engine.get(),
                         [reports](int id) {
                             std::lock_guard<std::mutex> lock(reports->mutex);
                             reports->deleted << id;
                         },
                         Qt::DirectConnection);
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalAddPriceCondOrder, engine.get(),
                         [reports](LocalPriceCondOrderModel order) {
                             std::lock_guard<std::mutex> lock(reports->mutex);
                             reports->added << order.id;
                         },
                         Qt::DirectConnection);
        return reports;
    }

    void refusedStopWorksAgain(const QString &control, const QString &reason)
    {
        startMarketAndAccount();
        if (HasFatalFailure())
            return;
        startEngine();
        UserTextCapture user;
        const auto reports = watchReports();
        const auto added = [reports] {
            std::lock_guard<std::mutex> lock(reports->mutex);
            return reports->added;
        };
        const auto deleted = [reports] {
            std::lock_guard<std::mutex> lock(reports->mutex);
            return reports->deleted;
        };

        ASSERT_TRUE(sim.brokerControl(control).startsWith(QLatin1String("OK")));
        const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
        ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
        LocalPriceCondOrderModel stop = stopOfTheLongLots(now);
        stop.stopLossProfitOrderId = QUuid::createUuid();
        emit engine->signalAddLocalPriceCondOrderModel(takeProfitOf(stop));
        ASSERT_TRUE(waitFor([&] { return added().size() == 1; }, kLimitMs));
        emit engine->signalAddLocalPriceCondOrderModel(stop);
        ASSERT_TRUE(waitFor([&] { return added().size() == 2; }, kLimitMs));
        const int takeProfit = added()[0];
        const int stopLoss = added()[1];

        // Refused, the stop works again and says why; its pair is kept.
        const auto backAtWork = [&] {
            std::lock_guard<std::mutex> lock(reports->mutex);
            for (const Reports::State &report : reports->states) {
                if (report.id == stopLoss && report.state == LocalCondOrderState_Normal && report.memo.contains(reason))
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(waitFor(backAtWork, kLimitMs));
        EXPECT_TRUE(deleted().isEmpty());
        const QString told = QStringLiteral("价格条件单报单被拒绝，条件单恢复为正常：ID:%1 合约：rb2405 原因：%2")
                                 .arg(stopLoss)
                                 .arg(reason);
        EXPECT_EQ(user.shown(told, 1), 1);
        EXPECT_EQ(user.notices(told, 1), 1);

        // A later quote sends it again; filled, it takes its pair along.
        ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
        ASSERT_TRUE(waitFor([&] { return deleted() == QList<int>{takeProfit}; }, kLimitMs));
        // Sent twice, filled once.
        EXPECT_EQ(user.shown(QStringLiteral("价格条件单报单："), 2), 2);
        EXPECT_TRUE(filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3));
        EXPECT_EQ(sqlite(QStringLiteral("select id, CONDORDERSTATE, ISVALID, firingRef from LocalPriceCond order by id")),
                  QStringLiteral("%1|0|0|0\n%2|1|1|0").arg(takeProfit).arg(stopLoss));
        stopAccount();
    }
};

TEST_F(PriceCondBrokerRefusalEndToEndTest, StopRefusedByTheBrokerWorksAgainAndFillsLater)
{
    refusedStopWorksAgain(QStringLiteral("reject-order 30 平仓量超过持仓量"), QStringLiteral("平仓量超过持仓量"));
}

TEST_F(PriceCondBrokerRefusalEndToEndTest, StopRefusedByTheExchangeWorksAgainAndFillsLater)
{
    refusedStopWorksAgain(QStringLiteral("exchange-reject 合约已停牌"), QStringLiteral("合约已停牌"));
}

// The front refuses every insert by its answer alone (no return, no record
// in the answer). Each refusal still reaches the stop: it works again and
// its row and the log view say why, once per refusal, until the third in a
// row pauses it.
TEST_F(PriceCondBrokerRefusalEndToEndTest, StopRefusedByTheAnswerAloneSaysWhyEachTime)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    startEngine();
    UserTextCapture user;
    const auto reports = watchReports();
    ASSERT_TRUE(sim.brokerControl(QStringLiteral("refuse-request ReqOrderInsert 30 平仓量超过持仓量"))
                    .startsWith(QLatin1String("OK")));
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    emit engine->signalAddLocalPriceCondOrderModel(stopOfTheLongLots(now));

    ASSERT_TRUE(waitFor([&] {
        const std::vector<Reports::State> shown = reports->statesSoFar();
        return !shown.empty() && shown.back().state == LocalCondOrderState_Paused;
    }, kLimitMs));
    const std::vector<Reports::State> shown = reports->statesSoFar();
    const int id = shown.back().id;
    // Refused and working again twice; the third refusal pauses it. (A
    // firing shows triggered first unless its refusal came before the trade
    // engine's answer.)
    std::vector<std::pair<LocalCondOrderState, QString>> rows;
    for (const Reports::State &report : shown) {
        if (report.state != LocalCondOrderState_Triggered)
            rows.emplace_back(report.state, report.memo);
    }
    const QString memo = QStringLiteral("报单被拒绝：平仓量超过持仓量");
    const std::vector<std::pair<LocalCondOrderState, QString>> expected{
        {LocalCondOrderState_Normal, memo}, {LocalCondOrderState_Normal, memo}, {LocalCondOrderState_Paused, memo}};
    EXPECT_EQ(rows, expected);
    EXPECT_LE(shown.size(), rows.size() + 3);
    EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), 3);
    // The pause is said last: every refusal's record came before it.
    EXPECT_EQ(user.shown(QStringLiteral("价格条件单报单连续3次被拒绝，条件单已暂停：ID:%1").arg(id), 1), 1);
    EXPECT_EQ(user.shown(
                  QStringLiteral("价格条件单报单被拒绝，条件单恢复为正常：ID:%1 合约：rb2405 原因：平仓量超过持仓量").arg(id)),
              2);
    EXPECT_EQ(heldLots("rb2405"), 3);
    stopAccount();
}

// A plain buy the account's funds do not cover (300 lots of rb2405 want
// about 1.2 million of margin, the account holds 1 million): the front
// refuses it for funds once, and the order pauses with the reason on its row
// rather than firing again on the next quotes, each refused again. Quotes go
// on meanwhile (the stop on the held lots fires and fills on one of them).
// The trader cuts the order to what the funds cover and starts it: it fills.
TEST_F(PriceCondBrokerRefusalEndToEndTest, AnOrderRefusedForFundsPausesUntilTheTraderActs)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    startEngine();
    UserTextCapture user;
    const auto reports = watchReports();
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    LocalPriceCondOrderModel buy = stopOfTheLongLots(now);
    buy.isStopLossProfit = 0;
    buy.direction = LOCTradeDirectionType_Buy;
    buy.offset = LOCTradeOffsetType_Open;
    buy.orderCount = 300;
    buy.sumCond = 1;
    buy.compareCond = 0;
    buy.basePriceCond = 1;
    emit engine->signalAddLocalPriceCondOrderModel(buy);

    const auto paused = [&] {
        for (const Reports::State &report : reports->statesSoFar()) {
            if (report.state == LocalCondOrderState_Paused)
                return report;
        }
        return Reports::State{0, LocalCondOrderState_Normal, QString()};
    };
    ASSERT_TRUE(waitFor([&] { return paused().id != 0; }, kLimitMs));
    const int id = paused().id;
    EXPECT_EQ(paused().memo, QStringLiteral("报单因资金不足被拒绝，已暂停：CTP:资金不足"));
    const QString told =
        QStringLiteral("价格条件单报单因资金不足被拒绝，条件单已暂停，处理后请手动启动：ID:%1 合约：rb2405 原因：CTP:资金不足")
            .arg(id);
    EXPECT_EQ(user.shown(told, 1), 1);
    EXPECT_EQ(user.notices(told, 1), 1);
    // The pause is stored by a task of the engine's after the one that told.
    const QString row = QStringLiteral("select CONDORDERSTATE, firingRef from LocalPriceCond where id = %1").arg(id);
    EXPECT_TRUE(waitFor([&] { return sqlite(row) == QLatin1String("3|0"); }, kLimitMs)) << qPrintable(sqlite(row));

    emit engine->signalAddLocalPriceCondOrderModel(stopOfTheLongLots(now));
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), 2);
    EXPECT_EQ(user.shown(QStringLiteral("价格条件单报单：")), 2);

    buy.id = id;
    buy.orderCount = 3;
    buy.condOrderState = LocalCondOrderState_Normal;
    engine->updateLocalPriceCondOrderModel(buy);
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 3; }, kLimitMs));
    EXPECT_TRUE(filled(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3));
    EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), 3);
    EXPECT_EQ(reports->statesSoFar().back().memo, QString());
    stopAccount();
}

// A stop of the account's three long lots refused twice for another reason,
// then a third time for lots the broker no longer holds: another terminal
// closed one just as the stop's close arrived ("CTP:平昨仓位不足"). That
// refusal is not the third in a row that pauses it: the book holds fewer
// lots now, and the stop asks again for those, the 2 held, which close.
TEST_F(PriceCondBrokerRefusalEndToEndTest, AStopRefusedForLotsClosedElsewhereAsksAgainForWhatIsHeld)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    evaluating = false;
    startEngine();
    UserTextCapture user;
    // Back at work after a refusal, the stop is evaluated again only once
    // the test lets it: set on the engine's thread, before the next quote,
    // and before the refusal is seen in the reports (connected first, so
    // run first), so that the test's leave to evaluate comes after it.
    QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalStatePriceCondOrder, engine.get(),
                     [this](int, LocalCondOrderState state, QString memo) {
                         if (state == LocalCondOrderState_Normal && memo.startsWith(QStringLiteral("报单被拒绝")))
                             evaluating = false;
                     },
                     Qt::DirectConnection);
    const auto reports = watchReports();
    const auto refusals = [reports] {
        int count = 0;
        for (const Reports::State &report : reports->statesSoFar())
            count += report.state == LocalCondOrderState_Normal && report.memo.startsWith(QStringLiteral("报单被拒绝"));
        return count;
    };
    LocalPriceCondOrderModel stop = stopOfTheLongLots(market->getInstrumentQuoteSnapshot("rb2405"));
    stop.sumCond = 1;
    const auto added = [reports] {
        std::lock_guard<std::mutex> lock(reports->mutex);
        return reports->added;
    };
    emit engine->signalAddLocalPriceCondOrderModel(stop);
    ASSERT_TRUE(waitFor([&] { return added().size() == 1; }, kLimitMs));
    const char *const controls[] = {"reject-order 15 报单字段有误", "reject-order 15 报单字段有误",
                                    "close-elsewhere 9999 880001 rb2405 long 1 ReqOrderInsert"};
    for (const char *control : controls) {
        SCOPED_TRACE(control);
        const int before = refusals();
        ASSERT_TRUE(sim.brokerControl(QString::fromUtf8(control)).startsWith(QLatin1String("OK")));
        evaluating = true;
        ASSERT_TRUE(waitFor([&] { return refusals() == before + 1; }, kLimitMs));
    }
    EXPECT_EQ(reports->statesSoFar().back().memo, QStringLiteral("报单被拒绝：CTP:平昨仓位不足"));
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 2; }, kLimitMs));
    evaluating = true;

    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    QList<int> asked;
    for (const QJsonObject &request : sim.received(QStringLiteral("ReqOrderInsert")))
        asked << request.value(QStringLiteral("record")).toObject().value(QStringLiteral("VolumeTotalOriginal")).toInt();
    EXPECT_EQ(asked, (QList<int>{3, 3, 3, 2}));
    const int id = added().first();
    EXPECT_TRUE(waitFor([&] {
        return sqlite(QStringLiteral("select CONDORDERSTATE, ORDERCOUNT from LocalPriceCond where id = %1").arg(id))
            == QLatin1String("1|2");
    }, kLimitMs));
    EXPECT_EQ(user.shown(QStringLiteral("连续3次被拒绝")), 0);
    stopAccount();
}
