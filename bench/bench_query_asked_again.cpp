// How soon a running unit's funds and positions equal the simulated front's
// again when the query that follows money moving does not get its answer the
// first time: the front answers it "query not ready" (ErrorID 90), never
// answers it, or its library refuses it (-2 one unanswered, -3 too soon).
// One account of the maker's domestic kind, logged in anew for each case
// through the trade process manager at the front (its own query spacing, a
// second); each iteration arms the failure, moves money (a resting order for
// the funds, a fill for the position) and times from the moment the unit
// holds the order until the unit's figures equal the front's "books" (the
// manual time). The tests check that the query is asked again; this
// measures how soon.
#include "localctp/family/LOCCTPLoginPacing.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCBrokerDirectory.h"
#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "localctp/velkranto/LOCKivCTPObject.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/e2e/FrontFigures.h"
#include "support/BrokerFrontProcess.h"
#include "util/StringUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>
#include <easylogging++.h>

#include <memory>

namespace {

struct Row
{
    const char *query;
    const char *how;
};

const Row kRows[] = {
    {"ReqQryTradingAccount", "error"},       {"ReqQryTradingAccount", "unanswered"},
    {"ReqQryTradingAccount", "refused -2"},  {"ReqQryTradingAccount", "refused -3"},
    {"ReqQryInvestorPosition", "error"},     {"ReqQryInvestorPosition", "unanswered"},
    {"ReqQryInvestorPosition", "refused -2"}, {"ReqQryInvestorPosition", "refused -3"},
};

BrokerFrontProcess *front = nullptr;
LOCTradeProcessManager *manager = nullptr;
FrontFigures *figures = nullptr;
std::shared_ptr<LOCTradeProcessUnit> unit;
AccountModel account;
int nextRef = 900;

bool waitUntil(const std::function<bool()> &condition, int limitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::msleep(1);
    }
    return true;
}

bool holds(int ref, LOCTradeOrderStatusType status)
{
    for (const LOCOrderModel &o : unit->ordersCopy()) {
        if (o.orderRef == ref && o.status == status && !o.orderSysId.isEmpty())
            return true;
    }
    return false;
}

QString difference()
{
    return figures->fundsDifference(account) + figures->positionsDifference(account, *unit, true);
}

void installBroker()
{
    front->control("set-price m2405 3000");
    LOCBrokerDirectory::install([](qint64 id) {
        BrokerModel broker;
        broker.id = id;
        broker.serverType = "VKT";
        broker.brokerCode = "A,9999";
        broker.tradeAddresses = QStringList{front->frontAddress()};
        return broker;
    });
    LOCCTPObjectFactory::install(LOCCTPObjectType_Kiv, [](LOCTraderCallbackBase *callback) {
        return std::make_unique<LOCKivCTPObject>(callback);
    });
}

bool logIn()
{
    account.id = 1;
    account.brokerId = 1;
    account.accountName = "880001";
    account.password = "sim123456";
    account.appId = "simulator_app";
    account.authCode = "0000000000000000";
    manager->startTrading({account}, {});
    unit = manager->findUnit("1");
    if (!unit || unit->lifecycle().unitState() != LOCTradeProcessUnit::UnitState_Running)
        return false;
    bool confirmed = false;
    manager->settlementInfoConfirm("1", [&](LOCTradeCommandBase *c) { confirmed = c->result == 0; });
    return waitUntil([&] { return confirmed; }, 20000);
}

void askedAgain(benchmark::State &state)
{
    const Row &row = kRows[state.range(0)];
    const bool funds = QString(row.query) == "ReqQryTradingAccount";
    state.SetLabel(QString("%1 %2").arg(row.query, row.how).toStdString());
    // A case of its own: a spacing a refusal widened stays with its login.
    if (!logIn() || !waitUntil([] { return difference().isEmpty(); }, 20000)) {
        state.SkipWithError("the unit does not follow the front at rest");
        return;
    }
    for (auto _ : state) {
        const QString how = row.how;
        front->control(how.startsWith("refused") ? QString("query-refuse %1 %2").arg(row.query, how.mid(8))
                                                 : QString("query-%1 %2").arg(how, row.query));
        const int ref = ++nextRef;
        manager->reqOrderInsert(unit->loginTexts().tradeID(), "m2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                funds ? 2990 : 3010, 1, ref, LOCTradeOrderPriceType_LimitPrice,
                                LOCTradeHedgeType_Speculation, {});
        const LOCTradeOrderStatusType status = funds ? LOCTradeOrderStatusType_NoTrade : LOCTradeOrderStatusType_AllTraded;
        if (!waitUntil([&] { return holds(ref, status); }, 20000)) {
            state.SkipWithError("the order was not booked");
            return;
        }
        QElapsedTimer followed;
        followed.start();
        if (!waitUntil([] { return difference().isEmpty(); }, 60000)) {
            state.SkipWithError(qPrintable("the figures did not follow: " + difference()));
            return;
        }
        state.SetIterationTime(followed.nsecsElapsed() / 1e9);
    }
    manager->stopTrading({account}, {});
    unit.reset();
}

BENCHMARK(askedAgain)->DenseRange(0, 7)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    el::Loggers::reconfigureAllLoggers(el::Level::Debug, el::ConfigurationType::Enabled, "false");
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "false");
    StringUtil::setPublicIPLookupSource(QStringLiteral("/nonexistent/DefaultConfig.ini"), 200);
    LOCCTPLoginPacing::setQuietMs(20);
    QList<InstrumentModel> instruments;
    for (const char *id : {"rb2405", "m2405"}) {
        InstrumentModel instrument;
        instrument.instrumentID = id;
        instrument.productID = QString(id).left(id[1] == '2' ? 1 : 2);
        instrument.exchange = id[0] == 'r' ? "SHFE" : "DCE";
        instrument.productClass = "1";
        instrument.volumeMultiple = 10;
        instruments.append(instrument);
    }
    MarketInstrumentManager::instance()->setInstruments(instruments);

    BrokerFrontProcess process;
    if (!process.start()) {
        fprintf(stderr, "broker front: %s\n", qPrintable(process.errorText()));
        return 1;
    }
    front = &process;
    auto owned = std::make_unique<LOCTradeProcessManager>();
    manager = owned.get();
    FrontFigures watched(*manager, process);
    figures = &watched;
    installBroker();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unit.reset();
    owned.reset();
    LOCCTPObjectFactory::install(LOCCTPObjectType_Kiv, nullptr);
    LOCBrokerDirectory::install(nullptr);
    return 0;
}
