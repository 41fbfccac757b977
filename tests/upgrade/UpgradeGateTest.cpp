/*
 * Checks the startup step that decides whether to refresh the local broker configuration, offer a
 * program upgrade or end startup. The static rules (reading a version, comparing versions, needing
 * a refresh, being forced) are tested first with tables of inputs. The fixture tests then call
 * run() against a simulator process, whose scenario decides what the service answers. Callbacks
 * put into the gate record questions and messages, so a test reads the outcome from the return
 * value, those records, the request list and the files left in a temporary directory.
 */
#include "upgrade/UpgradeGate.h"

#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/SimulatorProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE returns from this helper only: a file that can't be opened marks the test as failed,
// yet the caller runs on. The content is flushed when the QFile goes out of scope, so it can be
// read once the call returns.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that can't be opened and an empty file both give an empty array, so callers that expect
// content see a plain mismatch.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(UpgradeGateTest, ReadsBrokerConfigVersionFromFirstLine)
{
    struct Case
    {
        const char *content; // nullptr: no file
        int expected;
    };
    // The whole first line, trimmed, has to be a number: " 7 \r\n" gives 7, but "12abc" gives 0,
    // as does an empty first line with 12 below it. A UTF-8 byte order mark is skipped. Its
    // literal is kept apart from "11" because a hex escape takes in every hex digit that follows
    // it.
    const Case cases[] = {
        {nullptr, 0},
        {"12\n[Broker]\nBrokerListStr=\"1;2;3;4;5;6;7;8;9\"\n", 12},
        {"0\n", 0},
        {"", 0},
        {"\n12\n", 0},
        {"abc\n", 0},
        {"12abc\n", 0},
        {" 7 \r\n", 7},
        {"\xEF\xBB\xBF" "11\n", 11},
        {"13", 13},
    };
    for (const Case &c : cases) {
        // A new directory for each case keeps the "no file" case from finding a file written by
        // another.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("BrokerConfig.ini"));
        if (c.content)
            writeFile(path, c.content);
        EXPECT_EQ(UpgradeGate::readBrokerConfigVersion(path), c.expected)
                << (c.content ? c.content : "(no file)");
    }
}

TEST(UpgradeGateTest, ReadsNoVersionFromFolder)
{
    // The path exists here but names a directory, which has to read as version 0, just as a
    // missing file does.
    QTemporaryDir dir;
    EXPECT_EQ(UpgradeGate::readBrokerConfigVersion(dir.path()), 0);
}

TEST(UpgradeGateTest, ComparesFourPartVersionsAsNumbers)
{
    struct Case
    {
        const char *server;
        const char *running;
        bool newer;
    };
    const Case cases[] = {
        {"1.2.10.0", "1.2.9.9", true},
        {"1.2.0.0", "1.10.0.0", false},
        {"1.2.3.4", "1.2.3.4", false},
        {"2.0.0.0", "1.9.9.9", true},
        {"1.0.0.2", "1.0.0.1", true},
        {"1.0.0.1", "1.0.0.2", false},
        {"1.2.3", "1.2.2.0", false},
        {"1.2.3.4.5", "1.2.3.3", false},
        {"1.2.3.4", "1.2.3", false},
        {"1.2.3.5", "1.2.3.4.0", false},
        {"", "1.0.0.0", false},
        {"1.0.0.1", "", false},
        {"1..0.1", "1.0.0.0", true},
        {"1.x.0.0", "1.0.0.1", false},
        {"1.x.0.2", "1.0.0.1", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UpgradeGate::isNewerVersion(QString::fromLatin1(c.server), QString::fromLatin1(c.running)),
                  c.newer)
                << c.server << " vs " << c.running;
    }
}

TEST(UpgradeGateTest, RefreshesWhenLocalConfigurationIsMissingOrOlder)
{
    struct Case
    {
        int local;
        const char *server;
        bool refresh;
    };
    // A local version of 0 or below asks for a refresh whatever the server says, even nothing.
    // From 1 upwards the server's text must be a number above the local one, so 12 against "abc"
    // or "" leaves the files alone.
    const Case cases[] = {
        {0, "", true},      {0, "12", true},    {-3, "", true},    {11, "12", true},
        {12, "12", false},  {13, "12", false},  {12, "", false},   {12, "abc", false},
        {1, "2", true},     {1, "1", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UpgradeGate::needsConfigRefresh(c.local, QString::fromLatin1(c.server)), c.refresh)
                << c.local << " vs " << c.server;
    }
}

TEST(UpgradeGateTest, ForcedOnlyForPositiveNumbers)
{
    // The flag arrives as text. Empty or unreadable text counts as not forced, so the user may
    // still decline.
    const std::pair<const char *, bool> cases[] = {
        {"1", true}, {"2", true}, {"0", false}, {"", false}, {"abc", false}, {"-1", false},
    };
    for (const auto &c : cases) {
        UpgradeInfo info;
        info.forceUpgrade = QString::fromLatin1(c.first);
        EXPECT_EQ(UpgradeGate::isForced(info), c.second) << c.first;
    }
}

// A gate wired to a simulator, a temporary application directory and
// recorders instead of the dialog and the message boxes.
class UpgradeGateSimTest : public ::testing::Test
{
protected:
    struct Message
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    // A fatal failure in SetUp keeps the test body from running, so no test meets a gate without a
    // simulator behind it.
    void SetUp() override
    {
        ASSERT_TRUE(appDir.isValid());
        ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
        gate.dataDir = appDir.path();
        gate.serviceUrl = sim.upgradeServiceUrl();
        gate.runningVersion = QStringLiteral("1.0.0.1");
        gate.updaterProgram = appDir.filePath(QStringLiteral("Updater"));
        // The answer is read from acceptUpgrade when the question comes, so a test can set it
        // after SetUp.
        gate.askUpgrade = [this](const QString &current, const QString &latest, const QString &memo) {
            asked.append(QStringList{current, latest, memo});
            return acceptUpgrade;
        };
        gate.showMessage = [this](QMessageBox::Icon icon, const QString &title, const QString &text) {
            messages.append(Message{icon, title, text});
        };
        // Returns at once so that tests don't sit through the pause after the updater starts.
        gate.waitWithEvents = [](int) {};
    }

    // An updater stand-in that records its arguments, one per line, after
    // their count.
    void installRecordingUpdater()
    {
        // The script writes to a temporary name and renames it when done. Whoever polls for
        // updater-args.txt therefore never finds it half written.
        writeFile(gate.updaterProgram,
                  "#!/bin/sh\n"
                  "dir=$(dirname \"$0\")\n"
                  "printf '%s\\n' \"$#\" \"$@\" > \"$dir/updater-args.tmp\"\n"
                  "mv \"$dir/updater-args.tmp\" \"$dir/updater-args.txt\"\n");
        // A newly written file isn't executable; without this the start would fail.
        QFile::setPermissions(gate.updaterProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The updater runs as a process of its own, so its output may come after run() has returned.
    // The loop looks every 20 ms for up to 10 seconds; after that the result is empty and the
    // caller's comparison fails.
    QByteArray waitForUpdaterArguments()
    {
        const QString path = appDir.filePath(QStringLiteral("updater-args.txt"));
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(path) && !deadline.hasExpired())
            QThread::msleep(20);
        return readFile(path);
    }

    // Declared first and so destroyed last: the directory outlives the simulator and the gate that
    // use it.
    QTemporaryDir appDir;
    SimulatorProcess sim;
    UpgradeGate gate;
    bool acceptUpgrade = false;
    // One entry per question, holding the running version, the offered version and the memo, in
    // that order.
    QList<QStringList> asked;
    QList<Message> messages;
};

TEST_F(UpgradeGateSimTest, RefreshRuleAgainstServerVersion12)
{
    // The refresh cases expect an installed file, which needs a signature from the simulator.
    if (!sim.signsPackages(QStringLiteral("vorbek")))
        GTEST_SKIP() << "the simulator serves no package signature";
    struct Case
    {
        int local;
        bool refresh;
    };
    const Case cases[] = {{0, true}, {11, true}, {12, false}};
    const QString download = QStringLiteral("/deduroradize/download/setting/vorbek");
    for (const Case &c : cases) {
        QTemporaryDir target;
        gate.dataDir = target.path();
        // The simulator's request list grows over the loop, so each case counts only the downloads
        // added since this point.
        const int downloadsBefore = sim.requestPaths(QStringLiteral("upgrade")).count(download);

        EXPECT_EQ(gate.run(QStringLiteral("vorbek"), c.local), UpgradeGate::Outcome::Continue);

        const int downloads = sim.requestPaths(QStringLiteral("upgrade")).count(download) - downloadsBefore;
        EXPECT_EQ(downloads, c.refresh ? 1 : 0) << "local version " << c.local;
        EXPECT_EQ(QFile::exists(target.filePath(QStringLiteral("BrokerConfig.ini"))), c.refresh);
        if (c.refresh) {
            // The installed file carries the server's version, so a later start that reads 12 from
            // it wouldn't refresh again.
            EXPECT_EQ(UpgradeGate::readBrokerConfigVersion(target.filePath(QStringLiteral("BrokerConfig.ini"))), 12);
        }
    }
    EXPECT_TRUE(asked.isEmpty()) << "the running version is current";
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(UpgradeGateSimTest, FailedRefreshIsLoggedAndStartupGoesOn)
{
    ASSERT_TRUE(sim.setScenario(QStringLiteral("non-zip")));
    // Must exist before run() to catch the line logged during it.
    LogCapture log;
    EXPECT_EQ(gate.run(QStringLiteral("vorbek"), 0), UpgradeGate::Outcome::Continue);
    EXPECT_EQ(log.count(QStringLiteral("本地默认配置文件更新失败！")), 1);
}

TEST_F(UpgradeGateSimTest, NewerSettingVersionRefreshesBeforeOffering)
{
    if (!sim.signsPackages(QStringLiteral("vorbek")))
        GTEST_SKIP() << "the simulator serves no package signature";
    ASSERT_TRUE(sim.setScenario(QStringLiteral("newer-setting")));
    // Version 12 is current in the default scenario, so the refresh here comes from the scenario's
    // higher setting version.
    EXPECT_EQ(gate.run(QStringLiteral("vorbek"), 12), UpgradeGate::Outcome::Continue);
    EXPECT_EQ(UpgradeGate::readBrokerConfigVersion(appDir.filePath(QStringLiteral("BrokerConfig.ini"))), 13);
}

TEST_F(UpgradeGateSimTest, DecliningForcedUpgradeEndsStartupWithWarning)
{
    ASSERT_TRUE(sim.setScenario(QStringLiteral("forced-upgrade")));
    acceptUpgrade = false;

    // Local version 12 keeps a refresh out of the way, leaving the offer as the one thing under
    // test.
    EXPECT_EQ(gate.run(QStringLiteral("vorbek"), 12), UpgradeGate::Outcome::ForcedUpgradeDeclined);

    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0], QStringLiteral("1.0.0.1"));
    EXPECT_EQ(asked[0][1], QStringLiteral("99.0.0.0"));
    EXPECT_EQ(asked[0][2], QStringLiteral("<b>重要更新</b><br/>修复交易问题"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(messages[0].title, QStringLiteral("强制升级"));
    EXPECT_EQ(messages[0].text, QStringLiteral("您必须安装此更新才能继续使用"));
    EXPECT_FALSE(QFile::exists(appDir.filePath(QStringLiteral("updater-args.txt"))));
}

TEST_F(UpgradeGateSimTest, DecliningOptionalUpgradeContinues)
{
    ASSERT_TRUE(sim.setScenario(QStringLiteral("optional-upgrade")));
    acceptUpgrade = false;
    EXPECT_EQ(gate.run(QStringLiteral("vorbek"), 12), UpgradeGate::Outcome::Continue);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(UpgradeGateSimTest, AcceptingStartsUpdaterWithSegmentOnly)
{
    ASSERT_TRUE(sim.setScenario(QStringLiteral("forced-upgrade")));
    installRecordingUpdater();
    acceptUpgrade = true;
    int waited = 0;
    // Adds up the requested pauses instead of waiting. The lambda refers to a local of this test,
    // so the gate must not call it after the test body ends.
    gate.waitWithEvents = [&waited](int ms) { waited += ms; };

    EXPECT_EQ(gate.run(QStringLiteral("vorbek"), 12), UpgradeGate::Outcome::UpgradeStarted);

    // The first line is the argument count: exactly one argument, the segment.
    EXPECT_EQ(waitForUpdaterArguments(), QByteArray("1\nvorbek\n"));
    EXPECT_EQ(waited, 500);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(UpgradeGateSimTest, UpdaterThatCannotStartIsNotTakenAsStarted)
{
    struct Case
    {
        const char *scenario;
        UpgradeGate::Outcome outcome;
    };
    // A failed start shows the same error box in both cases, but only a forced upgrade stops
    // startup; after an optional one the user carries on with the running version.
    const Case cases[] = {
        {"optional-upgrade", UpgradeGate::Outcome::Continue},
        {"forced-upgrade", UpgradeGate::Outcome::UpdaterStartFailed},
    };
    acceptUpgrade = true;
    gate.updaterProgram = appDir.filePath(QStringLiteral("no-such-updater"));
    for (const Case &c : cases) {
        // The recorder keeps its entries between runs, so without this the second case would count
        // two messages.
        messages.clear();
        ASSERT_TRUE(sim.setScenario(QString::fromLatin1(c.scenario)));
        EXPECT_EQ(gate.run(QStringLiteral("vorbek"), 12), c.outcome) << c.scenario;
        ASSERT_EQ(messages.size(), 1) << c.scenario;
        EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
        EXPECT_EQ(messages[0].title, QStringLiteral("升级失败"));
    }
}

TEST_F(UpgradeGateSimTest, UnusableAnswersSkipRefreshAndOffer)
{
    const char *const scenarios[] = {"status-500", "broken-json", "not-object", "empty-body",
                                     "service-error"};
    for (const char *scenario : scenarios) {
        ASSERT_TRUE(sim.setScenario(QString::fromLatin1(scenario)));
        // Version 0 would refresh on any usable answer.
        EXPECT_EQ(gate.run(QStringLiteral("vorbek"), 0), UpgradeGate::Outcome::Continue) << scenario;
    }
    // The list covers all the runs above, so one look after the loop shows that none of them asked
    // for the package.
    EXPECT_FALSE(sim.requestPaths(QStringLiteral("upgrade"))
                         .contains(QStringLiteral("/deduroradize/download/setting/vorbek")));
    EXPECT_FALSE(QFile::exists(appDir.filePath(QStringLiteral("BrokerConfig.ini"))));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(UpgradeGateSimTest, OtherSegmentOffersNothingButLocalVersion0StillRefreshes)
{
    if (!sim.signsPackages(QStringLiteral("vorbek")))
        GTEST_SKIP() << "the simulator serves no package signature";
    ASSERT_TRUE(sim.setScenario(QStringLiteral("other-segment"), QJsonObject{{"programVersion", "99.0.0.0"}}));
    EXPECT_EQ(gate.run(QStringLiteral("vorbek"), 0), UpgradeGate::Outcome::Continue);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(QFile::exists(appDir.filePath(QStringLiteral("BrokerConfig.ini"))));
}

TEST(UpgradeGateNoServiceTest, UnreachableServiceContinues)
{
    QTemporaryDir appDir;
    UpgradeGate gate;
    gate.dataDir = appDir.path();
    gate.serviceUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/deduroradize/").arg(LocalHttpServer::closedPort()));
    bool asked = false;
    gate.askUpgrade = [&asked](const QString &, const QString &, const QString &) {
        // Notes the question and accepts, so an offer made without an answer from the service
        // would show up in the flag.
        asked = true;
        return true;
    };
    EXPECT_EQ(gate.run(QStringLiteral("vorbek"), 0), UpgradeGate::Outcome::Continue);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(QDir(appDir.path()).isEmpty());
}

} // namespace
