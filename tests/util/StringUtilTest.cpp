/*
 * Checks StringUtil against tables of inputs and expected results, replacing what it depends on:
 * the instrument directory, the public IP service, the processor times and the log. These
 * replacements are installed process-wide through static calls, so a test or fixture that installs
 * one also takes it out again before the object behind it goes away. LogCapture objects are made
 * before the calls whose messages they count. Where StringUtil remembers something between calls,
 * as with the public address and the last processor sample, the steps of a table depend on their
 * order.
 */
#include "util/StringUtil.h"

#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "platform/FileVersion.h"
#include "util/InstrumentDirectory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

namespace {

TEST(StringUtilTest, CombinationInstrumentIDs)
{
    struct Case
    {
        const char *id;
        bool combination;
    };
    // The prefix is matched whatever its case, so "sp c2405&c2409" counts as a combination. Ids
    // without "&" are plain negatives and log nothing, the empty one included.
    const Case cases[] = {
        {"sp c2405&c2409", true}, {"SPD a2405&m2405", true}, {"SPC y2405&p2405", true},
        {"IPS SF405&SM405", true}, {"if2406&IF2409", false}, {"SP2406", false},
        {"c2405", false},          {"", false},
    };
    LogCapture log;
    for (const Case &c : cases)
        EXPECT_EQ(StringUtil::isCombinationInstrumentID(c.id), c.combination) << c.id;
    // Only the id with "&" and an unknown prefix is an error, logged upper-cased.
    EXPECT_EQ(log.messages(), QStringList{"合约的首字母无法判断:IF2406&IF2409"});
}

TEST(StringUtilTest, UnknownCombinationPrefixIsLoggedOncePerID)
{
    LogCapture log;
    // A hundred calls with two distinct ids must leave two messages. The second id is passed in
    // lower case but looked for in upper case. No other test here uses these ids, so the counts do
    // not depend on what ran before.
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(StringUtil::isCombinationInstrumentID("ZZ2406&ZZ2409"));
        EXPECT_FALSE(StringUtil::isCombinationInstrumentID("zz2406&zz2412"));
    }
    EXPECT_EQ(log.count("合约的首字母无法判断:ZZ2406&ZZ2409"), 1);
    EXPECT_EQ(log.count("合约的首字母无法判断:ZZ2406&ZZ2412"), 1);
}

TEST(StringUtilTest, ExchangeNames)
{
    struct Case
    {
        const char *exchangeID;
        const char *name;
    };
    // The exchange code only has to be contained in the id, which is why "XDCE" gives the name of
    // "DCE". The match is case-sensitive: "shfe" finds nothing, and nothing found means an empty
    // name.
    const Case cases[] = {
        {"CFFEX", "中金所"}, {"CZCE", "郑商所"}, {"DCE", "大商所"}, {"GFEX", "广期所"},
        {"INE", "能源所"},   {"SHFE", "上期所"}, {"XDCE", "大商所"}, {"CME", ""},
        {"shfe", ""},        {"", ""},
        // Both contained: the earlier row of the table wins.
        {"SHFE/INE", "能源所"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StringUtil::getExchangeName(c.exchangeID), QString::fromUtf8(c.name)) << c.exchangeID;
}

// An in-memory directory that knows just what a test adds. Adding an id a second time replaces its
// entry.
class FakeInstrumentDirectory : public InstrumentDirectory
{
public:
    void add(const QString &id, const QString &product, int category)
    {
        m_entries.insert(id, Entry{id, product, category});
    }
    Entry findInstrument(const QString &instrumentID) const override
    {
        // For an unknown id, QHash::value returns a default-constructed Entry and leaves the table
        // unchanged; this is how "absent" reaches StringUtil as not found.
        return m_entries.value(instrumentID);
    }

private:
    QHash<QString, Entry> m_entries;
};

class StringUtilInstrumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_directory.add("m2409-C-3000", "m_o", InstrumentDirectory::CategoryOption);
        m_directory.add("rb2410", "rb", InstrumentDirectory::CategoryFutures);
        m_directory.add("SP rb2410&rb2501", "rb", InstrumentDirectory::CategoryCombination);
        // The directory gets the address of a fixture member, which therefore has to stay
        // installed no longer than the fixture lives.
        InstrumentDirectory::install(&m_directory);
    }
    // Runs before the fixture and its m_directory are destroyed, even when a check in the test
    // failed, so no later test meets a dangling pointer.
    void TearDown() override { InstrumentDirectory::install(nullptr); }

    FakeInstrumentDirectory m_directory;
};

TEST_F(StringUtilInstrumentTest, OptionsAndProductsComeFromTheInstalledDirectory)
{
    struct Case
    {
        const char *id;
        bool option;
        const char *product;
    };
    const Case cases[] = {
        {"m2409-C-3000", true, "m_o"},
        {"rb2410", false, "rb"},
        {"SP rb2410&rb2501", false, "rb"},
        {"absent", false, ""},
        {"", false, ""},
    };
    LogCapture log;
    for (const Case &c : cases) {
        EXPECT_EQ(StringUtil::isOptionInstrumentID(c.id), c.option) << c.id;
        EXPECT_EQ(StringUtil::getUnderlyingProductIDFromInstrumentID(c.id), c.product) << c.id;
        // An expected product doubles as the sign that the id is in the directory. An unknown id
        // is looked up twice per case, but only the product lookup may log, hence one message and
        // not two.
        const bool known = *c.product != '\0';
        EXPECT_EQ(log.count(QString("未能获取到%1的productID").arg(c.id)), known ? 0 : 1) << c.id;
    }
}

TEST_F(StringUtilInstrumentTest, WithoutADirectoryNothingIsFound)
{
    // Takes out what SetUp installed. The id below is one that m_directory holds, so an empty
    // result can only come from the directory being gone.
    InstrumentDirectory::install(nullptr);
    LogCapture log;
    EXPECT_FALSE(StringUtil::isOptionInstrumentID("m2409-C-3000"));
    EXPECT_TRUE(StringUtil::getUnderlyingProductIDFromInstrumentID("m2409-C-3000").isEmpty());
    EXPECT_EQ(log.count("未能获取到m2409-C-3000的productID"), 1);
}

TEST(StringUtilTest, WaitWithEventsRunsTheCallersEventsUntilTheTimeHasPassed)
{
    int timerShots = 0;
    bool queuedCall = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&timerShots] { ++timerShots; });
    timer.start(10);
    // A queued call runs only when this thread processes events, so the flag would stay false if
    // the wait merely slept. Both lambdas refer to locals of this test.
    QMetaObject::invokeMethod(qApp, [&queuedCall] { queuedCall = true; }, Qt::QueuedConnection);

    QElapsedTimer elapsed;
    elapsed.start();
    StringUtil::waitWithEvents(120);
    EXPECT_GE(elapsed.elapsed(), 120);
    EXPECT_TRUE(queuedCall);
    // 120 ms leave room for about twelve shots of a 10 ms timer; asking for two keeps the check
    // valid on a slow machine.
    EXPECT_GE(timerShots, 2);
}

TEST(StringUtilTest, FileVersionOfTheRunningProgramAndOfOtherFiles)
{
    const QString own = StringUtil::getFileVersion(QCoreApplication::applicationFilePath());
    EXPECT_EQ(own, FileVersion::current());
    EXPECT_EQ(own.split('.').size(), 4);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.path() + "/plain.bin";
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no version information here");
    // Closing flushes the text to disk, so the lookup below sees a file with content but no
    // version, as distinct from the missing one after it.
    file.close();
    EXPECT_TRUE(StringUtil::getFileVersion(plain).isEmpty());
    EXPECT_TRUE(StringUtil::getFileVersion(dir.path() + "/missing.exe").isEmpty());
}

// Every call until one succeeds asks the service again; afterwards the cached
// address is returned without a request. The cache is process-wide, so the
// whole sequence, broken settings included, is one test.
TEST(StringUtilTest, PublicIPLookupAndCache)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.path() + "/DefaultConfig.ini";
    const QString path = "/futures-trade/api/getip";
    const QString port = QString::number(server.port());
    StringUtil::setPublicIPLookupSource(config, 300);

    struct Step
    {
        const char *name;
        QString host;
        QString port;
        int status;
        QByteArray body;
        bool silent;
        const char *expected;
        bool asks;
    };
    // The order matters: the first success fills the cache, so all failures come before it. The
    // first five steps fail on the settings alone, the next three reach the server and get nothing
    // usable. The canned answer of those first five is a valid one, so a lookup that wrongly went
    // out would show in the result.
    const Step steps[] = {
        {"host with a path", "127.0.0.1/x", port, 200, "1.2.3.4", false, "0.0.0.0", false},
        {"host with a space", "bad host", port, 200, "1.2.3.4", false, "0.0.0.0", false},
        {"empty host", "", port, 200, "1.2.3.4", false, "0.0.0.0", false},
        {"port not a number", "127.0.0.1", "port", 200, "1.2.3.4", false, "0.0.0.0", false},
        {"port out of range", "127.0.0.1", "70000", 200, "1.2.3.4", false, "0.0.0.0", false},
        {"server error", "127.0.0.1", port, 500, "1.2.3.4", false, "0.0.0.0", true},
        {"no address", "127.0.0.1", port, 200, "no address in this answer", false, "0.0.0.0", true},
        {"no answer in time", "127.0.0.1", port, 200, "", true, "0.0.0.0", true},
        {"address", "127.0.0.1", port, 200, "{\"ip\":\"203.0.113.7\",\"note\":\"ok\"}", false,
         "203.0.113.7", true},
        // Cached from now on: neither the answer nor the setting is used.
        {"cached", "bad host", "x", 200, "198.51.100.1", false, "203.0.113.7", false},
    };
    // Runs up over the whole sequence, as the server's list is not cleared between steps; it ends
    // at 4.
    int expectedRequests = 0;
    for (const Step &step : steps) {
        {
            // The inner scope matters: QSettings writes its pending values to the file when
            // destroyed, which must happen before getPublicIP is called.
            QSettings settings(config, QSettings::IniFormat);
            settings.setIniCodec("UTF-8");
            settings.setValue("Service/IpLookupHost", step.host);
            settings.setValue("Service/IpLookupPort", step.port);
        }
        LocalHttpServer::CannedResponse response;
        response.status = step.status;
        response.body = step.body;
        response.silent = step.silent;
        server.route(path, response);

        LogCapture log;
        EXPECT_EQ(StringUtil::getPublicIP(), step.expected) << step.name;
        const bool broken = !step.asks && QString(step.expected) == "0.0.0.0";
        EXPECT_EQ(log.count("IP查询服务地址配置无效"), broken ? 1 : 0) << step.name;
        if (step.asks)
            ++expectedRequests;
        // Fatal on a mismatch, because last() below needs a list that is not empty.
        ASSERT_EQ(server.requests().size(), expectedRequests) << step.name;
        if (step.asks) {
            EXPECT_EQ(server.requests().last().method, "GET");
            EXPECT_EQ(server.requests().last().target, path.toUtf8());
        }
    }
    // Takes the lookup off the file in dir, which is deleted when the test ends.
    StringUtil::setPublicIPLookupSource(QString());
}

TEST(StringUtilTest, MacAddressSelection)
{
    using Flags = QNetworkInterface::InterfaceFlags;
    const Flags upRunning = Flags(QNetworkInterface::IsUp) | QNetworkInterface::IsRunning;
    const Flags loopBack = upRunning | QNetworkInterface::IsLoopBack;
    const StringUtil::NetworkInterfaceInfo vmware{"VMware Network Adapter VMnet8", upRunning, "00:50:56:c0:00:08"};
    const StringUtil::NetworkInterfaceInfo lo{"lo", loopBack, "00:00:00:00:00:00"};
    // This interface and the next each lack one of the two flags but do have an address, so only
    // the flag can be the reason for skipping them.
    const StringUtil::NetworkInterfaceInfo down{"eth1", Flags(QNetworkInterface::IsRunning), "aa:aa:aa:aa:aa:aa"};
    const StringUtil::NetworkInterfaceInfo notRunning{"eth2", Flags(QNetworkInterface::IsUp), "bb:bb:bb:bb:bb:bb"};
    const StringUtil::NetworkInterfaceInfo eth0{"eth0", upRunning, "3c:7c:3f:1a:2b:4d"};
    const StringUtil::NetworkInterfaceInfo lowerVmware{"vmware bridge", upRunning, "de:ad:be:ef:00:01"};
    const StringUtil::NetworkInterfaceInfo long23{"ib0", upRunning, "00:11:22:33:44:55:66:77"};
    const StringUtil::NetworkInterfaceInfo tunnel{"tun0", upRunning, ""};

    struct Case
    {
        const char *name;
        QList<StringUtil::NetworkInterfaceInfo> interfaces;
        QString expected;
    };
    // All zeros mean that no interface was suitable, while an empty result means that the first
    // suitable one has no address: tun0 is chosen and eth0 is not tried. The eight-byte address
    // has 23 characters, so keeping 20 drops the leading "00:".
    const Case cases[] = {
        {"only VMware and loop-back", {vmware, lo}, "00:00:00:00:00:00:00"},
        {"none", {}, "00:00:00:00:00:00:00"},
        {"down and not running are skipped", {down, notRunning, eth0}, "3C:7C:3F:1A:2B:4D"},
        {"first suitable wins", {lo, eth0, long23}, "3C:7C:3F:1A:2B:4D"},
        {"VMware test is case-sensitive", {vmware, lowerVmware}, "DE:AD:BE:EF:00:01"},
        {"long address keeps its last 20 characters", {long23}, "11:22:33:44:55:66:77"},
        {"suitable interface without an address", {tunnel, eth0}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StringUtil::selectMacAddress(c.interfaces), c.expected) << c.name;
}

TEST(StringUtilTest, MacAddressOfThisMachineIsStable)
{
    // The machine's address is not known here, so only its form and its repeatability can be
    // checked.
    const QString first = StringUtil::getMacAddress();
    EXPECT_EQ(first, first.toUpper());
    EXPECT_LE(first.size(), 20);
    EXPECT_EQ(StringUtil::getMacAddress(), first);
}

TEST(StringUtilTest, CpuUsageFromProcessorTimeSamples)
{
    struct Step
    {
        bool readOk;
        CpuTimes::Sample sample;
        double expected;
    };
    // The first figure is idle time, already contained in the second; the time passed is the
    // growth of the second and third together. In the last step 20 + 20 = 40 passed with 10 idle,
    // so 30 / 40 gives 75. Had the failed read stored its zeros, the step after it would give 450
    // / 700, about 64, instead of 0.
    const Step steps[] = {
        {true, {100, 300, 100}, 0.0},      // first call: only remembered
        {true, {100, 300, 100}, 0.0},      // no processor time passed
        {true, {150, 400, 200}, 75.0},     // 200 passed, 50 of it idle
        {false, {0, 0, 0}, 0.0},           // failed read keeps the old sample
        {true, {250, 500, 200}, 0.0},      // everything since then idle
        {true, {250, 600, 300}, 100.0},    // nothing idle
        {true, {260, 620, 320}, 75.0},
    };
    // Each getCpuUsage call must take exactly one sample: front() on an empty deque is undefined,
    // and a sample left over fails the check after the loop.
    std::deque<Step> pending(std::begin(steps), std::end(steps));
    StringUtil::setSystemTimesSource([&pending](CpuTimes::Sample &sample) {
        const Step step = pending.front();
        pending.pop_front();
        if (step.readOk)
            sample = step.sample;
        return step.readOk;
    });
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_DOUBLE_EQ(StringUtil::getCpuUsage(), steps[i].expected) << "step " << i;
    EXPECT_TRUE(pending.empty());

    // Back on the machine's own times the first call only takes a sample.
    StringUtil::setSystemTimesSource(nullptr);
    EXPECT_EQ(StringUtil::getCpuUsage(), 0.0);
    const double usage = StringUtil::getCpuUsage();
    // The real load is unknown and the two samples lie close together, so only the range can be
    // checked.
    EXPECT_GE(usage, 0.0);
    EXPECT_LE(usage, 100.0);
}

} // namespace
