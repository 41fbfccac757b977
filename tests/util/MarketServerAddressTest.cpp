/*
 * Checks how market servers are read from the [MarketAdress] section of an ini file and how the
 * last inner IP is stored there. The fixture writes a config into a temporary folder, and the
 * tests pass its path to the read and write functions. An incomplete inner server is left out of
 * the list, while an incomplete outer server is replaced by the default, with a flag telling the
 * two cases apart. Files that are absent, broken or not regular files read as empty and refuse the
 * write.
 */
#include "util/MarketServerAddress.h"

#include "support/PlantedPath.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class MarketServerAddressTest : public ::testing::Test
{
protected:
    // Truncates, so each case of a table starts from its own text alone. The file is closed on
    // return, which puts the bytes on disk before the caller reads the returned path.
    QString writeConfig(const QByteArray &text)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }

    QTemporaryDir dir;
    // Built from dir, so dir has to be declared before it.
    QString path = dir.filePath("DefaultConfig.ini");
};

// Reduces the servers to their names, so that one comparison covers which were read and in what
// order.
QStringList names(const QList<MarketServerAddress> &servers)
{
    QStringList result;
    for (const MarketServerAddress &server : servers)
        result << server.Name;
    return result;
}

TEST_F(MarketServerAddressTest, ReadsValidDomesticServersInOrder)
{
    struct Case
    {
        const char *title;
        QByteArray ini;
        QStringList expected;
    };
    // A complete second entry, shared by the cases with a faulty first one: the faulty entry must
    // vanish without taking this one along.
    const QByteArray inner2 = "Inner2IP=10.0.0.2\nInner2Port=32235\nInner2HttpPort=9002\n"
                              "Inner2Url=/vktquote2/\n";
    // The default name carries the number of the keys, not the place in the list: Inner2 alone is
    // still "行情站点2". "all three" writes Inner2 first and still expects 1, 2, 3. "8x" must not pass
    // as 8, and 70000 is above the highest port, 65535. The last case gives its length because the
    // data starts with a zero byte, which would otherwise end the string.
    const Case cases[] = {
        {"only the second, named", "[MarketAdress]\nInner2Name=备用站点\n" + inner2, {"备用站点"}},
        {"only the second, unnamed", "[MarketAdress]\n" + inner2, {"行情站点2"}},
        {"all three",
         "[MarketAdress]\n" + inner2
                 + "Inner1IP=10.0.0.1\nInner1Port=1\nInner1HttpPort=2\nInner1Url=/a/\n"
                   "Inner3IP=10.0.0.3\nInner3Port=1\nInner3HttpPort=2\nInner3Url=/c/\n",
         {"行情站点1", "行情站点2", "行情站点3"}},
        {"port 0", "[MarketAdress]\n" + inner2 + "Inner1IP=a\nInner1Port=0\nInner1HttpPort=2\nInner1Url=/a/\n",
         {"行情站点2"}},
        {"http port missing", "[MarketAdress]\n" + inner2 + "Inner1IP=a\nInner1Port=1\nInner1Url=/a/\n",
         {"行情站点2"}},
        {"blank url", "[MarketAdress]\n" + inner2 + "Inner1IP=a\nInner1Port=1\nInner1HttpPort=2\nInner1Url=\"  \"\n",
         {"行情站点2"}},
        {"blank ip", "[MarketAdress]\n" + inner2 + "Inner1IP=\"  \"\nInner1Port=1\nInner1HttpPort=2\nInner1Url=/a/\n",
         {"行情站点2"}},
        {"port not a number", "[MarketAdress]\n" + inner2 + "Inner1IP=a\nInner1Port=8x\nInner1HttpPort=2\nInner1Url=/a/\n",
         {"行情站点2"}},
        {"port out of range", "[MarketAdress]\n" + inner2 + "Inner1IP=a\nInner1Port=1\nInner1HttpPort=70000\nInner1Url=/a/\n",
         {"行情站点2"}},
        {"other section", "[Config]\nSegment=vk\n", {}},
        {"not an ini file", QByteArray("\x00\xff[[[=\n\x01", 9), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(names(readInnerMarketServers(writeConfig(c.ini))), c.expected);
    }
}

TEST_F(MarketServerAddressTest, TrimsValuesAndKeepsCommasInNames)
{
    // The blanks around a value go, also around the numbers, while the comma and the blank inside
    // the name stay.
    writeConfig("[MarketAdress]\nInner1Name=\" 电信, 上海 \"\nInner1IP=\" 10.1.2.3 \"\n"
                "Inner1Port=\" 32235 \"\nInner1HttpPort= 9002\nInner1Url=\" /vktquote2/ \"\n"
                "LastInnerIP=\" 10.1.2.3 \"\n");
    const QList<MarketServerAddress> servers = readInnerMarketServers(path);
    ASSERT_EQ(servers.size(), 1);
    EXPECT_EQ(servers[0].Name, QString("电信, 上海"));
    EXPECT_EQ(servers[0].IP, "10.1.2.3");
    EXPECT_EQ(servers[0].Port, 32235);
    EXPECT_EQ(servers[0].HttpPort, 9002);
    EXPECT_EQ(servers[0].Url, "/vktquote2/");
    // Trimmed like the server's IP, so the two can be compared directly.
    EXPECT_EQ(readLastInnerIP(path), "10.1.2.3");
}

TEST_F(MarketServerAddressTest, OverseasServerFallsBackToDefault)
{
    struct Case
    {
        const char *title;
        QByteArray ini;
        bool configured;
        QString ip;
        QString name;
    };
    // An entry is taken whole or not at all: with a blank url the given name "海外" is dropped
    // together with the IP, and both come from the default.
    const Case cases[] = {
        {"configured", "[MarketAdress]\nOuter1IP=10.9.9.9\nOuter1Port=1\nOuter1HttpPort=2\nOuter1Url=/o/\n",
         true, "10.9.9.9", "外盘站点1"},
        {"blank url", "[MarketAdress]\nOuter1Name=海外\nOuter1IP=10.9.9.9\nOuter1Port=1\nOuter1HttpPort=2\nOuter1Url=\n",
         false, defaultOuterMarketServer().IP, "外盘站点1"},
        {"absent", "[MarketAdress]\n", false, defaultOuterMarketServer().IP, "外盘站点1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // Starts as the opposite of the expected value, so the case passes only if the call sets
        // the flag.
        bool configured = !c.configured;
        const MarketServerAddress server = readOuterMarketServer(writeConfig(c.ini), &configured);
        EXPECT_EQ(configured, c.configured);
        EXPECT_EQ(server.IP, c.ip);
        EXPECT_EQ(server.Name, c.name);
        // Holds in both outcomes: the caller gets a usable address even when nothing is
        // configured.
        EXPECT_TRUE(server.isValid());
    }
}

TEST_F(MarketServerAddressTest, MissingFileReadsAsEmpty)
{
    // The folder is absent as well as the file.
    const QString missing = dir.filePath("absent/DefaultConfig.ini");
    EXPECT_TRUE(readInnerMarketServers(missing).isEmpty());
    EXPECT_TRUE(readLastInnerIP(missing).isEmpty());
    bool configured = true;
    const MarketServerAddress outer = readOuterMarketServer(missing, &configured);
    EXPECT_FALSE(configured);
    EXPECT_EQ(outer.Url, defaultOuterMarketServer().Url);
    EXPECT_EQ(outer.HttpPort, 9033);
    // A folder where the file should be cannot be written.
    EXPECT_FALSE(writeLastInnerIP(dir.path(), "10.0.0.1"));
}

TEST_F(MarketServerAddressTest, WritesLastInnerIPBesideOtherKeys)
{
    // Has no LastInnerIP yet, so the write must add the key to an existing section and keep the
    // rest.
    writeConfig("[Config]\nSegment=期货\n\n[MarketAdress]\nInner1Name=站点\n");
    EXPECT_TRUE(writeLastInnerIP(path, "10.0.0.7"));
    EXPECT_EQ(readLastInnerIP(path), "10.0.0.7");
    QSettings settings(path, QSettings::IniFormat);
    // Must come before the first value is read: without a codec, Qt 5 takes plain bytes in an ini
    // file as Latin-1 and the Chinese texts would not match.
    settings.setIniCodec("UTF-8");
    EXPECT_EQ(settings.value("Config/Segment").toString(), QString("期货"));
    EXPECT_EQ(settings.value("MarketAdress/Inner1Name").toString(), QString("站点"));
}

TEST_F(MarketServerAddressTest, LeavesAnUnparsableFileAsItIs)
{
    // The last two lines do not parse: one section header lacks its closing bracket and one line
    // has no equals sign. The entry before them is well formed, yet the write is refused for the
    // whole file.
    const QByteArray broken = "[MarketAdress]\nInner1IP=10.0.0.1\n[broken\nnot a key\n";
    writeConfig(broken);
    EXPECT_FALSE(writeLastInnerIP(path, "10.0.0.1"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, since rewriting only the parsable part would lose the user's other
    // lines.
    EXPECT_EQ(file.readAll(), broken);
}

// Anything but a regular file at DefaultConfig.ini's path (a link, to a
// file or to nothing, a FIFO, a folder) reads as no configured server and
// takes no choice: nothing is written through it and no read waits on it.
TEST_F(MarketServerAddressTest, AnythingButAFileAtItsPathIsNeitherReadNorWritten)
{
    const QString outside = dir.filePath("outside.ini");
    const QByteArray stored = "[MarketAdress]\nInner1Name=站点\nInner1IP=10.0.0.1\nLastInnerIP=10.0.0.1\n";
    for (const PlantedPath &planted : PlantedPath::all()) {
        SCOPED_TRACE(planted.name);
        ASSERT_TRUE(planted.plant(path, outside, stored));
        EXPECT_TRUE(readLastInnerIP(path).isEmpty());
        EXPECT_FALSE(writeLastInnerIP(path, "10.0.0.7"));
        EXPECT_TRUE(planted.untouched(path, outside, stored));
        // Clears the path for the next kind, which is planted at the same place.
        PlantedPath::remove(path);
    }
}

TEST(MarketServerAddressDefaultsTest, DefaultsAreValidAndGlobalsStartWithThem)
{
    const MarketServerAddress inner = defaultInnerMarketServer();
    EXPECT_EQ(inner.Name, QString("行情站点1"));
    EXPECT_EQ(inner.Port, 32235);
    EXPECT_EQ(inner.HttpPort, 9002);
    EXPECT_EQ(inner.Url, "/vktquote2/");
    EXPECT_TRUE(inner.isValid());
    // An address without values is invalid, unlike the defaults, so isValid() tells an unfilled
    // entry from a usable one.
    EXPECT_FALSE(MarketServerAddress().isValid());
    // The globals are shared by the whole process: a test that changes them has to put them back,
    // or this one depends on the order of the tests.
    EXPECT_EQ(currentInnerMarketServer.Name, inner.Name);
    EXPECT_EQ(currentOuterMarketServer.Name, QString("外盘站点1"));
    EXPECT_TRUE(outerMarketConfigured);
}

} // namespace
