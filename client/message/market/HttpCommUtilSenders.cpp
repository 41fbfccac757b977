// The market-data request senders of HttpCommUtil: one message class and
// one endpoint each, all through the same exchange.
#include "message/market/HttpCommUtil.h"

#include "message/market/MarketFetchBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterQuoteMessage.h"
#include "message/market/MarketFetchQuoteMessage.h"
#include "message/market/MarketGetContinuousMainInstrumentMessage.h"
#include "message/market/MarketGetDayKLineMessage.h"
#include "message/market/MarketGetExchangeMessage.h"
#include "message/market/MarketGetInstrumentMessage.h"
#include "message/market/MarketGetMainInstrumentMessage.h"
#include "message/market/MarketGetMinuteKLineDateMessage.h"
#include "message/market/MarketGetNightInstrumentMessage.h"
#include "message/market/MarketGetOptionProductMessage.h"
#include "message/market/MarketGetOuterDayKLineMessage.h"
#include "message/market/MarketGetOuterExchangeMessage.h"
#include "message/market/MarketGetOuterInstrumentMessage.h"
#include "message/market/MarketGetOuterMainInstrumentMessage.h"
#include "message/market/MarketGetOuterMinuteKLineDateMessage.h"
#include "message/market/MarketGetOuterProductMessage.h"
#include "message/market/MarketGetOuterSegmentMessage.h"
#include "message/market/MarketGetOuterTimeshareMessage.h"
#include "message/market/MarketGetOuterWeekKLineMessage.h"
#include "message/market/MarketGetProductMessage.h"
#include "message/market/MarketGetSegmentMessage.h"
#include "message/market/MarketGetTimeshareMessage.h"
#include "message/market/MarketGetWeekKLineMessage.h"
#include "message/market/MarketOuterRegistMessage.h"
#include "message/market/MarketRegistMessage.h"

namespace {

QString inner(const char *path)
{
    // The base is asked for again for each request and not kept here, so an address follows
    // whichever server that call reports at the time.
    return HttpCommUtil::innerMarketBaseUrl() + QLatin1String(path);
}

QString outer(const char *path)
{
    return HttpCommUtil::outerMarketBaseUrl() + QLatin1String(path);
}

} // namespace

// The pattern of the read senders: build the message from the arguments, then let postRead post it
// and fill the same object from the reply. The pointer that comes back is never null, even after a
// failure, so callers judge by `result` and not by the pointer.
std::unique_ptr<MarketGetInstrumentMessage> HttpCommUtil::getInstrumentList(int session,
                                                                            int instrumentType)
{
    // postRead deduces its message type from this argument, so the compiler checks the class
    // against the return type. Nothing checks the class against the address: a domestic class with
    // outer() would compile and go to the wrong server.
    return postRead(std::make_unique<MarketGetInstrumentMessage>(session, instrumentType),
                    inner("instrument/list"));
}

std::unique_ptr<MarketGetOuterInstrumentMessage> HttpCommUtil::getOuterInstrumentList(int session)
{
    // The fixed 0 fills the place that instrumentType has in the domestic sender, so callers
    // cannot choose a type here.
    return postRead(std::make_unique<MarketGetOuterInstrumentMessage>(session, 0),
                    outer("instrument/list"));
}

std::unique_ptr<MarketGetProductMessage> HttpCommUtil::getProductList(int session)
{
    return postRead(std::make_unique<MarketGetProductMessage>(session), inner("product/list"));
}

std::unique_ptr<MarketGetOuterProductMessage> HttpCommUtil::getOuterProductList(int session)
{
    return postRead(std::make_unique<MarketGetOuterProductMessage>(session), outer("product/list"));
}

std::unique_ptr<MarketGetOptionProductMessage> HttpCommUtil::getOptionProductList(int session)
{
    // Only the domestic server is asked for option products; there is no overseas counterpart to
    // this sender.
    return postRead(std::make_unique<MarketGetOptionProductMessage>(session),
                    inner("optionproduct/list"));
}

std::unique_ptr<MarketGetExchangeMessage> HttpCommUtil::getExchangeList(int session)
{
    return postRead(std::make_unique<MarketGetExchangeMessage>(session), inner("exchange/list"));
}

std::unique_ptr<MarketGetOuterExchangeMessage> HttpCommUtil::getOuterExchangeList(int session)
{
    return postRead(std::make_unique<MarketGetOuterExchangeMessage>(session), outer("exchange/list"));
}

std::unique_ptr<MarketGetMainInstrumentMessage> HttpCommUtil::getMainInstrumentList(int session)
{
    // The endpoint path is the same as that of the overseas sender; only the base address and the
    // message class tell the two apart.
    return postRead(std::make_unique<MarketGetMainInstrumentMessage>(session),
                    inner("maininstrument/list"));
}

std::unique_ptr<MarketGetOuterMainInstrumentMessage> HttpCommUtil::getOuterMainInstrumentList(
    int session)
{
    return postRead(std::make_unique<MarketGetOuterMainInstrumentMessage>(session),
                    outer("maininstrument/list"));
}

std::unique_ptr<MarketGetNightInstrumentMessage> HttpCommUtil::getNightInstrumentList(int session)
{
    // Domestic only, like the continuous main-instrument list below.
    return postRead(std::make_unique<MarketGetNightInstrumentMessage>(session),
                    inner("nightinstrument/list"));
}

std::unique_ptr<MarketGetContinuousMainInstrumentMessage>
HttpCommUtil::getContinuousMainInstrumentList(int session)
{
    return postRead(std::make_unique<MarketGetContinuousMainInstrumentMessage>(session),
                    inner("continuousmaininstrument/list"));
}

// Goes through postOnce because a registration acts each time it arrives, so a lost connection is
// not answered by sending again. A failed `result` does not prove that the server never got it:
// after a timeout the registration may still have taken effect.
std::unique_ptr<MarketRegistMessage> HttpCommUtil::registQuote(int session, int pushType,
                                                               bool needSnapshot,
                                                               const QStringList &instrumentList)
{
    return postOnce(
        std::make_unique<MarketRegistMessage>(session, pushType, needSnapshot, instrumentList),
        inner("quote/regist"));
}

// Both groups travel in one message and one POST, so a single `result` covers them together and
// the caller cannot tell from it that just one group failed. Two calls of the shorter overload
// would instead open two connections and give two results.
std::unique_ptr<MarketRegistMessage> HttpCommUtil::registQuote(int session, int pushType1,
                                                               bool needSnapshot1,
                                                               const QStringList &instrumentList1,
                                                               int pushType2, bool needSnapshot2,
                                                               const QStringList &instrumentList2)
{
    // The order of arguments matters: int and bool convert to each other silently, so a swapped
    // push type and snapshot flag would still compile. Each group keeps the order type, flag,
    // list.
    return postOnce(std::make_unique<MarketRegistMessage>(session, pushType1, needSnapshot1,
                                                          instrumentList1, pushType2, needSnapshot2,
                                                          instrumentList2),
                    inner("quote/regist"));
}

std::unique_ptr<MarketOuterRegistMessage> HttpCommUtil::registOuterQuote(
    int session, int pushType, bool needSnapshot, const QStringList &instrumentList)
{
    // Has to stay with postOnce, as in the domestic sender; postRead could deliver the same
    // registration twice.
    return postOnce(
        std::make_unique<MarketOuterRegistMessage>(session, pushType, needSnapshot, instrumentList),
        outer("quote/regist"));
}

std::unique_ptr<MarketOuterRegistMessage> HttpCommUtil::registOuterQuote(
    int session, int pushType1, bool needSnapshot1, const QStringList &instrumentList1,
    int pushType2, bool needSnapshot2, const QStringList &instrumentList2)
{
    // The first group's three values come before the second's, matching the domestic two-group
    // message.
    return postOnce(std::make_unique<MarketOuterRegistMessage>(session, pushType1, needSnapshot1,
                                                               instrumentList1, pushType2,
                                                               needSnapshot2, instrumentList2),
                    outer("quote/regist"));
}

// Makes one attempt at the main snapshot endpoint and does not turn to the backup itself. Each
// request has its own time limit, so a caller that tries this and then fetchBackupQuote can block
// for up to 80 s at the default of 40 s.
std::unique_ptr<MarketFetchQuoteMessage> HttpCommUtil::fetchQuote(int session,
                                                                  const QStringList &instrumentIDs)
{
    return postRead(std::make_unique<MarketFetchQuoteMessage>(session, instrumentIDs),
                    inner("instrument/snapshot"));
}

std::unique_ptr<MarketFetchOuterQuoteMessage> HttpCommUtil::fetchOuterQuote(
    int session, const QStringList &instrumentIDs)
{
    return postRead(std::make_unique<MarketFetchOuterQuoteMessage>(session, instrumentIDs),
                    outer("instrument/snapshot"));
}

// Returns a different message type from fetchQuote, so a caller falling back has to read the
// quotes from a second kind of object.
std::unique_ptr<MarketFetchBackupQuoteMessage> HttpCommUtil::fetchBackupQuote(
    int session, const QStringList &instrumentIDs)
{
    return postRead(std::make_unique<MarketFetchBackupQuoteMessage>(session, instrumentIDs),
                    inner("instrument/backupsnapshot"));
}

std::unique_ptr<MarketFetchOuterBackupQuoteMessage> HttpCommUtil::fetchOuterBackupQuote(
    int session, const QStringList &instrumentIDs)
{
    // Stays on the overseas server: the backup is another endpoint there, not another host.
    return postRead(std::make_unique<MarketFetchOuterBackupQuoteMessage>(session, instrumentIDs),
                    outer("instrument/backupsnapshot"));
}

// datetime needs 64 bits: a minute such as 202401150930 is far above the int maximum of
// 2147483647. Narrowing it on the way here would ask for a different time.
std::unique_ptr<MarketGetMinuteKLineDateMessage> HttpCommUtil::getMinuteKLineDateComplement(
    int session, const QString &instrumentID, qint64 datetime, int minuteUnit, int count)
{
    return postRead(std::make_unique<MarketGetMinuteKLineDateMessage>(session, instrumentID, datetime,
                                                                      minuteUnit, count),
                    inner("instrument/minuteklinedatecomplement"));
}

std::unique_ptr<MarketGetOuterMinuteKLineDateMessage>
HttpCommUtil::getOuterMinuteKLineDateComplement(int session, const QString &instrumentID,
                                                qint64 datetime, int minuteUnit, int count)
{
    // datetime, minuteUnit and count are all integers, so the compiler would not notice minuteUnit
    // and count changing places.
    return postRead(std::make_unique<MarketGetOuterMinuteKLineDateMessage>(session, instrumentID,
                                                                           datetime, minuteUnit, count),
                    outer("instrument/minuteklinedatecomplement"));
}

std::unique_ptr<MarketGetTimeshareMessage> HttpCommUtil::getTimeshare(int session,
                                                                      const QString &instrumentID)
{
    // The request names just the session and the instrument; no day or count can be chosen.
    return postRead(std::make_unique<MarketGetTimeshareMessage>(session, instrumentID),
                    inner("instrument/timeshare"));
}

std::unique_ptr<MarketGetOuterTimeshareMessage> HttpCommUtil::getOuterTimeshare(
    int session, const QString &instrumentID)
{
    return postRead(std::make_unique<MarketGetOuterTimeshareMessage>(session, instrumentID),
                    outer("instrument/timeshare"));
}

// timestamp has the same type as the minute senders' datetime but another meaning, and mixing them
// up compiles. The minute 202401150930 read as milliseconds since the epoch falls in 1976, so the
// bars asked for would lie before that year.
std::unique_ptr<MarketGetDayKLineMessage> HttpCommUtil::getDayKLine(int session,
                                                                    const QString &instrumentID,
                                                                    qint64 timestamp, int count)
{
    return postRead(std::make_unique<MarketGetDayKLineMessage>(session, instrumentID, timestamp, count),
                    inner("instrument/daykline"));
}

std::unique_ptr<MarketGetOuterDayKLineMessage> HttpCommUtil::getOuterDayKLine(
    int session, const QString &instrumentID, qint64 timestamp, int count)
{
    return postRead(
        std::make_unique<MarketGetOuterDayKLineMessage>(session, instrumentID, timestamp, count),
        outer("instrument/daykline"));
}

// Takes the same millisecond timestamp as getDayKLine; count is in weekly bars here, so an equal
// count reaches about five times or more further back.
std::unique_ptr<MarketGetWeekKLineMessage> HttpCommUtil::getWeekKLine(int session,
                                                                      const QString &instrumentID,
                                                                      qint64 timestamp, int count)
{
    return postRead(
        std::make_unique<MarketGetWeekKLineMessage>(session, instrumentID, timestamp, count),
        inner("instrument/weekkline"));
}

std::unique_ptr<MarketGetOuterWeekKLineMessage> HttpCommUtil::getOuterWeekKLine(
    int session, const QString &instrumentID, qint64 timestamp, int count)
{
    return postRead(
        std::make_unique<MarketGetOuterWeekKLineMessage>(session, instrumentID, timestamp, count),
        outer("instrument/weekkline"));
}

// One request covers the whole list of instruments, with one tradingDay for all of them. The day
// is handed to the message unchanged, zero and negative values included.
std::unique_ptr<MarketGetSegmentMessage> HttpCommUtil::getTradingDaySegmentMinute(
    int session, const QStringList &instrumentIDs, int tradingDay)
{
    // Unlike the other instrument queries, this path has no "instrument/" in front.
    return postRead(std::make_unique<MarketGetSegmentMessage>(session, instrumentIDs, tradingDay),
                    inner("tradingdaysegment_minute"));
}

std::unique_ptr<MarketGetOuterSegmentMessage> HttpCommUtil::getOuterTradingDaySegmentMinute(
    int session, const QStringList &instrumentIDs, int tradingDay)
{
    return postRead(std::make_unique<MarketGetOuterSegmentMessage>(session, instrumentIDs, tradingDay),
                    outer("tradingdaysegment_minute"));
}
