/*
 * Runs the senders against a simulator process that plays the domestic and overseas market servers
 * and the account report service. Each test starts its own simulator and redirects the global
 * server addresses to it, then calls senders and checks the parsed messages, in one test also the
 * list of paths asked for. Control calls switch the simulator to compressed, failing or damaged
 * answers, and such a setting stays in force until another call changes it. Without python3 the
 * tests are skipped.
 */
#include "message/market/HttpCommUtil.h"

#include "message/market/MarketFetchQuoteMessage.h"
#include "message/market/MarketGetExchangeMessage.h"
#include "message/market/MarketGetOuterExchangeMessage.h"
#include "message/market/MarketGetInstrumentMessage.h"
#include "message/market/MarketGetLoginTokenMessage.h"
#include "message/market/MarketGetMinuteKLineDateMessage.h"
#include "message/market/MarketGetOuterSegmentMessage.h"
#include "message/market/MarketGetProductMessage.h"
#include "message/market/MarketGetSegmentMessage.h"
#include "message/market/MarketGetTimeshareMessage.h"
#include "message/market/MarketRegistMessage.h"

#include "support/MarketServerRedirect.h"
#include "support/MarketSimulatorProcess.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

namespace {

// The senders against the simulated market-data servers: the domestic one
// under its Url prefix, the overseas one at the root of the same port.
class HttpCommUtilSimulatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed start leaves before the redirect exists, yet TearDown still runs;
        // resetting an empty pointer there does nothing.
        if (!MarketSimulatorProcess::pythonAvailable())
            GTEST_SKIP() << "python3 is not installed";
        ASSERT_TRUE(simulator.start()) << simulator.errorText().toStdString();
        redirect = std::make_unique<MarketServerRedirect>(simulator.marketPort(), MarketSimulatorProcess::prefix());
    }

    void TearDown() override
    {
        // The redirect ends while the simulator is still there, and the config file name is
        // cleared because it is process-wide and may point into a temporary directory that is
        // gone.
        redirect.reset();
        HttpCommUtil::setAccountReportConfigFile(QString());
    }

    QStringList marketPaths() const
    {
        QStringList paths;
        // Keeps the order of arrival but leaves out other services and the control calls, so the
        // list holds only what the senders asked for.
        for (const QJsonObject &request : simulator.requests())
            if (request.value("service").toString() == "market"
                && !request.value("path").toString().startsWith("/control/"))
                paths << request.value("path").toString();
        return paths;
    }

    MarketSimulatorProcess simulator;
    std::unique_ptr<MarketServerRedirect> redirect;
};

TEST_F(HttpCommUtilSimulatorTest, LoginAndReferenceData)
{
    const auto token = HttpCommUtil::requestMarketToken("mirok_te_lu_sa_bo_273");
    EXPECT_EQ(token->result, 0) << token->message.toStdString();
    EXPECT_TRUE(token->token.startsWith("SIM")) << token->toString().toStdString();
    const auto refused = HttpCommUtil::requestOuterMarketToken("other segment");
    // Result 1 is the simulator's own refusal of this segment, with its message; a failure on the
    // sender's side would be -1.
    EXPECT_EQ(refused->result, 1);
    EXPECT_EQ(refused->message, "令牌请求无效");

    const auto exchanges = HttpCommUtil::getExchangeList(1);
    ASSERT_EQ(exchanges->result, 0);
    QStringList codes;
    for (const ExchangeModel &exchange : exchanges->exchangeList)
        codes << exchange.code;
    EXPECT_EQ(codes, (QStringList{"SHFE", "DCE", "CZCE", "CFFEX", "INE"}));

    const auto futures = HttpCommUtil::getInstrumentList(1, 1);
    ASSERT_EQ(futures->result, 0);
    // Without this flag a list that lacks au2405 would pass, as the checks in the loop would never
    // run.
    bool found = false;
    for (const InstrumentModel &instrument : futures->instrumentList) {
        if (instrument.instrumentID != "au2405")
            continue;
        found = true;
        EXPECT_EQ(instrument.volumeMultiple, 1000);
        EXPECT_DOUBLE_EQ(instrument.priceTick, 0.02);
        // The decimals follow from the price step: 0.02 needs two.
        EXPECT_EQ(instrument.tickDecimals, 2);
    }
    EXPECT_TRUE(found);

    const auto regist = HttpCommUtil::registQuote(1, 10, true, {"rb2405", "au2405"});
    EXPECT_EQ(regist->result, 0) << regist->message.toStdString();

    // Comparing the whole list shows the order, that each request went out once even after the
    // refusal, and that only the overseas one lacks the prefix.
    EXPECT_EQ(marketPaths(),
              (QStringList{"/vktquote2/login/token", "/login/token", "/vktquote2/exchange/list",
                           "/vktquote2/instrument/list", "/vktquote2/quote/regist"}));
}

TEST_F(HttpCommUtilSimulatorTest, ChartDataPlainAndCompressed)
{
    // Both passes expect the same values, so compression must make no difference to what a caller
    // sees.
    for (const bool compress : {false, true}) {
        ASSERT_TRUE(simulator.control({{"compress", compress}}));

        const auto segments = HttpCommUtil::getTradingDaySegmentMinute(1, {"rb2405"}, -1);
        ASSERT_EQ(segments->result, 0) << compress;
        const QList<TradingDaySegment> list = segments->tradingDaySegments.value("rb2405");
        ASSERT_EQ(list.size(), 5 * 4) << compress;
        // a Friday-night session belongs to the next Monday's trading day
        const TradingDaySegment &last = list.at(16);
        // Five days of four sessions make 20 entries, so index 16 (4 * 4) is the first session of
        // the fifth day. It opens at 21:00 on 4 January but counts towards 5 January.
        EXPECT_EQ(last.tradingDay, 20240105);
        EXPECT_EQ(last.startText, "202401042100");
        EXPECT_EQ(last.endDateTime, QDateTime(QDate(2024, 1, 4), QTime(23, 0)));

        const auto outer
            = HttpCommUtil::getOuterTradingDaySegmentMinute(1, {"ES2403.CME"}, 20240108);
        ASSERT_EQ(outer->result, 0) << compress;
        EXPECT_EQ(outer->tradingDaySegments.value("ES2403.CME").size(), 20) << compress;

        const auto timeshare = HttpCommUtil::getTimeshare(1, "rb2405");
        ASSERT_EQ(timeshare->result, 0) << compress;
        EXPECT_EQ(timeshare->tradingDay, 20240105);
        const QList<TimeshareItem> points = timeshare->timeshare.value("rb2405");
        // One point a minute, 345 in all; the night session from 21:00 to 23:00 gives the 120 and
        // comes first, so the first time is 2100.
        ASSERT_EQ(points.size(), 120 + 75 + 60 + 90) << compress;
        EXPECT_EQ(points.first().time, 2100);
        qint32 busiest = 0;
        for (const TimeshareItem &point : points)
            busiest = qMax(busiest, point.volume);
        EXPECT_GT(busiest, 32767) << "minute volumes beyond 16 bits arrive whole";

        const auto bars
            = HttpCommUtil::getMinuteKLineDateComplement(1, "rb2405", 202401050930, 5, 30);
        ASSERT_EQ(bars->result, 0) << compress;
        const InstrumentKLineData data = bars->klinedata.value("rb2405");
        ASSERT_EQ(data.kline.size(), 30) << compress;
        EXPECT_EQ(data.kline.last().startDate, 20240105);
        // The request is anchored at 09:30, and the last of the 30 five-minute bars starts at
        // 09:25, so the bar that would start at the anchor is not included.
        EXPECT_EQ(data.kline.last().startTime, 925);
        EXPECT_GT(data.kline.last().volume, 0);
        EXPECT_EQ(data.partialkline.startIndex, -1) << "an anchored request has no partial bar";

        const auto quote = HttpCommUtil::fetchQuote(1, {"rb2405", "nosuch1", "rb2405"});
        ASSERT_EQ(quote->result, 0) << compress;
        // Three codes give two quotes, since the repeated one is dropped. The unknown code keeps
        // its place with an empty instrumentID, so callers must check for that.
        ASSERT_EQ(quote->quoteList().size(), 2);
        EXPECT_EQ(quote->quoteList().at(0).second.instrumentID, "rb2405");
        EXPECT_GT(quote->quoteList().at(0).second.lastPrice, 0);
        EXPECT_TRUE(quote->quoteList().at(1).second.instrumentID.isEmpty());
    }
}

TEST_F(HttpCommUtilSimulatorTest, FailuresAndTheAccountReport)
{
    ASSERT_TRUE(simulator.control({{"status", 500}}));
    const auto failed = HttpCommUtil::getProductList(1);
    EXPECT_EQ(failed->httpStatus, 500);
    EXPECT_EQ(failed->result, -1);
    EXPECT_EQ(failed->message, "服务器错误");
    ASSERT_TRUE(simulator.control({{"status", 0}, {"emptyBody", true}}));
    const auto empty = HttpCommUtil::requestMarketToken("mirok_te_lu_sa_bo_273");
    EXPECT_EQ(empty->result, -1);
    EXPECT_TRUE(empty->token.isEmpty());

    QTemporaryDir dir;
    const QString config = dir.filePath("DefaultConfig.ini");
    // The temporary QSettings writes the file when it is destroyed at the end of this statement,
    // before the address is looked up.
    QSettings(config, QSettings::IniFormat)
        .setValue("Service/AccountReportUrl",
                  QString("http://127.0.0.1:%1").arg(simulator.reportPort()));
    HttpCommUtil::setAccountReportConfigFile(config);
    // The account is percent-encoded: + becomes %2B, the space %20 and # %23. A bare # would cut
    // the path off as a fragment.
    EXPECT_EQ(HttpCommUtil::getAccountReportUrl("a+b c#d"),
              QString("http://127.0.0.1:%1/report/a%2Bb%20c%23d").arg(simulator.reportPort()));
    EXPECT_EQ(HttpCommUtil::getAccountReportUrl("8800999"), "");
}

// A damaged answer from the server fails the request with its reason, the
// instrument list and the exchange list alike (the one takes an empty
// payload for a failure, the other for a success), and so does the token.
TEST_F(HttpCommUtilSimulatorTest, DamagedAnswersFailWithTheirReason)
{
    const struct
    {
        const char *damage;
        HttpCommUtil::GzipResult result;
    } cases[] = {
        {"bomb", HttpCommUtil::GzipTooLarge},
        {"cut", HttpCommUtil::GzipTruncated},
        {"crc", HttpCommUtil::GzipCheckFailed},
        {"garbage", HttpCommUtil::GzipCorrupt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damage);
        ASSERT_TRUE(simulator.control({{"damage", c.damage}}));
        const auto instruments = HttpCommUtil::getInstrumentList(1, 0);
        EXPECT_EQ(instruments->result, -1);
        // The expected text is built from the same refusal function and the message's own size
        // limit, so a changed limit needs no change here.
        EXPECT_EQ(instruments->message, HttpCommUtil::gzipRefusalText(c.result, instruments->maxPayloadBytes()));
        EXPECT_TRUE(instruments->instrumentList.isEmpty());
        const auto exchanges = HttpCommUtil::getOuterExchangeList(1);
        EXPECT_EQ(exchanges->result, -1);
        EXPECT_EQ(exchanges->message, HttpCommUtil::gzipRefusalText(c.result, exchanges->maxPayloadBytes()));
        const auto token = HttpCommUtil::requestMarketToken("mirok_te_lu_sa_bo_273");
        EXPECT_EQ(token->result, -1);
        // The token has its own limit, maxTokenBytes, and puts a prefix before the reason, unlike
        // the two lists.
        EXPECT_EQ(token->message, QStringLiteral("服务器端响应的解码失败：")
                                      + HttpCommUtil::gzipRefusalText(c.result, HttpCommUtil::maxTokenBytes));
        EXPECT_TRUE(token->token.isEmpty());
    }
    // An empty damage ends the last setting; the same senders then succeed, so the failures above
    // came from the damage alone.
    ASSERT_TRUE(simulator.control({{"damage", ""}}));
    EXPECT_EQ(HttpCommUtil::getOuterExchangeList(1)->exchangeList.size(), 3);
    EXPECT_EQ(HttpCommUtil::requestMarketToken("mirok_te_lu_sa_bo_273")->result, 0);
}

} // namespace
