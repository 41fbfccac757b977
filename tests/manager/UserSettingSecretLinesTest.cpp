#include "manager/UserSettingSecretLines.h"

#include "manager/UserSettingManager.h"
#include "support/QtIniFormat.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

const QString kPassword = QLatin1String(UserSettingManager::kLoginPassword);
const QString kAuthCode = QLatin1String(UserSettingManager::kLoginAuthCode);

std::string shown(const QByteArray &bytes)
{
    return bytes.toPercentEncoding().toStdString();
}

class UserSettingSecretLinesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QTemporaryDir dir;
    QtIniFormat qt{dir.path()};
};

// The lines found are those Qt's own reading takes for the secrets' keys at
// the top level, whatever else the file holds, and taking them out changes
// nothing else Qt reads. Each value is the rest of its line as it stands.
TEST_F(UserSettingSecretLinesTest, TheLinesAreThoseQtReadsAsTheSecrets)
{
    const QByteArray texts[] = {
        "login_password_1=a\n",
        "\xef\xbb\xbf[General]\nlogin_password_1=a\n",
        "\xef\xbb\xbflogin_password_1=a\n",
        "[general]\nlogin_password_1=a\n",
        "  [ General ]  \nlogin_password_1=a\n",
        "[%General]\nlogin_password_1=a\n",
        "[other]\nlogin_password_1=a\n[General]\nlogin_authcode=b\n",
        "[]\nlogin_password_1=a\n",
        "[General;x]\nlogin_password_1=a\n",
        "[a;b]\nlogin_password_1=a\n",
        "[General\nlogin_password_1=a\n",
        "  login_password_1 = a \n",
        "\tlogin_password_1\t=a\n",
        "\flogin_password_1=a\n\vlogin_authcode=b\n",
        "login%5Fpassword_1=a\nlogin_authcod%65=b\n",
        "; login_password_1=a\n",
        "x=1 ; login_password_1=a\n",
        "x=\"a\nlogin_password_1=b\"\n",
        "x=a\\\nlogin_password_1=b\n",
        "x=\"a\"\nlogin_password_1=b\n",
        "login_password_1=a\r\nlogin_authcode=b\r\n",
        "login_password_1=a\rlogin_authcode=b",
        "login_password_1=a\nlogin_password_1=b\n",
        "login_password_1\nlogin_authcode\n",
        "login_password_1=\"a;b\" ; c\nx=1\n",
        "[General]\r\n\r\nlogin_authcode=\r\n[s]\r\ny=2\r\n",
    };
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(shown(text));
        const QVector<UserSettingSecretLines::Line> lines = UserSettingSecretLines::find(text);
        QVariantMap byQt = qt.read(text);
        QStringList names;
        for (const UserSettingSecretLines::Line &line : lines) {
            names << line.name;
            const int equals = text.indexOf('=', line.begin);
            int end = equals + 1;
            while (end < text.size() && text.at(end) != '\n' && text.at(end) != '\r')
                ++end;
            EXPECT_EQ(shown(line.value), shown(text.mid(equals + 1, end - equals - 1)));
        }
        names.removeDuplicates();
        QStringList secretsByQt;
        for (const QString &name : {kPassword, kAuthCode}) {
            if (byQt.remove(name) > 0)
                secretsByQt << name;
        }
        names.sort();
        secretsByQt.sort();
        EXPECT_EQ(names, secretsByQt);
        EXPECT_EQ(qt.read(UserSettingSecretLines::without(text, lines)), byQt);
    }
}

// A secret's line ends at its line break where Qt's would run on (a quote or
// a backslash damaged), so that it takes no line after it: those are lines
// of their own.
TEST_F(UserSettingSecretLinesTest, ASecretsLineEndsAtItsLineBreak)
{
    for (const QByteArray &value : {QByteArray("\"a"), QByteArray("a\\"), QByteArray("\"a\\\"")}) {
        SCOPED_TRACE(shown(value));
        const QByteArray text = "login_password_1=" + value + "\nlogin_authcode=b\nx=1\n";
        const QVector<UserSettingSecretLines::Line> lines = UserSettingSecretLines::find(text);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(shown(lines.at(0).value), shown(value));
        EXPECT_EQ(lines.at(1).name, kAuthCode);
        EXPECT_EQ(UserSettingSecretLines::without(text, lines), "x=1\n");
    }
}

// A line break that fell into an enciphered value leaves its rest on the
// lines after it: they go with the value while they hold nothing but what
// such a rest holds and the value with them can be an enciphered one.
TEST_F(UserSettingSecretLinesTest, TheRestOfABrokenValueGoesWithIt)
{
    const QByteArray body = "ERERERERERERERERERERERERERERERERERERERERERERERERERERERE=";
    struct Case
    {
        const char *name;
        QByteArray lines;
        QByteArray value;
    };
    const Case cases[] = {
        {"a break in the base64", "aes2:" + body.left(20) + "\n" + body.mid(20), "aes2:" + body.left(20) + "\n" + body.mid(20)},
        {"a break before the padding", "aes2:" + body.left(55) + "\r\n=", "aes2:" + body.left(55) + "\r\n="},
        {"a break for the colon", "aes2\r" + body, "aes2\r" + body},
        {"a break for the first letter", "\nes2:" + body, "\nes2:" + body},
        {"a break before the value", "\n\"aes2:" + body + "\"", "\n\"aes2:" + body + "\""},
        {"a break before the closing quote", "\"aes2:" + body + "\n\" ; note", "\"aes2:" + body + "\n\" ; note"},
        {"two breaks", "aes2:" + body.left(10) + "\n" + body.mid(10, 10) + "\r" + body.mid(20),
         "aes2:" + body.left(10) + "\n" + body.mid(10, 10) + "\r" + body.mid(20)},
        {"a line of the shape after a whole value", "aes2:" + body + "\nAbc", "aes2:" + body + "\nAbc"},
        {"a setting after a whole value", "aes2:" + body + "\nlogin_productInfo=vk", "aes2:" + body},
        {"a value of letters after a whole value", "aes2:" + body + "\nabc=def", "aes2:" + body},
        {"a section after a whole value", "aes2:" + body + "\n[s]", "aes2:" + body},
        {"a comment after a whole value", "aes2:" + body + "\n; note", "aes2:" + body},
        {"an empty line after a whole value", "aes2:" + body + "\n\nAbc", "aes2:" + body},
        {"a value in clear", "abc\nAbc=", "abc"},
        {"no value", "\nAbc=", ""},
        {"base64 too short to be a value", "\n" + body.left(20), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = "[General]\nlogin_password_1=" + c.lines + "\nlogin_productInfo=vk\n";
        const QVector<UserSettingSecretLines::Line> lines = UserSettingSecretLines::find(text);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(shown(lines.first().value), shown(c.value));
        EXPECT_EQ(shown(text.mid(lines.first().begin, lines.first().end - lines.first().begin)),
                  shown("login_password_1=" + c.value + (c.lines.mid(c.value.size()).startsWith("\r\n") ? "\r\n" : "\n")));
    }
}

} // namespace
