#include "manager/UserSettingManager.h"

#include "support/DescribedVariant.h"
#include "support/LogCapture.h"
#include "support/UserSettingFiles.h"

#include <QDate>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>

namespace {

// A value as it is, its type and, for a time, its offset from UTC included
// (QDateTime's own comparison looks at the moment only).
std::string exactly(const QVariant &value)
{
    if (value.userType() == QMetaType::QDateTime)
        return value.toDateTime().toString(Qt::ISODateWithMs).toStdString() + " spec "
               + std::to_string(value.toDateTime().timeSpec());
    return describedVariant(value);
}

void expectSameSettings(const QVariantMap &actual, const QVariantMap &expected)
{
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(exactly(actual.value(it.key())), exactly(it.value()));
    }
}

class UserSettingQtFormatTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(files.isValid()); }

    // What the client reads of each setting Qt reads from the file, and the
    // file Qt reads after the client wrote each back and one more.
    void expectReadAndWrittenBackAsQt(const QVariantMap &byQt)
    {
        const QString added = QStringLiteral("added/time");
        const QDateTime time(QDate(2026, 12, 17), QTime(9, 30, 15, 250), Qt::OffsetFromUTC, 5 * 3600 + 1800);
        {
            UserSettingManager manager;
            for (auto it = byQt.cbegin(); it != byQt.cend(); ++it) {
                SCOPED_TRACE(it.key().toStdString());
                const QVariant read = manager.loginValue(it.key());
                EXPECT_EQ(exactly(read), exactly(it.value()));
                EXPECT_TRUE(manager.setLoginValue(it.key(), read));
            }
            EXPECT_TRUE(manager.setLoginValue(added, time));
        }
        QVariantMap expected = byQt;
        expected.insert(added, time);
        expectSameSettings(files.settingsReadByQt(), expected);
    }

    UserSettingFiles files;
};

// Written by Qt, read by the client, written back, read by Qt: the same
// values of every type Qt's format writes in a form of its own.
TEST_F(UserSettingQtFormatTest, EveryFormQtWritesIsReadAndWrittenBackAsQtDoes)
{
    const QVariantMap values = {
        {QStringLiteral("login_account"), QStringLiteral("880001")},
        {QStringLiteral("save_login_singleaccount_password"), 1},
        {QStringLiteral("login_phone"), QStringLiteral("880001;202612")},
        {QStringLiteral("text/quoted"), QStringLiteral(" 主账户, \"甲\" =; ")},
        {QStringLiteral("text/escaped"), QStringLiteral("a\\b\tc\nd\x01" "e\x7f")},
        {QStringLiteral("text/at"), QStringLiteral("@Rect(1 2 3 4)")},
        {QStringLiteral("text/null"), QString(QChar(0)) + QStringLiteral("1")},
        {QStringLiteral("number/long"), Q_INT64_C(-9007199254740993)},
        {QStringLiteral("number/double"), 1.5},
        {QStringLiteral("number/bool"), true},
        {QStringLiteral("list/texts"), QStringList{QStringLiteral("a"), QStringLiteral("b c"), QStringLiteral("@d")}},
        {QStringLiteral("list/values"), QVariantList{1, QRect(0, 0, 1, 1), QStringLiteral("x")}},
        {QStringLiteral("bytes"), QByteArray("\x00\x01\xff" "ab", 5)},
        {QStringLiteral("none"), QVariant()},
        {QStringLiteral("geometry/rect"), QRect(-1, 2, 300, 400)},
        {QStringLiteral("geometry/size"), QSize(640, -1)},
        {QStringLiteral("geometry/point"), QPoint(-7, 8)},
        {QStringLiteral("time/offset"), QDateTime(QDate(2026, 3, 4), QTime(9, 30), Qt::OffsetFromUTC, 8 * 3600)},
        {QStringLiteral("time/utc"), QDateTime(QDate(2026, 3, 4), QTime(1, 2, 3, 4), Qt::UTC)},
        {QStringLiteral("time/local"), QDateTime(QDate(2026, 3, 4), QTime(1, 2, 3))},
        {QStringLiteral("time/date"), QDate(2026, 3, 4)},
        {QStringLiteral("time/time"), QTime(23, 59, 58, 7)},
        {QStringLiteral("General/key"), QStringLiteral("in a section named General")},
        {QStringLiteral("grp/sub/key with space"), QStringLiteral("v")},
        {QStringLiteral("%41/中"), QStringLiteral("v")},
    };
    ASSERT_TRUE(files.writeSettingsByQt(values));
    const QVariantMap byQt = files.settingsReadByQt();
    ASSERT_EQ(byQt.size(), values.size());
    expectReadAndWrittenBackAsQt(byQt);
}

// Forms only a hand or another program writes read as Qt reads them, and stay
// so through the client's writes.
TEST_F(UserSettingQtFormatTest, HandWrittenFormsReadAsQtReadsThem)
{
    const QByteArray texts[] = {
        "\xef\xbb\xbf[s]\nkey=1\n[General]\nlogin_account=880001\n",
        "quoted=\"two\nlines\"\nafter=1\n",
        "continued=one\\\ntwo\nafter=1\n",
        "[a;b]\nkey=1\n[c]\nkey=2\n",
        "\fkey=1\n\vother=2\nplain=3\n",
        "; comment\r\n\r\n[general]\r\n  key = 1 ; note\r\nno setting\r\n",
        "date=@DateTime(\\0\\0\\0\\x10\\0\\0\\0\\0\\0\\0%\\x8a\\xa0\\x2\\0\\0\\0\\0\\x3\\0\\0p\\x80)\n",
    };
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.toPercentEncoding().constData());
        ASSERT_TRUE(files.writeSettings(text));
        const QVariantMap byQt = files.settingsReadByQt();
        ASSERT_FALSE(byQt.isEmpty());
        expectReadAndWrittenBackAsQt(byQt);
    }
}

// A damaged "@DateTime(…)" of a named zone can read as a time whose zone
// Qt's reading could not make out, and Qt's writer crashes on such a time:
// while the file holds one, nothing is written (logged), and the rest still
// reads. Nor is such a time taken to be written.
TEST_F(UserSettingQtFormatTest, ATimeQtCannotWriteBackIsNeverHandedToIt)
{
    const QDateTime zoned(QDate(2026, 3, 4), QTime(9, 30), QTimeZone("Asia/Shanghai"));
    ASSERT_TRUE(files.writeSettingsByQt({{QStringLiteral("time"), zoned}, {QStringLiteral("login_account"), 880001}}));
    const QByteArray genuine = files.settingsText();
    QtIniFormat qt(files.folder());
    const QByteArray damaged = qt.withTimeQtCannotWrite(QStringLiteral("login_account"), 880001);
    ASSERT_FALSE(damaged.isEmpty()) << "no byte of the time makes its zone unreadable";
    ASSERT_TRUE(files.writeSettings(damaged));
    UserSettingManager manager;
    LogCapture log;
    EXPECT_FALSE(manager.setLoginValue(QStringLiteral("login_account"), 880002));
    EXPECT_EQ(log.countAt(QStringLiteral("的值是时区无法识别的时间"), LogCapture::Error), 1);
    EXPECT_EQ(files.settingsText(), damaged);
    EXPECT_EQ(manager.loginValue(QStringLiteral("login_account")).toInt(), 880001);
    ASSERT_TRUE(files.writeSettings(genuine));
    UserSettingManager repaired;
    EXPECT_FALSE(repaired.setLoginValue(QStringLiteral("time"), QDateTime(QDate(2026, 3, 4), QTime(9, 30), QTimeZone())));
    EXPECT_TRUE(repaired.setLoginValue(QStringLiteral("login_account"), 880002));
    EXPECT_EQ(exactly(files.settingsReadByQt().value(QStringLiteral("time"))), exactly(zoned));
}

} // namespace
