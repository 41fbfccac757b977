#include "form/ClientCloseSequence.h"

#include "localctp/localmanager/BackhandFixture.h"
#include "localctp/localmanager/TradeOrderInsertTimer.h"
#include "manager/market/MarketManager.h"
#include "message/market/HttpCommUtil.h"
#include "util/ExitOrder.h"
#include "util/LogManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QSignalSpy>

namespace {

// Names of every thread but the main one.
QStringList threadNames()
{
    QStringList names;
    for (const QString &task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == QString::number(QCoreApplication::applicationPid()))
            continue;
        QFile comm(QString("/proc/self/task/%1/comm").arg(task));
        names << (comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : task);
    }
    return names;
}

// The threads beyond the main one, leaving out Qt's own service threads (the
// network bearer thread and its D-Bus connection), which live until the
// process ends whoever used the network.
QStringList ourThreads()
{
    QStringList names = threadNames();
    names.removeAll("Qt bearer threa");
    names.removeAll("QDBusConnection");
#if defined(__SANITIZE_THREAD__)
    // The race detector's own thread, started with the first other thread
    // and kept to the end, carries the program's name: one such is left out.
    names.removeOne(QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15));
#endif
    return names;
}

class ClientCloseSequenceTest : public TradeEngineFixture
{
};

// Two accounts logged in at the simulated front and every engine thread
// running: the sequence silences the engine, stops the units and the quote
// connection within its two waits, and the exit order then leaves no thread
// but the main one.
TEST_F(ClientCloseSequenceTest, EndsWithinItsWaitsAndLeavesNoThreadRunning)
{
    ASSERT_TRUE(ourThreads().isEmpty()) << qPrintable(ourThreads().join(", "));
    LOCAccountDirectory::install(std::make_shared<AccountDirectoryStub>());
    LOCTradeProcessManager &engine = *LOCTradeProcessManager::instance();
    MarketManager &market = *MarketManager::instance();
    market.init();
    TradeOrderInsertTimer::instance();
    LogManager::instance()->addLog(LogLevelInfo, "close sequence");

    for (const AccountModel &account : {demoAccount(6101, 1), account(6102, 1, "880002")}) {
        int outcome = -1;
        engine.startTrading({account}, [&](LOCTradeCommandBase *command) {
            outcome = static_cast<LOCTradeCommandUnitBase *>(command)->outcome;
        });
        ASSERT_EQ(outcome, 0);
        std::shared_ptr<LOCTradeProcessUnit> unit = engine.findUnit(QString::number(account.id));
        ASSERT_TRUE(unit);
        ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Running; }));
    }
    ASSERT_FALSE(ourThreads().isEmpty());

    QSignalSpy statuses(&engine, &LOCTradeProcessManager::signalLOCTraderStatusChanged);
    QSignalSpy stopQuote(&market, &MarketManager::signalStopQuote);
    struct Wait
    {
        int ms;
        bool signalsEnabled;
        bool logEnded;
        int units;
        int stopQuotes;
    };
    std::vector<Wait> waits;
    QElapsedTimer elapsed;
    elapsed.start();
    ClientCloseSequence::run(*LogManager::instance(), engine, market, [&](int ms) {
        waits.push_back({ms, engine.signalsEnabled.load(), LogManager::instance()->wait(5000),
                         int(engine.unitsSnapshot().size()), int(stopQuote.size())});
        HttpCommUtil::waitWithEvents(ms);
    });
    const qint64 tookMs = elapsed.elapsed();

    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].ms, ClientCloseSequence::settleMs);
    EXPECT_FALSE(waits[0].signalsEnabled);
    // The log thread was told to end first.
    EXPECT_TRUE(waits[0].logEnded);
    EXPECT_EQ(waits[0].units, 2);
    EXPECT_EQ(waits[0].stopQuotes, 0);
    EXPECT_EQ(waits[1].ms, ClientCloseSequence::settleMs);
    EXPECT_EQ(waits[1].units, 0);
    EXPECT_EQ(waits[1].stopQuotes, 1);
    // Silenced: the units' logouts reach no view.
    EXPECT_EQ(statuses.size(), 0);
    // Two settling waits and the units' stop steps, nothing stuck.
    EXPECT_GE(tookMs, 2 * ClientCloseSequence::settleMs);
    EXPECT_LT(tookMs, 10000);

    ExitOrder::stopThreads();
    ExitOrder::run();
    LOCAccountDirectory::install(nullptr);
    EXPECT_TRUE(waitFor([&] { return ourThreads().isEmpty(); })) << qPrintable(ourThreads().join(", "));
}

} // namespace
