#pragma once

#include "util/JsonReader.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class MarketMessageBase;
class MarketGetLoginTokenMessage;
class MarketGetInstrumentMessage;
class MarketGetOuterInstrumentMessage;
class MarketGetProductMessage;
class MarketGetOuterProductMessage;
class MarketGetOptionProductMessage;
class MarketGetExchangeMessage;
class MarketGetOuterExchangeMessage;
class MarketGetMainInstrumentMessage;
class MarketGetOuterMainInstrumentMessage;
class MarketGetNightInstrumentMessage;
class MarketGetContinuousMainInstrumentMessage;
class MarketRegistMessage;
class MarketOuterRegistMessage;
class MarketFetchQuoteMessage;
class MarketFetchOuterQuoteMessage;
class MarketFetchBackupQuoteMessage;
class MarketFetchOuterBackupQuoteMessage;
class MarketGetMinuteKLineDateMessage;
class MarketGetOuterMinuteKLineDateMessage;
class MarketGetTimeshareMessage;
class MarketGetOuterTimeshareMessage;
class MarketGetDayKLineMessage;
class MarketGetOuterDayKLineMessage;
class MarketGetWeekKLineMessage;
class MarketGetOuterWeekKLineMessage;
class MarketGetSegmentMessage;
class MarketGetOuterSegmentMessage;

// Static operations around the market-data HTTP API: one sender per request,
// domestic (currentInnerMarketServer, its Url as the path prefix) and overseas
// (currentOuterMarketServer, no prefix).
//
// Every sender is synchronous: it posts compact JSON through an HTTP client
// of its own and waits for at most requestTimeoutMs(), running none of the
// calling thread's events meanwhile (HttpClient), so it is called from pool
// tasks and the engines' threads, never from the GUI thread. Calls on
// different threads share only the HTTP thread's connections. The returned
// message belongs to the caller; every failure is in its `result` (-1 for a
// transport failure) and `message` ("服务器应答超时" for no answer in time,
// "服务器错误" for an error status). The senders log only what they refuse in an answer that came
// whole; an exchange that did not is logged by the client (HttpClient) with
// its reason.
class HttpCommUtil
{
public:
    // gzip (RFC 1952) of the whole input; empty input gives empty output.
    static QByteArray gzipCompress(const QByteArray &data);

    // How gzipUncompress ended.
    enum GzipResult {
        // The first gzip member inflated whole, its CRC-32 and length
        // checked; the output may be empty (empty input, or a member of zero
        // bytes: the server's way of sending an empty payload).
        GzipDecoded,
        // The member inflates beyond the cap; inflation stopped there.
        GzipTooLarge,
        // The input ends before the member does.
        GzipTruncated,
        // The member's trailer disagrees with what it inflated to (CRC-32 or
        // length).
        GzipCheckFailed,
        // Not a gzip stream (a zlib-wrapped or raw one included), or its
        // header or deflate data is damaged.
        GzipCorrupt,
        // The first member holds nothing but more data follows it: what the
        // data says is anything but the empty payload it would read as.
        GzipEmptyBeforeMore,
        // The text around the stream is not base64 (gzipUncompressBase64).
        GzipNotBase64,
    };
    // Inflates the first gzip member of `data` (anything after a member that
    // holds something is ignored) into `output`, which is empty unless the
    // result is GzipDecoded. Memory follows what the data really inflates
    // to, never past maxSize + 1 bytes: a payload that claims or compresses
    // to more costs no more than its cap. Logs nothing; callers name what
    // they refused.
    static GzipResult gzipUncompress(const QByteArray &data, qint64 maxSize, QByteArray &output);
    // The same for the form in which the servers send compressed data (the
    // payloads' "data", the login token): standard base64 text of a gzip
    // stream, padded or not, perhaps broken into lines as MIME writes it. Any
    // other character, a misplaced "=" or a lone last character is refused,
    // never skipped: text such as "!!!!" or an error text in place of the
    // data would otherwise read as an empty payload.
    static GzipResult gzipUncompressBase64(const QByteArray &text, qint64 maxSize, QByteArray &output);
    // The reason of a refusal, for logs and answers: "服务器返回的..." texts.
    static QString gzipRefusalText(GzipResult result, qint64 maxSize);

    static constexpr int compressBufferSize = 65536;
    static constexpr qint64 firstInflateBytes = 65536;
    static constexpr qint64 inflateStepBytes = 16LL * 1024 * 1024;
    // A login token is a short text; anything beyond this is no token.
    static constexpr qint64 maxTokenBytes = 4096;

    // "http://IP:HttpPort" + Url of the domestic server; endpoint paths follow
    // the Url directly.
    static QString innerMarketBaseUrl();
    // "http://IP:HttpPort/" of the overseas server.
    static QString outerMarketBaseUrl();

    // Caps on answer bodies, enforced while they arrive. The market lists
    // (all instruments with their trading segments) are the largest answers
    // by far; a report address is a line of JSON.
    static constexpr qint64 maxMarketAnswerBytes = 32LL * 1024 * 1024;
    static constexpr qint64 maxAccountReportAnswerBytes = 64 * 1024;
    // A plain answer carries its payload in the body, so the body may hold
    // what the payload may, and the header's few members.
    static JsonReader::Budget plainAnswerBudget(const MarketMessageBase &message);

    // Time limit of every sender and of the account-report query; 40 s unless
    // a test shortens it. Safe to call from any thread.
    static void setRequestTimeoutMs(int timeoutMs);
    static int requestTimeoutMs();

    // The login token that opens a market-data connection. The body is
    // {"s": base64 of the gzip of {"random", "segment", "datetime"}}; the
    // answer's "token" is base64 of gzip text. The token never goes to a log
    // line in full (MarketGetLoginTokenMessage::maskedToken).
    static std::unique_ptr<MarketGetLoginTokenMessage> requestMarketToken(const QString &segment);
    static std::unique_ptr<MarketGetLoginTokenMessage> requestOuterMarketToken(
        const QString &segment);

    static std::unique_ptr<MarketGetInstrumentMessage> getInstrumentList(int session,
                                                                         int instrumentType);
    // Always asks for instrument type 0.
    static std::unique_ptr<MarketGetOuterInstrumentMessage> getOuterInstrumentList(int session);
    static std::unique_ptr<MarketGetProductMessage> getProductList(int session);
    static std::unique_ptr<MarketGetOuterProductMessage> getOuterProductList(int session);
    static std::unique_ptr<MarketGetOptionProductMessage> getOptionProductList(int session);
    static std::unique_ptr<MarketGetExchangeMessage> getExchangeList(int session);
    static std::unique_ptr<MarketGetOuterExchangeMessage> getOuterExchangeList(int session);
    static std::unique_ptr<MarketGetMainInstrumentMessage> getMainInstrumentList(int session);
    static std::unique_ptr<MarketGetOuterMainInstrumentMessage> getOuterMainInstrumentList(
        int session);
    static std::unique_ptr<MarketGetNightInstrumentMessage> getNightInstrumentList(int session);
    static std::unique_ptr<MarketGetContinuousMainInstrumentMessage>
    getContinuousMainInstrumentList(int session);

    static std::unique_ptr<MarketRegistMessage> registQuote(int session, int pushType,
                                                            bool needSnapshot,
                                                            const QStringList &instrumentList);
    static std::unique_ptr<MarketRegistMessage> registQuote(int session, int pushType1,
                                                            bool needSnapshot1,
                                                            const QStringList &instrumentList1,
                                                            int pushType2, bool needSnapshot2,
                                                            const QStringList &instrumentList2);
    static std::unique_ptr<MarketOuterRegistMessage> registOuterQuote(
        int session, int pushType, bool needSnapshot, const QStringList &instrumentList);
    static std::unique_ptr<MarketOuterRegistMessage> registOuterQuote(
        int session, int pushType1, bool needSnapshot1, const QStringList &instrumentList1,
        int pushType2, bool needSnapshot2, const QStringList &instrumentList2);

    // Snapshots ask for each id once, in the order of first appearance. A
    // caller whose snapshot failed asks the backup endpoint next.
    static std::unique_ptr<MarketFetchQuoteMessage> fetchQuote(int session,
                                                               const QStringList &instrumentIDs);
    static std::unique_ptr<MarketFetchOuterQuoteMessage> fetchOuterQuote(
        int session, const QStringList &instrumentIDs);
    static std::unique_ptr<MarketFetchBackupQuoteMessage> fetchBackupQuote(
        int session, const QStringList &instrumentIDs);
    static std::unique_ptr<MarketFetchOuterBackupQuoteMessage> fetchOuterBackupQuote(
        int session, const QStringList &instrumentIDs);

    // datetime: the minute yyyyMMddHHmm before which the bars lie.
    static std::unique_ptr<MarketGetMinuteKLineDateMessage> getMinuteKLineDateComplement(
        int session, const QString &instrumentID, qint64 datetime, int minuteUnit, int count);
    static std::unique_ptr<MarketGetOuterMinuteKLineDateMessage> getOuterMinuteKLineDateComplement(
        int session, const QString &instrumentID, qint64 datetime, int minuteUnit, int count);
    static std::unique_ptr<MarketGetTimeshareMessage> getTimeshare(int session,
                                                                   const QString &instrumentID);
    static std::unique_ptr<MarketGetOuterTimeshareMessage> getOuterTimeshare(
        int session, const QString &instrumentID);
    // timestamp: milliseconds since the epoch before which the bars lie.
    static std::unique_ptr<MarketGetDayKLineMessage> getDayKLine(int session,
                                                                 const QString &instrumentID,
                                                                 qint64 timestamp, int count);
    static std::unique_ptr<MarketGetOuterDayKLineMessage> getOuterDayKLine(
        int session, const QString &instrumentID, qint64 timestamp, int count);
    static std::unique_ptr<MarketGetWeekKLineMessage> getWeekKLine(int session,
                                                                   const QString &instrumentID,
                                                                   qint64 timestamp, int count);
    static std::unique_ptr<MarketGetOuterWeekKLineMessage> getOuterWeekKLine(
        int session, const QString &instrumentID, qint64 timestamp, int count);
    // tradingDay 0 or less asks for no particular day.
    static std::unique_ptr<MarketGetSegmentMessage> getTradingDaySegmentMinute(
        int session, const QStringList &instrumentIDs, int tradingDay);
    static std::unique_ptr<MarketGetOuterSegmentMessage> getOuterTradingDaySegmentMinute(
        int session, const QStringList &instrumentIDs, int tradingDay);

    // The address of the account's analysis report, or empty when there is
    // none or the query failed. Only http and https addresses are returned.
    // Blocking: the account panel runs it on a pool task.
    static QString getAccountReportUrl(const QString &account);
    // Where getAccountReportUrl reads "Service/AccountReportUrl" (default:
    // DefaultConfig.ini in the application directory).
    static void setAccountReportConfigFile(const QString &configFile);

    // Returns after `milliseconds` of elapsed (monotonic) time, delivering the
    // calling thread's events meanwhile without polling (EventWait).
    static void waitWithEvents(int milliseconds);
    // "yyyyMMdd" read part by part; a missing or non-numeric part gives an
    // invalid date.
    static QDate parseCompactDate(const QString &text);

private:
    struct Reply
    {
        // 0 when no HTTP reply came, 500 after the time limit.
        int status = 0;
        // The body passed the cap and was abandoned (status 0, no body).
        bool bodyTooLarge = false;
        // No answer within the time limit (status 500, no body).
        bool timedOut = false;
        QByteArray body;
    };

    // Whether a request may reach the server twice. A read (a list, a
    // snapshot, bars) asks and changes nothing, whatever its method: it takes
    // a kept connection, and when the server closed that before answering
    // (the usual end of an idle connection) it is sent once more, on a new
    // connection. A login token or a quote registration does something each
    // time it arrives: it is sent once, on a new connection of its own, and
    // a connection lost under it is a failure.
    enum Sending { SentOnce, Repeatable };
    // One request on a client of its own; POSTs carry the JSON content type.
    static Reply send(const QString &method, const QUrl &url, qint64 maxBodyBytes, Sending sending,
                      const QByteArray &body = QByteArray());
    // The reply handling every sender shares: the status, then a non-empty
    // body holding a JSON object. Failures set result -1 and the message text.
    static bool readReply(MarketMessageBase &message, const Reply &reply, QJsonObject &answer);
    // gzipUncompress with zlib, in steps that start at firstInflateBytes and
    // double (at most inflateStepBytes a step), never past the cap and one
    // byte: it names every way a stream fails. Discarding, it writes over
    // what `output` holds again and again, and leaves it as it is.
    enum Output { KeepOutput, DiscardOutput };
    static GzipResult inflateStepwise(const QByteArray &data, qint64 maxSize, QByteArray &output, Output keep);
    // Posts the message's compact JSON and fills it from the reply.
    static void exchange(MarketMessageBase &message, const QString &url, Sending sending);
    template <typename Message>
    static std::unique_ptr<Message> postRead(std::unique_ptr<Message> message, const QString &url)
    {
        exchange(*message, url, Repeatable);
        return message;
    }
    template <typename Message>
    static std::unique_ptr<Message> postOnce(std::unique_ptr<Message> message, const QString &url)
    {
        exchange(*message, url, SentOnce);
        return message;
    }
    static std::unique_ptr<MarketGetLoginTokenMessage> requestToken(const QString &baseUrl,
                                                                    const QString &segment);
};
