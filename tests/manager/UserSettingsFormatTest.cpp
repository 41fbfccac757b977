#include "manager/UserSettingsFormat.h"

#include "manager/UserSettingManager.h"
#include "support/DescribedVariant.h"
#include "support/QtIniFormat.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const QString kPassword = QLatin1String(UserSettingManager::kLoginPassword);
const QString kAuthCode = QLatin1String(UserSettingManager::kLoginAuthCode);
// Stored forms of a secret as older clients left them: padded (Qt quoted it),
// unpadded, the older cipher, in clear.
const QString kPadded = QStringLiteral("aes2:ERERERERERERERERERERERERERERERERERERERERERERERERERERERE=");
const QString kUnpadded = QStringLiteral("aes2:ERERERERERERERERERERERERERERERERERERERERERERERERERERERER");

// Bytes as a readable text: anything but letters and digits as %XX.
std::string shown(const QByteArray &bytes)
{
    return bytes.toPercentEncoding().toStdString();
}

class UserSettingsFormatTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A settings file of the text under a name not used before (see
    // QtIniFormat for why), and the settings read from it in this format.
    std::unique_ptr<QSettings> stored(const QByteArray &text)
    {
        path = dir.filePath(QStringLiteral("user-%1.ini").arg(++files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return nullptr;
        file.close();
        return std::make_unique<QSettings>(path, UserSettingsFormat::format());
    }

    QByteArray fileText() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QtIniFormat qt{dir.path()};
    QString path;
    int files = 0;
};

// What an older client wrote through Qt's own format loads with the values
// Qt reads, but the secrets, which come as the bytes after their '='.
TEST_F(UserSettingsFormatTest, AFileQtWroteReadsAsQtReadsIt)
{
    const QVariantMap written = {
        {QStringLiteral("login_account"), QStringLiteral("880001")},
        {QStringLiteral("save_login_singleaccount_password"), 1},
        {QStringLiteral("login_phone"), QStringLiteral("880001;202612")},
        {QStringLiteral("login_MainAccountName"), QStringLiteral(" 主账户, \"甲\" ")},
        {QStringLiteral("login_productInfo"), QStringLiteral("@vk\\1\t")},
        {QStringLiteral("login_appid"), QStringList{QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("General/x"), QStringLiteral("in a section named General")},
        {QStringLiteral("grp/sub/key"), QStringLiteral("v")},
        {kPassword, kPadded},
        {kAuthCode, QStringLiteral("clear;\"code\"")},
    };
    const QByteArray text = qt.written(written);
    const QVariantMap byQt = qt.read(text);
    ASSERT_EQ(byQt.size(), written.size());
    const auto settings = stored(text);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->allKeys().size(), byQt.size());
    for (auto it = byQt.cbegin(); it != byQt.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        if (UserSettingManager::isSecretValue(it.key()))
            continue;
        EXPECT_EQ(settings->value(it.key()), it.value()) << describedVariant(settings->value(it.key()));
    }
    EXPECT_EQ(shown(settings->value(kPassword).toByteArray()), shown('"' + kPadded.toLatin1() + '"'));
    EXPECT_EQ(shown(settings->value(kAuthCode).toByteArray()), shown("\"clear;\\\"code\\\"\""));
    EXPECT_EQ(UserSettingsFormat::secretText(settings->value(kPassword).toByteArray()), kPadded);
}

// Lines as people and other editors leave them: comments, blank lines,
// spaces before a key and around its '=', line ends of Windows, a section
// named in small letters, a line that is no setting (left out).
TEST_F(UserSettingsFormatTest, HandWrittenLinesReadAsQtReadsThem)
{
    const QByteArray text = "; remembered entries\r\n\r\n[general]\r\n  login_account = 880001 ; the account\r\n"
                            "no setting here\r\nlogin_appid=\"a;b\"\r\n\t;x=1\r\n[Other]\r\nkey=1\r\n";
    const QVariantMap byQt = qt.read(text);
    const auto settings = stored(text);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->allKeys().size(), byQt.size());
    for (auto it = byQt.cbegin(); it != byQt.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(settings->value(it.key()), it.value()) << describedVariant(settings->value(it.key()));
    }
    EXPECT_EQ(settings->value(QStringLiteral("login_account")).toString(), QStringLiteral("880001"));
}

// The file this format writes loads in Qt's own format (an older client)
// with the same values; a secret held as bytes stands in it as it is.
TEST_F(UserSettingsFormatTest, WhatItWritesReadsInQtAsWritten)
{
    const QVariantMap values = {
        {QStringLiteral("login_account"), QStringLiteral("880001")},
        {QStringLiteral("save_login_singleaccount_password"), 1},
        {QStringLiteral("login_phone"), QStringLiteral("880001;202612")},
        {QStringLiteral("login_MainAccountName"), QStringLiteral(" 主账户, \"甲\" ")},
        {QStringLiteral("General/x"), QStringLiteral("g")},
        {QStringLiteral("grp/sub/key"), QStringLiteral("v")},
        {kAuthCode, QStringLiteral("set as a text")},
    };
    {
        const auto settings = stored(QByteArray());
        ASSERT_TRUE(settings);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings->setValue(it.key(), it.value());
        settings->setValue(kPassword, kPadded.toLatin1());
    }
    const QByteArray text = fileText();
    EXPECT_TRUE(text.startsWith("[General]\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nlogin_password_1=" + kPadded.toLatin1() + "\n")) << text.constData();
    const QVariantMap byQt = qt.read(text);
    EXPECT_EQ(byQt.size(), values.size() + 1);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(byQt.value(it.key()).toString(), it.value().toString());
    }
    EXPECT_EQ(byQt.value(kPassword).toString(), kPadded);
}

// A secret's line is kept byte for byte through writes of other settings,
// whatever it holds: what would start a comment, make a list, open a quote
// or an escape, or is no UTF-8 character.
TEST_F(UserSettingsFormatTest, ASecretsBytesAreKeptAsTheyStand)
{
    const QList<QByteArray> secrets = {
        "aes2;" + kUnpadded.mid(5).toLatin1(), "ae,2:" + kUnpadded.mid(5).toLatin1(),
        "\"es2:" + kPadded.mid(5).toLatin1(), "aes2\\" + kPadded.mid(5).toLatin1(),
        QByteArray("a\xffs2:") + kUnpadded.mid(5).toLatin1(), QByteArray("ae\0002:", 5) + kUnpadded.mid(5).toLatin1(),
        "\"" + kPadded.toLatin1(), " @es2:" + kPadded.mid(5).toLatin1() + " ", "[es2:" + kPadded.mid(5).toLatin1(),
    };
    for (const QByteArray &secret : secrets) {
        SCOPED_TRACE(secret.toPercentEncoding().constData());
        const QByteArray line = "login_password_1=" + secret + "\n";
        {
            const auto settings = stored("[General]\nlogin_account=880001\n" + line);
            ASSERT_TRUE(settings);
            EXPECT_EQ(shown(settings->value(kPassword).toByteArray()), shown(secret));
            EXPECT_EQ(settings->value(QStringLiteral("login_account")).toString(), QStringLiteral("880001"));
            settings->setValue(QStringLiteral("login_account"), QStringLiteral("880002"));
        }
        EXPECT_EQ(shown(fileText()), shown("[General]\nlogin_account=880002\n" + line));
    }
}

// A line break in a damaged prefix: the line after it goes with the secret
// and is written back with it. Lines after a secret that is whole, empty or
// in clear, or after a break that leaves no damaged prefix, stay settings
// (or lines of nothing) of their own.
TEST_F(UserSettingsFormatTest, ALineBreakInADamagedPrefixKeepsTheLineAfterIt)
{
    struct Case
    {
        const char *name;
        QByteArray lines;
        QByteArray secret;
    };
    const QByteArray body = kUnpadded.mid(5).toLatin1();
    const QByteArray paddedBody = kPadded.mid(5).toLatin1();
    const Case cases[] = {
        {"a line feed for the first letter", "\nes2:" + body, "\nes2:" + body},
        {"a carriage return for the colon", "aes2\r" + paddedBody, "aes2\r" + paddedBody},
        {"a line feed in a quoted value", "\"ae\ns2:" + paddedBody + "\"", "\"ae\ns2:" + paddedBody + "\""},
        {"the secret whole", kUnpadded.toLatin1() + "\n" + body, kUnpadded.toLatin1()},
        {"no secret", "\nlogin_appid=app", ""},
        {"a secret in clear", "abc\n" + body, "abc"},
        {"a break after the prefix", "aes2:\n" + body, "aes2:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = "[General]\nlogin_password_1=" + c.lines + "\nlogin_productInfo=vk\n";
        {
            const auto settings = stored(text);
            ASSERT_TRUE(settings);
            EXPECT_EQ(shown(settings->value(kPassword).toByteArray()), shown(c.secret));
            EXPECT_EQ(settings->value(QStringLiteral("login_productInfo")).toString(), QStringLiteral("vk"));
            settings->setValue(QStringLiteral("login_productInfo"), QStringLiteral("vk2"));
        }
        EXPECT_TRUE(fileText().contains("\nlogin_password_1=" + c.secret + "\n")) << shown(fileText());
    }
}

} // namespace
