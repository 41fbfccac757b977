/*
 * Follows the automatic stop settings from the model into a JSON text, into one database row and
 * back into force at a start. The first two tests use the static writer and reader alone; the
 * others work on the fixture's engine and on further managers made over the same database. Whether
 * a code is valid is not part of the text, so it is judged on saving and again at a start. A
 * failed save leaves the settings in force, and a refused one the stored text, as they were.
 */
#include "AutoStopLossEngineFixture.h"
#include "localCondOrder/manager/AutoStopSave.h"

#include "UnreadStartCases.h"
#include "support/PythonSimulatorProcess.h"
#include "support/UserTextCapture.h"

#include <QProcess>

namespace {

AutoStopDetail fullDetail()
{
    AutoStopDetail detail;
    detail.stopLoss = 5.5;
    detail.stopProfit = 10;
    detail.moveStopLoss = 3;
    detail.udTickType = 1;
    detail.stopPriceType = 2;
    detail.orderPriceType = 1;
    detail.orderUdTick = 4;
    detail.needCancelOrder = true;
    return detail;
}

// The text as python's json module prints it, keys in stored order or
// sorted.
QString pythonJson(const QString &text, bool sortKeys)
{
    QProcess process;
    // The compact form has no blanks, so the output can be compared with the writer's text
    // character by character.
    QStringList arguments{"-m", "json.tool", "--compact"};
    if (sortKeys)
        arguments << "--sort-keys";
    process.start(PythonSimulatorProcess::program(), arguments);
    process.write(text.toUtf8());
    // json.tool reads its input to the end; with the channel left open it would go on waiting and
    // never finish.
    process.closeWriteChannel();
    // Only a guard against a hang.
    EXPECT_TRUE(process.waitForFinished(60000));
    // Empty when python rejects the text, as its message goes to standard error. trimmed() takes
    // off the final line break.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(LocalAutoStopLossJson, RoundTripInAscendingCodesWithSortedKeys)
{
    AutoStopLossModel model;
    model.details.insert("rb", fullDetail());
    AutoStopDetail other;
    other.stopLoss = 2;
    // Set to show that the flag is not written: it reads back as false.
    other.codeValid = true;
    // Inserted after rb yet written before it, as the entries go by code and capitals sort before
    // small letters.
    model.details.insert("IF2106", other);

    const QString text = LocalAutoStopLossManager::writeAutoStopDetailJson(model);
    EXPECT_EQ(text, "{\"autoStopDetailList\":[{\"autoStopCode\":\"IF2106\",\"moveStopLoss\":0,\"needCancelOrder\":false,"
                    "\"orderPriceType\":0,\"orderUdTick\":0,\"stopLoss\":2,\"stopPriceType\":0,\"stopProfit\":0,"
                    "\"udTickType\":0},{\"autoStopCode\":\"rb\",\"moveStopLoss\":3,\"needCancelOrder\":true,"
                    "\"orderPriceType\":1,\"orderUdTick\":4,\"stopLoss\":5.5,\"stopPriceType\":2,\"stopProfit\":10,"
                    "\"udTickType\":1}]}");
    // python reads it, and sorting its keys changes nothing.
    const QString asRead = pythonJson(text, false);
    // Two empty outputs would be equal, so a python that did not start or could not parse the text
    // has to be caught here.
    ASSERT_FALSE(asRead.isEmpty());
    EXPECT_EQ(asRead, pythonJson(text, true));
    EXPECT_EQ(asRead, text);

    const AutoStopLossModel read = LocalAutoStopLossManager::readAutoStopDetailJson(text);
    ASSERT_EQ(read.details.keys(), QStringList({"IF2106", "rb"}));
    const AutoStopDetail rb = read.details.value("rb");
    const AutoStopDetail expected = fullDetail();
    EXPECT_FALSE(rb.codeValid);
    EXPECT_EQ(rb.stopLoss, expected.stopLoss);
    EXPECT_EQ(rb.stopProfit, expected.stopProfit);
    EXPECT_EQ(rb.moveStopLoss, expected.moveStopLoss);
    EXPECT_EQ(rb.udTickType, expected.udTickType);
    EXPECT_EQ(rb.stopPriceType, expected.stopPriceType);
    EXPECT_EQ(rb.orderPriceType, expected.orderPriceType);
    EXPECT_EQ(rb.orderUdTick, expected.orderUdTick);
    EXPECT_EQ(rb.needCancelOrder, expected.needCancelOrder);
    EXPECT_FALSE(read.details.value("IF2106").codeValid);
    // No settings still make a complete document with an empty list, not an empty text.
    EXPECT_EQ(LocalAutoStopLossManager::writeAutoStopDetailJson(AutoStopLossModel()), "{\"autoStopDetailList\":[]}");
}

// Unusable input is no error to the reader: a text without a proper list gives no entries, and a
// field of the wrong type gets its default.
TEST(LocalAutoStopLossJson, ReaderDefaults)
{
    struct Case {
        const char *text;
        int entries;
        double stopLoss;
        int udTickType;
        bool needCancelOrder;
    };
    // Nothing is converted: the string "4" does not become 4, 1.5 is not cut to 1, 1e12 does not
    // fit an int, and the number 1 is not true. The other fields of such an entry are still read.
    // An element that is no object, like 7, makes an entry of defaults.
    const Case cases[] = {
        {"", 0, 0, 0, false},
        {"not json", 0, 0, 0, false},
        {"[]", 0, 0, 0, false},
        {"{\"autoStopDetailList\":{}}", 0, 0, 0, false},
        {"{\"autoStopDetailList\":[{\"autoStopCode\":\"m\",\"stopLoss\":4,\"udTickType\":1}]}", 1, 4, 1, false},
        {"{\"autoStopDetailList\":[{\"autoStopCode\":\"m\",\"udTickType\":1.5,\"needCancelOrder\":true}]}", 1, 0, 0, true},
        {"{\"autoStopDetailList\":[{\"autoStopCode\":\"m\",\"stopLoss\":\"4\",\"udTickType\":\"1\"}]}", 1, 0, 0, false},
        {"{\"autoStopDetailList\":[{\"autoStopCode\":\"m\",\"udTickType\":1e12,\"needCancelOrder\":1}]}", 1, 0, 0, false},
        {"{\"autoStopDetailList\":[7]}", 1, 0, 0, false},
        // A later entry of the same code replaces the earlier one.
        {"{\"autoStopDetailList\":[{\"autoStopCode\":\"m\",\"stopLoss\":4},{\"autoStopCode\":\"m\",\"stopLoss\":6}]}", 1, 6,
         0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const AutoStopLossModel model = LocalAutoStopLossManager::readAutoStopDetailJson(c.text);
        ASSERT_EQ(model.details.size(), c.entries);
        // first() must not be called on an empty map, so rows without entries end here.
        if (!c.entries)
            continue;
        const AutoStopDetail detail = model.details.first();
        EXPECT_EQ(detail.stopLoss, c.stopLoss);
        EXPECT_EQ(detail.udTickType, c.udTickType);
        EXPECT_EQ(detail.needCancelOrder, c.needCancelOrder);
    }
}

TEST_F(AutoStopLossEngineTest, SavedSettingsAreStoredAndTheirCodesJudged)
{
    AutoStopLossModel model;
    // A product is accepted in small letters or capitals, and so are a listed contract and a
    // combination. zz names no product, and rb9999 has a known product but is not listed. The
    // details are left at their defaults, as only the codes are judged.
    for (const char *code : {"rb", "M", "m2405", "SP a2101&a2105", "zz", "rb9999"})
        model.details.insert(code, AutoStopDetail());
    ASSERT_TRUE(saveSettings(*stops, model));
    const AutoStopLossModel inForce = stops->autoStopLossSettings();
    const std::map<QString, bool> expected = {{"rb", true},  {"M", true},   {"m2405", true},
                                              {"SP a2101&a2105", true}, {"zz", false}, {"rb9999", false}};
    for (const auto &entry : expected)
        EXPECT_EQ(inForce.details.value(entry.first).codeValid, entry.second) << qPrintable(entry.first);

    // The row's own columns stay 0, since the settings are kept in detailJson alone.
    EXPECT_EQ(sqlite("select id, stopPriceType, orderPriceType, orderUdTick, needCancelOrder, udTickType from "
                     "LocalAutoStopLoss"),
              "1|0|0|0|0|0");
    // model never received the judged flags, yet its text equals the stored one because the writer
    // leaves them out.
    EXPECT_EQ(sqlite("select detailJson from LocalAutoStopLoss"), LocalAutoStopLossManager::writeAutoStopDetailJson(model));

    // A new start reads them back.
    std::unique_ptr<LocalAutoStopLossManager> next = makeStops();
    next->init();
    emit next->signalStartAutoStopLossThread();
    ASSERT_TRUE(waitFor([&] { return next->isRunning(); }));
    EXPECT_EQ(next->autoStopLossSettings().details.keys(), model.details.keys());
    // Judged anew by this start, as the stored text does not carry the flag.
    EXPECT_TRUE(next->autoStopLossSettings().details.value("M").codeValid);
}

TEST_F(AutoStopLossEngineTest, FailedSaveKeepsTheSettingsInForce)
{
    configure("m", detail(5, 0));
    // The select gives sqlite() something to return, so a drop that did not run is noticed.
    ASSERT_FALSE(sqlite("drop table LocalAutoStopLoss; select 'dropped'").isEmpty());
    AutoStopLossModel other;
    other.details.insert("rb", detail(1, 1));
    EXPECT_FALSE(saveSettings(*stops, other));
    // New settings take effect only once they are stored; otherwise the running engine and the
    // next start would go by different ones.
    EXPECT_EQ(stops->autoStopLossSettings().details.keys(), QStringList({"m"}));
}

// The settings a start cannot read while the database is held (another
// program's lock past the busy wait, or the table missing) are not taken
// for none. The trader is told; a save is refused with words and writes
// nothing over the stored ones, whether the database is still held or
// could be written again before a try read them; once a try reads them
// they are in force, the trader told, and a save is taken again.
TEST_F(AutoStopLossEngineTest, SettingsTheStartCouldNotReadAreLoadedLaterAndNeverSavedOver)
{
    configure("rb", detail(5, 0));
    const QString stored = sqlite("select detailJson from LocalAutoStopLoss");
    const QString unread = QStringLiteral("自动止盈止损设置未能从本地数据库读出：已保存的自动止盈止损设置暂未加载，"
                                          "读出前的持仓变化和成交不生成自动止盈止损单；程序将定时重新读取，读出后即加载，"
                                          "无需重新启动程序；读出前不能保存自动止盈止损设置");
    const QString refusal = QStringLiteral("已保存的自动止盈止损设置尚未从本地数据库读出，暂不能保存：读出后再试");
    AutoStopLossModel other;
    other.details.insert("m", detail(1, 1));
    for (const UnreadStartCase &c : unreadStartCases()) {
        SCOPED_TRACE(UnreadableTable::nameOf(c.how));
        // A new capture for each case, so a notice of the case before cannot count for this one.
        UserTextCapture user;
        std::unique_ptr<LocalAutoStopLossManager> next = makeStops(c.pace());
        {
            // Has to be in place before the start, and lasts to the end of the block, where the
            // table can be read again.
            UnreadableTable unreadable(databasePath(), QStringLiteral("LocalAutoStopLoss"), c.how);
            next->init();
            emit next->signalStartAutoStopLossThread();
            EXPECT_EQ(user.notices(unread, 1), 1);
            // The engine runs even while it has no settings.
            EXPECT_TRUE(waitFor([&] { return next->isRunning(); }));
            if (c.readAgainSoon) {
                QString why;
                EXPECT_FALSE(saveSettings(*next, other, &why));
                EXPECT_EQ(why, refusal);
            }
        }
        // The table can be written again here, but no try has read it yet: a save taken now would
        // put m in place of the stored rb.
        if (!c.readAgainSoon) {
            QString why;
            EXPECT_FALSE(saveSettings(*next, other, &why));
            EXPECT_EQ(why, refusal);
            EXPECT_EQ(sqlite("select detailJson from LocalAutoStopLoss"), stored);
            // This case does not wait for another try, so there is no notice of loading to check.
            continue;
        }
        // Matched from the middle on, because the number of seconds before it varies. The settings
        // are in force once this notice is out, so the checks below have to come after it.
        EXPECT_EQ(user.notices(QStringLiteral("秒未能读取）：已保存的自动止盈止损设置现已加载，此后的持仓变化和成交照常生成"
                                              "自动止盈止损单，已登录账户的持仓已按设置核对止损；此前的开仓成交未曾按每笔成交生成，请核对"),
                              1),
                  1);
        EXPECT_EQ(next->autoStopLossSettings().details.keys(), QStringList({"rb"}));
        EXPECT_EQ(sqlite("select detailJson from LocalAutoStopLoss"), stored);
        // Saves back what was just loaded, which shows that saving works again and leaves the
        // stored text the same for the next case.
        EXPECT_TRUE(saveSettings(*next, next->autoStopLossSettings()));
    }
}
