/*
 * Checks the limits that market messages put on the data they decode, and the failure a caller
 * sees when one is crossed. Factories build a fresh message for each check, and helpers build
 * payloads just inside or just outside a limit, which go in through fromJson. The limits act in
 * stages: bytes while inflating, then the budget of items, containers and keys before parsing,
 * then the number of list elements before records are built. A refused answer has to return false,
 * set result to -1 and carry the reason in message. Where a LogCapture is used, it has to see the
 * refusal exactly once.
 */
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
#include "message/market/MarketPushDealDetailMessage.h"
#include "message/market/MarketPushInstrumentQuoteMessage.h"
#include "message/market/MarketPushInstrumentStatusMessage.h"
#include "message/market/MarketPushKlineMessage.h"
#include "message/market/MarketPushOuterInstrumentQuoteMessage.h"
#include "message/market/MarketPushOuterKlineMessage.h"
#include "message/market/MarketPushOuterProductTradeStatusMessage.h"
#include "message/market/MarketPushProductTradeStatusMessage.h"

#include "PushFrame.h"
#include "RequestAnswer.h"
#include "support/GzipSamples.h"
#include "support/LogCapture.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A payload of the message's shape that inflates to about `size` bytes: the
// padding sits in a member (element) nobody reads.
QByteArray paddedPayload(bool array, qint64 size)
{
    // The text around the padding adds 40 bytes for the array and 52 for the object, so the result
    // is that much larger than size.
    const QByteArray padding(int(size), 'k');
    if (array)
        return R"([{"productCd":"rb","tradeStatus":20},")" + padding + R"("])";
    return R"({"instrumentID":"rb2510","klines":{"1":[]},"pad":")" + padding + R"("})";
}

// A JSON object of exactly `size` bytes, with one instrument for the
// instrument lists, which take no list without one.
QByteArray objectOfSize(qint64 size)
{
    // Head and tail take 55 bytes, and size must be at least that for the result to have the
    // length asked for. A size of 64, for example, leaves 9 bytes of padding.
    const QByteArray head = R"({"instrumentList":[{"instrumentID":"rb2405"}],"pad":")";
    const QByteArray tail = R"("})";
    return head + QByteArray(int(size - head.size() - tail.size()), 'k') + tail;
}

QJsonObject compressedAnswer(const QByteArray &stream)
{
    // The envelope itself reports success with result 0, so a -1 found later was set while reading
    // the data, not copied from the answer.
    QJsonObject answer{{"opCode", 1}, {"result", 0}, {"message", "ok"}, {"c", 1}};
    answer.insert("data", QString::fromLatin1(stream.toBase64()));
    return answer;
}

// Holds a factory and not a message, because reading an answer changes the message and each check
// needs one that has read nothing.
struct Kind
{
    const char *name;
    std::function<std::unique_ptr<MarketMessageBase>()> make;
    // Tells paddedPayload which outer shape to build. The two trade status pushes set it; the
    // answer kinds leave it false.
    bool arrayPayload = false;
};

template <class Message, class... Args>
std::function<std::unique_ptr<MarketMessageBase>()> maker(Args... args)
{
    // The arguments are copied into the returned function, so it can be called repeatedly and can
    // outlive the temporaries it was made from, as the static list below requires.
    return [=] { return std::make_unique<Message>(args...); };
}

// Every request-and-answer class, as its sender builds it for the largest
// request the client makes of it.
const QList<Kind> &answerKinds()
{
    // Both the cap test and the garbage text test loop over this list, so a new answer class is
    // covered by them once it has an entry here.
    static const QList<Kind> kinds = {
        {"instrument list", maker<MarketGetInstrumentMessage>(1, 0)},
        {"overseas instrument list", maker<MarketGetOuterInstrumentMessage>(1, 0)},
        {"night list", maker<MarketGetNightInstrumentMessage>(1)},
        {"main list", maker<MarketGetMainInstrumentMessage>(1)},
        {"overseas main list", maker<MarketGetOuterMainInstrumentMessage>(1)},
        {"continuous-main list", maker<MarketGetContinuousMainInstrumentMessage>(1)},
        {"product list", maker<MarketGetProductMessage>(1)},
        {"overseas product list", maker<MarketGetOuterProductMessage>(1)},
        {"option product list", maker<MarketGetOptionProductMessage>(1)},
        {"exchange list", maker<MarketGetExchangeMessage>(1)},
        {"overseas exchange list", maker<MarketGetOuterExchangeMessage>(1)},
        {"snapshot", maker<MarketFetchQuoteMessage>(1, QStringList{"rb2405"})},
        {"backup snapshot", maker<MarketFetchBackupQuoteMessage>(1, QStringList{"rb2405", "au2406"})},
        {"overseas snapshot", maker<MarketFetchOuterQuoteMessage>(1, QStringList{"GC2512.CME"})},
        {"overseas backup snapshot", maker<MarketFetchOuterBackupQuoteMessage>(1, QStringList{"GC2512.CME"})},
        {"day K-line", maker<MarketGetDayKLineMessage>(1, QString("rb2405"), qint64(0), 200)},
        {"overseas day K-line", maker<MarketGetOuterDayKLineMessage>(1, QString("GC2512.CME"), qint64(0), 200)},
        {"week K-line", maker<MarketGetWeekKLineMessage>(1, QString("rb2405"), qint64(0), 200)},
        {"overseas week K-line", maker<MarketGetOuterWeekKLineMessage>(1, QString("GC2512.CME"), qint64(0), 200)},
        {"minute K-line",
         maker<MarketGetMinuteKLineDateMessage>(1, QString("rb2405"), qint64(202401051500), 1, 200)},
        {"overseas minute K-line",
         maker<MarketGetOuterMinuteKLineDateMessage>(1, QString("GC2512.CME"), qint64(202401051500), 1, 200)},
        {"time-share", maker<MarketGetTimeshareMessage>(1, QString("rb2405"))},
        {"overseas time-share", maker<MarketGetOuterTimeshareMessage>(1, QString("GC2512.CME"))},
        {"segments", maker<MarketGetSegmentMessage>(1, QStringList{"rb2405"}, 20240105)},
        {"overseas segments", maker<MarketGetOuterSegmentMessage>(1, QStringList{"GC2512.CME"}, 20240105)},
    };
    return kinds;
}

} // namespace

// Each answer kind takes a payload of its cap and refuses one byte more,
// while inflating, as a failure its caller sees, logged once.
TEST(MarketPayloadCapTest, EachAnswerKindRefusesOneByteBeyondItsCap)
{
    // Kinds that share a cap share one accepted payload: the first of them reads it and the others
    // go straight to the refusal. The payload therefore has to suit whichever kind comes first.
    QSet<qint64> capsTaken;
    for (const Kind &kind : answerKinds()) {
        SCOPED_TRACE(kind.name);
        const qint64 cap = kind.make()->maxPayloadBytes();
        // A floor against a cap that is missing or far too small. It also keeps the cap well above
        // the 55 bytes objectOfSize needs.
        ASSERT_GE(cap, 64 * 1024);

        // A payload of the cap's size costs its time once per cap.
        if (!capsTaken.contains(cap)) {
            capsTaken.insert(cap);
            const auto within = kind.make();
            EXPECT_TRUE(within->fromJson(compressedAnswer(HttpCommUtil::gzipCompress(objectOfSize(cap)))));
            EXPECT_EQ(within->result, 0) << within->message.toStdString();
        }

        // Starts after the accepted payload has been read, so the count below belongs to the
        // refusal alone.
        LogCapture log;
        const auto beyond = kind.make();
        // Zero bytes are not JSON, yet the expected reason is the size and not a parse error: the
        // cap has to stop the stream before its content is looked at.
        EXPECT_FALSE(beyond->fromJson(compressedAnswer(GzipSamples::zerosMember(cap + 1))));
        EXPECT_EQ(beyond->result, -1);
        EXPECT_EQ(beyond->message, QStringLiteral("服务器返回的数据过大，解压后超过上限%1字节").arg(cap));
        // The class name comes from metaObject(), so it is that of the concrete message even
        // through the base pointer. The searched text leaves out the byte count that follows it.
        EXPECT_EQ(log.countAt(QStringLiteral("%1的压缩数据无法解码，已拒绝：服务器返回的数据过大")
                                  .arg(QLatin1String(beyond->metaObject()->className())),
                              LogCapture::Error),
                  1);
    }
}

// The answer that once cost a minute and 4 GiB: a few hundred kilobytes that
// inflate to just under the old general cap of 256 MiB.
TEST(MarketPayloadCapTest, InstrumentListBombIsRefused)
{
    const QByteArray bomb = GzipSamples::zerosMember(256LL * 1024 * 1024 - 1);
    // Checks the premise of the test: 268435455 bytes packed into fewer than 409600 is a ratio
    // above 655 to 1, so the compressed size gives little hint of what comes out.
    ASSERT_LT(bomb.size(), 400 * 1024);
    MarketGetInstrumentMessage message(1, 0);
    EXPECT_FALSE(message.fromJson(compressedAnswer(bomb)));
    EXPECT_EQ(message.result, -1);
    EXPECT_TRUE(message.message.contains(QStringLiteral("过大"))) << message.message.toStdString();
    // The refusal must leave no records behind, not merely report a failure.
    EXPECT_TRUE(message.instrumentList.isEmpty());
}

// What does not decode fails with its reason, whatever the answer kind
// would make of an empty payload.
TEST(MarketPayloadCapTest, UndecodablePayloadsFailWithTheirReason)
{
    // Holds members for both classes tried below, a trading day for one and an instrument for the
    // other. If a damaged stream were read after all, tradingDay or instrumentList would show it.
    const QByteArray valid = R"({"instrumentList":[{"instrumentID":"rb2405"}],"tradingDay":20240105,"timeshare":[]})";
    const QByteArray packed = HttpCommUtil::gzipCompress(valid);
    // The cases follow the order of decoding. The first five fail as gzip, and the cut trailer
    // counts as incomplete although the data before it is whole, since gzip ends in a checksum and
    // a length. The last three inflate properly and fail as text: unfinished JSON, an array where
    // an object is expected, and a key given twice.
    const struct
    {
        const char *name;
        QByteArray stream;
        QString message;
    } cases[] = {
        {"cut short", packed.left(packed.size() / 2), QStringLiteral("服务器返回的压缩数据不完整")},
        {"cut inside the trailer", GzipSamples::cut(packed, 2), QStringLiteral("服务器返回的压缩数据不完整")},
        {"a wrong CRC", GzipSamples::withBadCrc(packed), QStringLiteral("服务器返回的压缩数据校验失败")},
        {"a wrong length", GzipSamples::withBadLength(packed), QStringLiteral("服务器返回的压缩数据校验失败")},
        {"garbage", QByteArray("\x13\x37 not a gzip stream at all"),
         QStringLiteral("服务器返回的压缩数据已损坏或不是gzip格式")},
        {"not JSON", HttpCommUtil::gzipCompress("{\"instrumentList\":["), QStringLiteral("无法解析服务器返回的数据")},
        {"an array", HttpCommUtil::gzipCompress("[1]"), QStringLiteral("服务器返回的数据格式错误")},
        {"a repeated key", HttpCommUtil::gzipCompress(R"({"a":[1],"a":[2]})"),
         QStringLiteral("服务器返回的数据含有重复的键")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The two messages stand for the two ways of taking an empty payload. If a broken stream
        // were passed on as empty, this one would report success, so both have to give the
        // decoding reason.
        MarketGetTimeshareMessage emptySucceeds(1, "rb2405");
        EXPECT_FALSE(emptySucceeds.fromJson(compressedAnswer(c.stream)));
        EXPECT_EQ(emptySucceeds.result, -1);
        EXPECT_EQ(emptySucceeds.message, c.message);
        EXPECT_EQ(emptySucceeds.tradingDay, 0);
        MarketGetInstrumentMessage emptyFails(1, 0);
        EXPECT_FALSE(emptyFails.fromJson(compressedAnswer(c.stream)));
        EXPECT_EQ(emptyFails.result, -1);
        EXPECT_EQ(emptyFails.message, c.message);
        EXPECT_TRUE(emptyFails.instrumentList.isEmpty());
    }

    // Texts that cost Qt's parser far more than a real answer of their size
    // never reach it.
    MarketGetTimeshareMessage probe(1, "rb2405");
    // The limits are taken from a message and not written out, so the texts below stay one step
    // beyond them when the budget changes.
    const JsonReader::Budget budget = probe.payloadBudget();
    const auto many = [](const QByteArray &element, std::size_t count) {
        // Gives count + 1 elements, as one more follows the repeated ones without a comma:
        // many("0", 3) is {"a":[0,0,0,0]}. Passing a limit as count thus goes just past it.
        return "{\"a\":[" + QByteArray(element + ",").repeated(int(count)) + element + "]}";
    };
    QByteArray hugeObject = "{";
    // Runs up to and including the limit, which makes one key too many. The keys are numbered to
    // differ, since a repeated key would be refused for another reason.
    for (std::size_t n = 0; n <= budget.objectKeys; ++n)
        hugeObject += "\"k" + QByteArray::number(quint64(n)) + "\":0,";
    // Drops the comma after the last member, without which the text would not be valid JSON.
    hugeObject.chop(1);
    hugeObject += "}";
    const struct
    {
        const char *name;
        QByteArray json;
    } beyondBudget[] = {
        {"tiny values", many("0", budget.items)},
        {"tiny objects", many("{}", budget.containers)},
        {"one huge object", hugeObject},
    };
    for (const auto &c : beyondBudget) {
        SCOPED_TRACE(c.name);
        // Keeps the text below the byte cap, so that the refusal can only come from the budget.
        ASSERT_LT(c.json.size(), MarketPayloadCaps::timeshare);
        MarketGetTimeshareMessage message(1, "rb2405");
        EXPECT_FALSE(message.fromJson(compressedAnswer(HttpCommUtil::gzipCompress(c.json))));
        EXPECT_EQ(message.result, -1);
        EXPECT_EQ(message.message, MarketMessageBase::tooManyItemsText(budget));
    }
}

// Compressed data whose text is no base64 (an error text where the data
// should be, say), or whose first gzip member holds nothing with more after
// it, fails every answer kind with its reason: never the empty success that
// skipping what is not base64, or stopping at the empty member, would read.
TEST(MarketPayloadCapTest, GarbageTextFailsEveryAnswerKind)
{
    // A complete gzip member that inflates to nothing. It is valid by itself, so the cases below
    // fail for what is put into its text or behind it.
    const QByteArray empty = GzipSamples::zerosMember(0);
    // In the third case a sign goes in after the first four base64 characters; a decoder that
    // skips foreign characters would read the intact empty member. In the last one the second
    // member is a proper 64-byte object, so the empty member in front of it is the sole reason to
    // refuse.
    const struct
    {
        const char *name;
        QString data;
        QString message;
    } cases[] = {
        {"signs", QStringLiteral("!!!!"), QStringLiteral("服务器返回的压缩数据不是有效的base64文本")},
        {"an error text", QStringLiteral("服务器错误"), QStringLiteral("服务器返回的压缩数据不是有效的base64文本")},
        {"base64 with a sign inside", QString::fromLatin1(empty.toBase64()).insert(4, QLatin1Char('!')),
         QStringLiteral("服务器返回的压缩数据不是有效的base64文本")},
        {"an empty member before a payload",
         QString::fromLatin1((empty + HttpCommUtil::gzipCompress(objectOfSize(64))).toBase64()),
         QStringLiteral("服务器返回的压缩数据第一段为空，其后还有数据")},
    };
    for (const Kind &kind : answerKinds()) {
        for (const auto &c : cases) {
            SCOPED_TRACE(kind.name);
            SCOPED_TRACE(c.name);
            QJsonObject answer = compressedAnswer(QByteArray());
            // Replaces the empty data that compressedAnswer put in, as insert overwrites the value
            // of an existing key.
            answer.insert("data", c.data);
            // A new capture for each kind and case, so the expected count stays at one.
            LogCapture log;
            const auto message = kind.make();
            EXPECT_FALSE(message->fromJson(answer));
            EXPECT_EQ(message->result, -1);
            EXPECT_EQ(message->message, c.message);
            EXPECT_EQ(log.countAt(QStringLiteral("%1的压缩数据无法解码，已拒绝：%2")
                                      .arg(QLatin1String(message->metaObject()->className()), c.message),
                                  LogCapture::Error),
                      1);
        }
    }
}

// A compressed push is cut off at what a push can carry, while it inflates.
TEST(MarketPayloadCapTest, PushesAreCutOffAtWhatAPushCarries)
{
    const Kind pushes[] = {
        {"quote", maker<MarketPushInstrumentQuoteMessage>(1)},
        {"overseas quote", maker<MarketPushOuterInstrumentQuoteMessage>(1)},
        {"K-line", maker<MarketPushKlineMessage>(1)},
        {"overseas K-line", maker<MarketPushOuterKlineMessage>(1)},
        {"deal detail", maker<MarketPushDealDetailMessage>(1)},
        {"instrument status", maker<MarketPushInstrumentStatusMessage>(1)},
        {"trade status", maker<MarketPushProductTradeStatusMessage>(1), true},
        {"overseas trade status", maker<MarketPushOuterProductTradeStatusMessage>(1), true},
    };
    // The pushes share one constant as their cap, while an answer kind is asked for its own
    // through maxPayloadBytes().
    const qint64 cap = MarketMessageBase::maxPushPayloadBytes;
    for (const Kind &kind : pushes) {
        SCOPED_TRACE(kind.name);
        const auto within = kind.make();
        // The 100 bytes make room for the text around the padding: the object form comes to cap -
        // 48 bytes and the array form to cap - 60, both still within the cap.
        EXPECT_TRUE(within->fromJson(pushFrame(51, paddedPayload(kind.arrayPayload, cap - 100),
                                               PayloadForm::Compressed)));
        LogCapture log;
        const auto beyond = kind.make();
        // The padding alone is already over the cap, whatever surrounds it.
        EXPECT_FALSE(beyond->fromJson(pushFrame(51, paddedPayload(kind.arrayPayload, cap + 1),
                                                PayloadForm::Compressed)));
        // For a push the reason is looked for in the log, at whatever level, and not in the
        // message.
        EXPECT_EQ(log.count(QStringLiteral("服务器返回的数据过大，解压后超过上限%1字节").arg(cap)), 1);
    }
}

// An element of a reference-data list becomes a record whether or not it is
// an object, so a list holds no more elements than its payload's budget holds
// objects: that many are taken, one more fails before any record is built,
// compressed or plain, however the elements are spread over the lists.
TEST(MarketPayloadCapTest, ListsBuildNoMoreRecordsThanTheBudgetHoldsObjects)
{
    using Count = std::function<int(MarketMessageBase &)>;
    // Names the JSON lists of each kind and how to count the records built from them. The main
    // list has two, and records adds them up because both draw on one budget.
    const struct
    {
        const char *name;
        std::function<std::unique_ptr<MarketMessageBase>()> make;
        QStringList lists;
        Count records;
    } kinds[] = {
        {"exchange list", maker<MarketGetExchangeMessage>(1), {"exchangeList"},
         [](MarketMessageBase &m) { return int(static_cast<MarketGetExchangeMessage &>(m).exchangeList.size()); }},
        {"overseas exchange list", maker<MarketGetOuterExchangeMessage>(1), {"exchangeList"},
         [](MarketMessageBase &m) { return int(static_cast<MarketGetOuterExchangeMessage &>(m).exchangeList.size()); }},
        {"product list", maker<MarketGetProductMessage>(1), {"productList"},
         [](MarketMessageBase &m) { return int(static_cast<MarketGetProductMessage &>(m).productList.size()); }},
        {"option product list", maker<MarketGetOptionProductMessage>(1), {"optionProductList"},
         [](MarketMessageBase &m) {
             return int(static_cast<MarketGetOptionProductMessage &>(m).optionProductList.size());
         }},
        {"main list", maker<MarketGetMainInstrumentMessage>(1), {"mainInstrument", "submainInstrument"},
         [](MarketMessageBase &m) {
             auto &main = static_cast<MarketGetMainInstrumentMessage &>(m);
             return int(main.mainInstrument.size() + main.submainInstrument.size());
         }},
        {"continuous-main list", maker<MarketGetContinuousMainInstrumentMessage>(1), {"continuousMainInstrument"},
         [](MarketMessageBase &m) {
             return int(static_cast<MarketGetContinuousMainInstrumentMessage &>(m).continuousMainInstrument.size());
         }},
    };
    // The elements over the lists, the last list taking the rest: zeros
    // (what the budget counts least), strings and arrays.
    const auto data = [](const QStringList &lists, int elements) {
        QByteArray json = "{";
        // With 7 elements over two lists, each is 3: the first list gets 3 and the last gets 7 - 3
        // = 4, so the total is exact even when the division is not.
        const int each = elements / lists.size();
        for (int n = 0; n < lists.size(); ++n) {
            const int count = n + 1 < lists.size() ? each : elements - each * n;
            QByteArray list = "[";
            // Four elements come out as 0, "", [] and 0. About a third are containers, so one
            // element over the limit stays well inside the container budget and the list count has
            // to refuse it.
            for (int e = 0; e < count; ++e)
                list += QByteArray(e % 3 == 0 ? "0" : e % 3 == 1 ? "\"\"" : "[]") + ",";
            // An empty list has no trailing comma, and chopping would remove its opening bracket.
            list.chop(count > 0 ? 1 : 0);
            json += "\"" + lists.at(n).toLatin1() + "\":" + list + "],";
        }
        json.chop(1);
        return json + "}";
    };
    for (const auto &kind : kinds) {
        for (const AnswerForm form : {AnswerForm::Compressed, AnswerForm::Plain}) {
            SCOPED_TRACE(kind.name);
            SCOPED_TRACE(form);
            // The container limit doubles as the record limit, and is read from a message of this
            // kind.
            const int budget = int(kind.make()->payloadBudget().containers);
            const auto within = kind.make();
            EXPECT_TRUE(within->fromJson(answerOf(data(kind.lists, budget), form))) << within->message.toStdString();
            // Numbers, strings and arrays must all have become records, so the count equals the
            // number of elements sent.
            EXPECT_EQ(kind.records(*within), budget);

            LogCapture log;
            const auto beyond = kind.make();
            EXPECT_FALSE(beyond->fromJson(answerOf(data(kind.lists, budget + 1), form)));
            EXPECT_EQ(beyond->result, -1);
            // The count in the text is the sum over all lists. For the main list neither half is
            // over the limit by itself, but the sum is.
            EXPECT_EQ(beyond->message, QStringLiteral("服务器返回的列表共有%1项，超过上限%2项").arg(budget + 1).arg(budget));
            // The check has to come before building: a list cut off at the limit would leave
            // records here.
            EXPECT_EQ(kind.records(*beyond), 0);
            EXPECT_EQ(log.countAt(QStringLiteral("%1的应答已拒绝：服务器返回的列表共有")
                                      .arg(QLatin1String(beyond->metaObject()->className())),
                                  LogCapture::Error),
                      1);
        }
    }
}

// The answer that once built 3.3 million empty records from 9 KB: a list of
// as many zeros as the budget has items.
TEST(MarketPayloadCapTest, InstrumentListOfZerosIsRefused)
{
    const int zeros = 3355440;
    // One zero fewer is repeated because the last is added without a comma, giving exactly
    // 3355440. The text is about 6.7 MB before compression.
    const QByteArray packed
        = HttpCommUtil::gzipCompress("{\"instrumentList\":[" + QByteArray("0,").repeated(zeros - 1) + "0]}");
    // Confirms that the sample is small on the wire, which is the point of the case.
    ASSERT_LT(packed.size(), 16 * 1024);
    for (const bool outer : {false, true}) {
        SCOPED_TRACE(outer);
        // The shared list base is used instead of MarketMessageBase because instrumentList is read
        // through it for both classes.
        std::unique_ptr<MarketInstrumentListMessageBase> message;
        if (outer)
            message = std::make_unique<MarketGetOuterInstrumentMessage>(1, 0);
        else
            message = std::make_unique<MarketGetInstrumentMessage>(1, 0);
        EXPECT_FALSE(message->fromJson(compressedAnswer(packed)));
        EXPECT_EQ(message->result, -1);
        // The reason names the list limit, one record per 64 bytes of the instrument list's cap,
        // and not the item budget, which this many zeros still satisfy.
        EXPECT_EQ(message->message, QStringLiteral("服务器返回的列表共有%1项，超过上限%2项")
                                        .arg(zeros)
                                        .arg(MarketPayloadCaps::instrumentList / 64));
        EXPECT_TRUE(message->instrumentList.isEmpty());
    }
}
