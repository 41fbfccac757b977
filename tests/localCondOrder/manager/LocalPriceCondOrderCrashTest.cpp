// A quote that crosses the triggers of many orders marks them all in flight
// in one transaction before the first request leaves: a process killed
// between that mark and the sends (or amid the sends) never sends an order
// twice, and the next start sends again only what never reached the broker.
#include "PriceCondEngineFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

#include <unistd.h>

#include <vector>

namespace {

// Set in the child the test starts: "<data folder>|<requests before the kill>".
const char *const kChildVariable = "VK_PRICE_COND_CRASH_CHILD";
constexpr int kOrders = 10;
constexpr int kKilledCode = 9;

QString sentFile(const QString &folder)
{
    return folder + QStringLiteral("/sent.txt");
}

} // namespace

class FiringCrashTest : public PriceCondEngineTest
{
public:
    // The child: the engine over the parent's data folder fires every order
    // on one quote, and the process dies as the request after `leave` ones
    // would go out. The requests that left are written to sent.txt.
    [[noreturn]] void fireAndDie(const QString &folder, int leave)
    {
        DataDirectory::setPath(folder);
        LocalDBManager::instance()->init();
        auto left = std::make_shared<int>(0);
        port.beforeInsert = [folder, leave, left](const FakeOrderPort::Request &request) {
            if (*left == leave)
                _exit(kKilledCode);
            QFile file(sentFile(folder));
            file.open(QIODevice::Append);
            file.write(QByteArray::number(request.orderRef) + '\n');
            file.close();
            ++*left;
        };
        startEngine();
        engine->startPriceCondOrderThread();
        drain();
        push(quote(3300));
        // Never reached: every order fires on that quote.
        _exit(3);
    }

    // The references of the requests the child sent before it died.
    QList<int> sentByChild() const
    {
        QFile file(sentFile(folder()));
        QList<int> refs;
        if (!file.open(QIODevice::ReadOnly))
            return refs;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                refs.append(line.toInt());
        }
        return refs;
    }

    QString folder() const { return QFileInfo(databasePath()).absolutePath(); }

    // The request a reference stands for, as the broker lists its order.
    LOCOrderModel listed(int orderRef)
    {
        FakeOrderPort::Request request;
        request.tradeId = "1";
        request.target = "rb2405";
        request.direction = LOCTradeDirectionType_Sell;
        request.offset = LOCTradeOffsetType_Close;
        request.volume = 1;
        request.orderRef = orderRef;
        LOCOrderModel order = brokerOrder(request);
        order.orderSysId = QStringLiteral("  %1").arg(orderRef);
        return order;
    }

    int idOfRef(int orderRef)
    {
        return sqlite(QStringLiteral("select id from LocalPriceCond where firingRef = %1").arg(orderRef)).toInt();
    }
};

TEST_F(FiringCrashTest, KillBetweenTheMarkAndTheSendsSendsNoneTwice)
{
    const QString child = qEnvironmentVariable(kChildVariable);
    if (!child.isEmpty()) {
        const QStringList parts = child.split(QLatin1Char('|'));
        fireAndDie(parts.value(0), parts.value(1).toInt());
    }
    // Killed before the first request left, and amid the requests.
    for (const int leave : {0, 4}) {
        SCOPED_TRACE(testing::Message() << leave << " requests left before the kill");
        QFile::remove(sentFile(folder()));
        sqlite("delete from LocalPriceCond");
        startEngine();
        QList<int> ids;
        for (int n = 0; n < kOrders; ++n)
            ids.append(add(baseOrder()));
        engine.reset();

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kChildVariable, QStringLiteral("%1|%2").arg(folder()).arg(leave));
        // A sharded run's shard would leave the child's one case to another
        // shard, and the child would run nothing.
        for (const char *shard : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
            environment.remove(QString::fromLatin1(shard));
        process.setProcessEnvironment(environment);
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
        ASSERT_TRUE(process.waitForFinished(120000));
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(process.exitCode(), kKilledCode) << process.readAllStandardOutput().toStdString();
        const QList<int> sentBefore = sentByChild();
        ASSERT_EQ(sentBefore.size(), leave);

        // Every order the quote fired was stored in flight before the first
        // request left.
        EXPECT_EQ(sqlite("select count(*) from LocalPriceCond where CONDORDERSTATE = 1 and firingRef <> 0"),
                  QString::number(kOrders));
        QSet<int> sentIds;
        for (int ref : sentBefore)
            sentIds.insert(idOfRef(ref));
        ASSERT_EQ(sentIds.size(), leave);

        // The next start holds them back until the account's orders tell.
        startEngine();
        engine->startPriceCondOrderThread();
        drain();
        push(quote(3300));
        EXPECT_TRUE(port.inserts().empty());
        QList<LOCOrderModel> list;
        for (int ref : sentBefore)
            list.append(listed(ref));
        emit tradeEngine.signalLOCTraderOrderInit("1", list);
        drain();
        // What the broker has stays triggered; what never reached it fires
        // again, once.
        push(quote(3300));
        const std::vector<FakeOrderPort::Request> again = port.inserts();
        EXPECT_EQ(int(again.size()), kOrders - leave);
        QSet<int> againIds;
        for (const FakeOrderPort::Request &request : again)
            againIds.insert(idOfRef(request.orderRef));
        EXPECT_EQ(againIds.size(), kOrders - leave);
        EXPECT_FALSE(againIds.intersects(sentIds));
        EXPECT_EQ(againIds + sentIds, QSet<int>(ids.begin(), ids.end()));
        for (const FakeOrderPort::Request &request : again)
            brokerTakes(request);
        EXPECT_EQ(sqlite("select count(*) from LocalPriceCond where CONDORDERSTATE = 1 and firingRef = 0"),
                  QString::number(kOrders));

        engine.reset();
        port.clear();
    }
}
