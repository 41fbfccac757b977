/*
 * Checks how HttpCommUtil asks the report service for an account's address and which answers it
 * accepts. Each test writes the service's base address to a temporary configuration file, lets a
 * local server answer with a canned response, then looks at both the returned address and the
 * request the server recorded. The configuration file and the timeout are static settings of
 * HttpCommUtil, so they outlive a test and TearDown puts them back.
 */
#include "message/market/HttpCommUtil.h"

#include "support/LocalHttpServer.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// The service's base address comes from a configuration file of the test's
// own, pointing at the local test server over plain HTTP.
class AccountReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server has to be running first, since the base address is built from its port.
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(dir.isValid());
        setBase(QStringLiteral("http://127.0.0.1:%1").arg(server.port()));
        HttpCommUtil::setRequestTimeoutMs(2000);
    }

    void TearDown() override
    {
        HttpCommUtil::setAccountReportConfigFile(QString());
        HttpCommUtil::setRequestTimeoutMs(40000);
    }

    // May be called again within a test to point the service elsewhere. The sync writes the file
    // out before HttpCommUtil is given its path.
    void setBase(const QString &base)
    {
        const QString file = dir.filePath("DefaultConfig.ini");
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue("Service/AccountReportUrl", base);
        settings.sync();
        HttpCommUtil::setAccountReportConfigFile(file);
    }

    void answer(int status, const QByteArray &body)
    {
        LocalHttpServer::CannedResponse response;
        response.status = status;
        response.body = body;
        // The target has no route of its own; the 302 case expects an empty address.
        if (status == 302)
            response.headers.insert("Location", "/elsewhere");
        server.route("/index.php", response);
    }

    LocalHttpServer server;
    QTemporaryDir dir;
};

TEST_F(AccountReportTest, AnswersGiveTheAddressOnlyForStatusOne)
{
    // The status counts as one when it is 1, "1", 1.0 or true, and the address must be an http or
    // https string. A key given twice refuses the whole answer, even where one of its values would
    // do, and so does an object wrapped in an array. A good body under 404 or 500 gives nothing
    // either.
    const struct
    {
        int status;
        const char *body;
        const char *url;
    } cases[] = {
        {200, R"({"status":1,"pcurl":"https://report.example/a?t=1"})",
         "https://report.example/a?t=1"},
        {200, R"({"status":"1","pcurl":"http://report.example/b"})", "http://report.example/b"},
        {200, R"({"status":1.0,"pcurl":"https://report.example/c"})", "https://report.example/c"},
        {200, R"({"status":true,"pcurl":"https://report.example/d"})", "https://report.example/d"},
        {200, R"({"status":0,"pcurl":"https://report.example/e"})", ""},
        {200, R"({"status":2,"pcurl":"https://report.example/f"})", ""},
        {200, R"({"status":1})", ""},
        {200, R"({"status":1,"pcurl":7})", ""},
        {200, R"({"pcurl":"https://report.example/g"})", ""},
        {200, R"({"status":1,"pcurl":"file:///etc/passwd"})", ""},
        {200, R"x({"status":1,"pcurl":"javascript:alert(1)"})x", ""},
        {200, R"({"status":1,"pcurl":"C:/Windows/system32/calc.exe"})", ""},
        {200, R"({"status":1,"pcurl":"https://report.example/k","pcurl":"https://other.example/"})", ""},
        {200, R"({"status":0,"status":1,"pcurl":"https://report.example/l"})", ""},
        {200, R"([{"status":1,"pcurl":"https://report.example/h"}])", ""},
        {200, "not json", ""},
        {200, "", ""},
        {302, "", ""},
        {404, R"({"status":1,"pcurl":"https://report.example/i"})", ""},
        {500, R"({"status":1,"pcurl":"https://report.example/j"})", ""},
    };
    for (const auto &c : cases) {
        answer(c.status, c.body);
        EXPECT_EQ(HttpCommUtil::getAccountReportUrl("8800123"), c.url) << c.status << " " << c.body;
    }
    // One request for each case: 20 cases, 20 requests, so a retry would show up here.
    EXPECT_EQ(server.requests().size(), int(sizeof cases / sizeof cases[0]));
}

TEST_F(AccountReportTest, AccountIsSentAsOneEncodedQueryValue)
{
    answer(200, R"({"status":1,"pcurl":"https://report.example/a"})");
    const QString accounts[] = {"8800123", "a&act=other", "a+b c#d", "账户=1"};
    for (const QString &account : accounts) {
        HttpCommUtil::getAccountReportUrl(account);
        const QByteArray target = server.requests().last().target;
        EXPECT_EQ(server.requests().last().method, "GET");
        // The query is split while still encoded. With "a&act=other" the & must arrive as %26,
        // otherwise it would start a second act parameter and the account would read as "a".
        const QUrlQuery query(QUrl(QString::fromLatin1(target)).query(QUrl::FullyEncoded));
        EXPECT_EQ(query.queryItemValue("ctl"), "peizi") << target.constData();
        EXPECT_EQ(query.queryItemValue("act"), "apitoken") << target.constData();
        EXPECT_EQ(query.allQueryItemValues("account", QUrl::FullyDecoded), QStringList{account})
            << target.constData();
        // A raw # would cut the query off as a fragment, and a raw + is read as a space by form
        // decoders, so both must be sent as percent codes.
        EXPECT_FALSE(target.contains(' ') || target.contains('#') || target.contains('+'))
            << target.constData();
    }
}

TEST_F(AccountReportTest, UnreachableOrInvalidServiceGivesNothing)
{
    setBase(QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::closedPort()));
    EXPECT_EQ(HttpCommUtil::getAccountReportUrl("8800123"), "");

    // A good answer stands ready at the local server, yet the ftp base must be turned down before
    // anything is sent: the server has seen no request from either half of the test.
    answer(200, R"({"status":1,"pcurl":"https://report.example/a"})");
    setBase("ftp://127.0.0.1:21");
    EXPECT_EQ(HttpCommUtil::getAccountReportUrl("8800123"), "");
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
