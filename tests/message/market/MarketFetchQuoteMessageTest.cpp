/*
 * Runs one set of tests over four message classes that fetch quote snapshots, each with plain and
 * compressed answers. A table row hides the concrete class behind functions, and the fixture turns
 * keys into id members, wraps the elements in the class's array, feeds the answer to a fresh
 * message and hands back its entries. The tests thus compare key and record pairs in request
 * order, whichever class made them. Two separate tests cover keys without a point and the outcomes
 * of different payloads.
 */
#include "message/market/MarketFetchBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterQuoteMessage.h"
#include "message/market/MarketFetchQuoteMessage.h"

#include "message/market/RequestAnswer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Entries = QVector<MarketSnapshotList::Entry>;

// The four classes differ in command, answer array and key form only.
struct SnapshotClass
{
    // Also the first word that toString() is expected to write.
    const char *name;
    std::function<std::unique_ptr<MarketMessageBase>(const QStringList &)> make;
    std::function<Entries(MarketMessageBase &)> quotes;
    // Names the member of the answer's data that holds the elements. An element placed under
    // another name would not reach the class under test.
    const char *arrayKey;
    int command;
    // True where a key is an id and an exchange joined by a point, and the request sends the two
    // as an object instead of one string.
    bool outer;
};

// The casts check nothing at run time, so `quotes` may only be given a message built by `make` of
// the same row. The session is fixed at 7, which the expected requests and descriptions repeat.
template <typename Message>
SnapshotClass snapshotClass(const char *name, const char *arrayKey, int command, bool outer)
{
    return {name,
            [](const QStringList &keys) { return std::make_unique<Message>(7, keys); },
            [](MarketMessageBase &m) { return static_cast<Message &>(m).quoteList(); },
            arrayKey,
            command,
            outer};
}

// An outer row shares its command and array with the row of the domestic class, so only the form
// of the keys tells the two apart.
const SnapshotClass snapshotClasses[] = {
    snapshotClass<MarketFetchQuoteMessage>("MarketFetchQuoteMessage", "instrumentSnapshot", 123,
                                           false),
    snapshotClass<MarketFetchBackupQuoteMessage>("MarketFetchBackupQuoteMessage", "backupSnapshot",
                                                 124, false),
    snapshotClass<MarketFetchOuterQuoteMessage>("MarketFetchOuterQuoteMessage",
                                                "instrumentSnapshot", 123, true),
    snapshotClass<MarketFetchOuterBackupQuoteMessage>("MarketFetchOuterBackupQuoteMessage",
                                                      "backupSnapshot", 124, true),
};

class SnapshotTest : public ::testing::TestWithParam<std::tuple<SnapshotClass, AnswerForm>>
{
protected:
    const SnapshotClass &cls() const { return std::get<0>(GetParam()); }
    AnswerForm form() const { return std::get<1>(GetParam()); }
    QString key() const { return cls().outer ? "AB2412.XYZ" : "rb2405"; }
    QString otherKey() const { return cls().outer ? "CD2501.XYZ" : "ag2406"; }

    // The element's id members for a key of the class's market.
    QByteArray idMembers(const QString &forKey) const
    {
        if (!cls().outer)
            return "\"instrumentID\":\"" + forKey.toUtf8() + "\"";
        // The key must contain a point, or `parts.at(1)` is out of range. "AB2412.XYZ" gives the
        // instrumentID AB2412 and the exchangeID XYZ.
        const QStringList parts = forKey.split('.');
        return "\"instrumentID\":\"" + parts.at(0).toUtf8() + "\",\"exchangeID\":\""
               + parts.at(1).toUtf8() + "\"";
    }

    QByteArray data(const QByteArrayList &elements) const
    {
        return "{\"" + QByteArray(cls().arrayKey) + "\":[" + elements.join(',') + "]}";
    }

    Entries parse(const QStringList &keys, const QByteArrayList &elements)
    {
        const auto message = cls().make(keys);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        // After a failed parse the entries are still returned, and the caller's checks go on with
        // them.
        EXPECT_TRUE(message->fromJson(answerOf(data(elements), form())));
        return cls().quotes(*message);
    }

    // One element for `key()` with the given members after the ids.
    InstrumentQuoteModel quoteOf(const QByteArray &members)
    {
        // The braces and the comma after the ids are added here, so `members` must hold at least
        // one member and start without a comma.
        const Entries entries = parse({key()}, {"{" + idMembers(key()) + "," + members + "}"});
        EXPECT_EQ(entries.size(), 1);
        EXPECT_EQ(entries.at(0).first, key());
        return entries.at(0).second;
    }
};

TEST_P(SnapshotTest, WritesTheRequestOnceForRepeatedKeys)
{
    // The third key repeats the first, and the fourth has the other market's form. A domestic
    // class sends "AB2412.XYZ" whole; an outer class leaves "rb2405" out of the request for want
    // of an exchange, yet keeps an entry for it.
    const QStringList keys{key(), otherKey(), key(), cls().outer ? "rb2405" : "AB2412.XYZ"};
    const auto message = cls().make(keys);
    const QString expected
        = cls().outer
              ? R"({"command":%1,"instrumentList":[{"exchangeID":"XYZ","instrumentID":"AB2412"},{"exchangeID":"XYZ","instrumentID":"CD2501"}],"session":7,"version":1})"
              : R"({"command":%1,"instrumentList":["rb2405","ag2406","AB2412.XYZ"],"session":7,"version":1})";
    EXPECT_EQ(QString::fromUtf8(requestText(*message)), expected.arg(cls().command));
    const Entries entries = cls().quotes(*message);
    // Four keys with one repeat make three entries. They exist before any answer arrives, with the
    // key set and the record still unfilled.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries.at(0).first, key());
    EXPECT_EQ(entries.at(1).first, otherKey());
    EXPECT_TRUE(entries.at(0).second.instrumentID.isEmpty());
    // The description lists the keys without the repeat, including the one an outer class does not
    // send.
    EXPECT_EQ(message->toString(),
              QString("%1 sessionid:7 instruments:%2")
                  .arg(cls().name, QStringList(keys.mid(0, 2) << keys.at(3)).join(',')));
}

TEST_P(SnapshotTest, FullQuote)
{
    // Every level and side gets its own numbers, so a mix-up shows: level 3 has bid 3497 with
    // volume 13 and ask 3503 with volume 23.
    QByteArray levels;
    for (int level = 1; level <= 5; ++level)
        levels += QString(R"(,"bidPrice%1":%2,"bidVolume%1":%3,"askPrice%1":%4,"askVolume%1":%5)")
                      .arg(level)
                      .arg(3500 - level)
                      .arg(10 + level)
                      .arg(3500 + level)
                      .arg(20 + level)
                      .toUtf8();
    // `levels` starts with a comma and so continues snapshotData after settlementPrice; the brace
    // added at the end closes that object, while quoteOf closes the element.
    const InstrumentQuoteModel q = quoteOf(R"("valid":1,"clearFlag":0,"snapshotData":{
        "updateTime":"09:30:15","openPrice":3490.5,"highestPrice":3510,"lowestPrice":3480,
        "preClosePrice":3488,"lastPrice":3500.1,"volume":12,"turnover":1234567890.25,
        "openInterest":3000,"preSettlementPrice":3489,"buyVolume":5,"sellVolume":6,
        "preOpenInterest":2900,"upperLimitPrice":3800,"lowerLimitPrice":3200,
        "settlementPrice":3499)" + levels + "}");
    EXPECT_EQ(q.instrumentID, key());
    EXPECT_EQ(q.clearFlag, 0);
    // The time is kept as one integer made of its digits: 09:30:15 becomes 93015, without the
    // leading zero.
    EXPECT_EQ(q.updateTime, 93015);
    EXPECT_EQ(q.openPrice, 3490.5f);
    EXPECT_EQ(q.highestPrice, 3510.0f);
    EXPECT_EQ(q.lowestPrice, 3480.0f);
    EXPECT_EQ(q.preClosePrice, 3488.0f);
    // Prices are floats, so the expected value needs the f suffix: 3500.1 as a double differs from
    // the nearest float and would not compare equal.
    EXPECT_EQ(q.lastPrice, 3500.1f);
    EXPECT_EQ(q.volume, 12);
    // Turnover stays a double; a float has too few digits to hold 1234567890.25.
    EXPECT_EQ(q.turnover, 1234567890.25);
    EXPECT_EQ(q.openInterest, 3000);
    EXPECT_EQ(q.preSettlementPrice, 3489.0f);
    EXPECT_EQ(q.buyVolume, 5);
    EXPECT_EQ(q.sellVolume, 6);
    EXPECT_EQ(q.preOpenInterest, 2900);
    EXPECT_EQ(q.upperLimitPrice, 3800.0f);
    EXPECT_EQ(q.lowerLimitPrice, 3200.0f);
    EXPECT_EQ(q.settlementPrice, 3499.0f);
    EXPECT_EQ(q.bidPrice1, 3499.0f);
    EXPECT_EQ(q.bidVolume1, 11);
    EXPECT_EQ(q.askPrice1, 3501.0f);
    EXPECT_EQ(q.askVolume1, 21);
    EXPECT_EQ(q.bidPrice3, 3497.0f);
    EXPECT_EQ(q.askVolume4, 24);
    EXPECT_EQ(q.bidPrice5, 3495.0f);
    EXPECT_EQ(q.bidVolume5, 15);
    EXPECT_EQ(q.askPrice5, 3505.0f);
    EXPECT_EQ(q.askVolume5, 25);
    // never part of a snapshot
    EXPECT_EQ(q.code6Price, InstrumentQuoteModel::absentPrice);
    // A date that was not set is the single character U+FFFF, which differs from an empty text.
    EXPECT_EQ(q.date, QString(QChar(0xFFFF)));
}

TEST_P(SnapshotTest, ValidityClearFlagAndMissingValues)
{
    // Unfilled leaves the whole record untouched, even its id. Cleared and Defaults set the id but
    // no values, and Cleared also sets the flag. Zeros means that a snapshotData member was read,
    // so a value missing from it is 0 and no longer the absent marker.
    enum Expect { Unfilled, Cleared, Defaults, Zeros };
    // Only a whole number other than 0 makes an element valid: 2 does, while true, "1" and 1.5 do
    // not. A null snapshotData still counts as present. Values of the wrong type read as 0, and so
    // does the time "9:5", whereas "08:00" gives 800.
    const struct
    {
        const char *members;
        Expect expect;
        qint32 updateTime;
        float lastPrice;
        qint32 volume;
    } cases[] = {
        {R"("valid":0,"snapshotData":{"lastPrice":1})", Unfilled, -1, 1e8f, -1},
        {R"("snapshotData":{"lastPrice":1})", Unfilled, -1, 1e8f, -1},
        {R"("valid":true,"snapshotData":{"lastPrice":1})", Unfilled, -1, 1e8f, -1},
        {R"("valid":"1","snapshotData":{"lastPrice":1})", Unfilled, -1, 1e8f, -1},
        {R"("valid":1.5,"snapshotData":{"lastPrice":1})", Unfilled, -1, 1e8f, -1},
        {R"("valid":1,"clearFlag":1,"snapshotData":{"lastPrice":1,"volume":3})", Cleared, -1, 1e8f,
         -1},
        {R"("valid":1,"clearFlag":2)", Cleared, -1, 1e8f, -1},
        {R"("valid":1,"clearFlag":0)", Defaults, -1, 1e8f, -1},
        {R"("valid":2,"clearFlag":"1")", Defaults, -1, 1e8f, -1},
        {R"("valid":1,"clearFlag":0,"snapshotData":{"lastPrice":3500})", Zeros, 0, 3500, 0},
        {R"("valid":1,"snapshotData":null)", Zeros, 0, 0, 0},
        {R"("valid":1,"snapshotData":{"updateTime":"21:05:03","volume":12.5})", Zeros, 210503, 0,
         0},
        {R"("valid":1,"snapshotData":{"updateTime":"","volume":"12"})", Zeros, 0, 0, 0},
        {R"("valid":1,"snapshotData":{"updateTime":"9:5","lastPrice":"3500"})", Zeros, 0, 0, 0},
        {R"("valid":1,"snapshotData":{"updateTime":"08:00","volume":-4})", Zeros, 800, 0, -4},
        {R"("valid":1,"snapshotData":{"updateTime":93015})", Zeros, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const InstrumentQuoteModel q = quoteOf(c.members);
        EXPECT_EQ(q.instrumentID, c.expect == Unfilled ? QString() : key()) << c.members;
        // Any sent number that clears is stored as 1, so a clearFlag of 2 is expected as 1 as
        // well; the text "1" does not clear.
        EXPECT_EQ(q.clearFlag, c.expect == Cleared ? 1 : 0) << c.members;
        EXPECT_EQ(q.updateTime, c.updateTime) << c.members;
        EXPECT_EQ(q.lastPrice, c.lastPrice) << c.members;
        EXPECT_EQ(q.volume, c.volume) << c.members;
        const bool zeros = c.expect == Zeros;
        // These three fields appear in none of the rows, so they show the fallback alone:
        // absentPrice for prices and -1 for turnover and volumes, or 0 once a snapshot was read.
        EXPECT_EQ(q.openPrice, zeros ? 0.0f : InstrumentQuoteModel::absentPrice) << c.members;
        EXPECT_EQ(q.turnover, zeros ? 0.0 : -1.0) << c.members;
        EXPECT_EQ(q.askVolume5, zeros ? 0 : -1) << c.members;
    }
}

TEST_P(SnapshotTest, MatchesAnswersToTheirKeys)
{
    LogCapture log;
    const QStringList keys{key(), otherKey()};
    // The answers come in another order than the keys. Of the two valid ones for key() the later
    // wins, giving 3, and the last element, with valid 0, does not undo it. The unknown id adds no
    // entry.
    const Entries entries = parse(
        keys, {
                  "{" + idMembers(otherKey()) + R"(,"valid":1,"snapshotData":{"lastPrice":1}})",
                  "{" + idMembers(key()) + R"(,"valid":1,"snapshotData":{"lastPrice":2}})",
                  "{" + idMembers(key()) + R"(,"valid":1,"snapshotData":{"lastPrice":3}})",
                  "{" + idMembers(cls().outer ? "ZZ9.XYZ" : "zz9") + R"(,"valid":1})",
                  "{" + idMembers(key()) + R"(,"valid":0,"snapshotData":{"lastPrice":4}})",
              });
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).first, key());
    EXPECT_EQ(entries.at(0).second.lastPrice, 3.0f);
    EXPECT_EQ(entries.at(1).first, otherKey());
    EXPECT_EQ(entries.at(1).second.lastPrice, 1.0f);
    EXPECT_EQ(
        log.count(QString::fromUtf8("未能找到%1对应的列表项").arg(cls().outer ? "ZZ9.XYZ" : "zz9")),
        1);
}

// A snapshot with a price beyond what a float holds is dropped, named in the
// log: its entry stays unfilled, as if the server had not answered for it,
// and the other instruments' snapshots are taken.
TEST_P(SnapshotTest, PricesBeyondAFloatDropTheSnapshot)
{
    const struct
    {
        const char *snapshot;
        // The price named in the log, or null when the snapshot is to be accepted. With two prices
        // too large, upperLimitPrice is the one named.
        const char *refused;
    } cases[] = {
        {R"({"lastPrice":1e39,"volume":5})", "lastPrice"},
        {R"({"askPrice5":-1.797e308})", "askPrice5"},
        {R"({"upperLimitPrice":3.5e38,"lowerLimitPrice":1e39})", "upperLimitPrice"},
        {R"({"lastPrice":3.4028234663852886e38,"bidPrice1":1e-45,"volume":1e39,"turnover":1.797e308})", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.snapshot);
        LogCapture log;
        const Entries entries
            = parse({key(), otherKey()}, {"{" + idMembers(key()) + R"(,"valid":1,"snapshotData":)" + c.snapshot + "}",
                                          "{" + idMembers(otherKey()) + R"(,"valid":1,"snapshotData":{"lastPrice":2}})"});
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries.at(1).second.lastPrice, 2.0f);
        // The accepted row holds the largest float as its price. A bid price too small for a
        // normal float, a volume of 1e39 and a turnover near the limit of a double do not drop the
        // snapshot.
        if (!c.refused) {
            EXPECT_EQ(entries.at(0).second.instrumentID, key());
            EXPECT_EQ(entries.at(0).second.lastPrice, 3.4028234663852886e38f);
            EXPECT_EQ(log.count(QStringLiteral("的快照已丢弃")), 0);
            continue;
        }
        EXPECT_TRUE(entries.at(0).second.instrumentID.isEmpty());
        EXPECT_EQ(log.countAt(key() + QStringLiteral("的快照已丢弃：") + QLatin1String(c.refused), LogCapture::Error), 1)
            << log.messages().join('\n').toStdString();
    }
}

TEST_P(SnapshotTest, ThousandsOfKeysKeepTheirOrder)
{
    QStringList keys;
    QByteArrayList elements;
    for (int i = 0; i < 2000; ++i)
        keys << (cls().outer ? QString("K%1.XYZ").arg(i) : QString("k%1").arg(i));
    // The elements run from the last key to the first, so filling entries by position would fail.
    // The volume is the key's index: "k5" must end up with volume 5.
    for (int i = keys.size() - 1; i >= 0; --i)
        elements << "{" + idMembers(keys.at(i))
                        + QString(R"(,"valid":1,"snapshotData":{"volume":%1}})").arg(i).toUtf8();
    const Entries entries = parse(keys, elements);
    ASSERT_EQ(entries.size(), 2000);
    for (int i = 0; i < entries.size(); ++i) {
        // ASSERT stops at the first mismatch, where EXPECT could report thousands.
        ASSERT_EQ(entries.at(i).first, keys.at(i));
        ASSERT_EQ(entries.at(i).second.instrumentID, keys.at(i));
        ASSERT_EQ(entries.at(i).second.volume, i);
    }
}

// Combine pairs each of the four rows with both answer forms, so every TEST_P above runs eight
// times.
INSTANTIATE_TEST_SUITE_P(Classes, SnapshotTest,
                         ::testing::Combine(::testing::ValuesIn(snapshotClasses),
                                            ::testing::Values(AnswerForm::Plain,
                                                              AnswerForm::Compressed)),
                         CaseFormName());

TEST(SnapshotKeyTest, OverseasKeyWithoutPointIsNotSent)
{
    // Without a point there is no exchange to send, so the array goes out empty, but the key keeps
    // its entry and its place in the description.
    MarketFetchOuterQuoteMessage message(7, {"AB2412"});
    EXPECT_EQ(requestText(message),
              R"({"command":123,"instrumentList":[],"session":7,"version":1})");
    EXPECT_EQ(message.quoteList().size(), 1);
    EXPECT_EQ(message.toString(), "MarketFetchOuterQuoteMessage sessionid:7 instruments:AB2412");

    // With no keys at all the request still carries the array, empty.
    MarketFetchQuoteMessage none(12, {});
    EXPECT_EQ(requestText(none), R"({"command":123,"instrumentList":[],"session":12,"version":1})");
}

TEST(SnapshotAnswerTest, PayloadOutcomes)
{
    const QByteArray data = R"({"instrumentSnapshot":[{"instrumentID":"rb2405","valid":1}]})";
    for (const AnswerOutcome &o : payloadOutcomes(data)) {
        // A new message for each outcome, so records filled by one cannot pass for the next one's.
        MarketFetchQuoteMessage message(1, {"rb2405"});
        expectOutcome(message, o, MarketAnswerReader::EmptySucceeds);
        // The entry exists whatever the outcome, since it comes from the key; only its id tells
        // whether the answer filled it. A valid element without snapshotData is enough to set that
        // id.
        EXPECT_EQ(!message.quoteList().at(0).second.instrumentID.isEmpty(), o.fillsRecords)
            << o.name;
    }
}

} // namespace
