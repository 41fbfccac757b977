/*
 * Checks the messages that fetch lists of instruments: the request they write, the records they
 * build and the answers they refuse. A table with one row per list runs the same two tests over
 * the classes, with plain and compressed answers holding one full element and one that is no
 * object. The later tests build messages directly, for single members, order, repeats, empty
 * answers and answers read from text. The rule that runs through them is that the instrument list
 * needs at least one element with an id, whereas the main and night lists may come back empty.
 */
#include "message/market/MarketGetContinuousMainInstrumentMessage.h"
#include "message/market/MarketGetInstrumentMessage.h"
#include "message/market/MarketGetMainInstrumentMessage.h"
#include "message/market/MarketGetNightInstrumentMessage.h"
#include "message/market/MarketGetOuterInstrumentMessage.h"
#include "message/market/MarketGetOuterMainInstrumentMessage.h"
#include "message/market/MarketListReader.h"

#include "message/market/RequestAnswer.h"
#include "support/CaseName.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

TEST(DecimalsOfTickTest, DecimalsNeededToWriteTheTick)
{
    // 0.25 needs two decimals and 12.75 also two. The value 0.2f widened to a double is slightly
    // more than 0.2 and still gives 1, so a tick that passed through a float counts as the decimal
    // it came from. Six decimals are the most that are found: 0.0000001 gives 0, as do zero,
    // negative, infinite and NaN ticks.
    const struct
    {
        double tick;
        int decimals;
    } cases[] = {
        {0.25, 2},    {2.5, 1},          {1, 0},
        {0.01, 2},    {0.2, 1},          {double(0.2f), 1},
        {0.5, 1},     {0.02, 2},         {1.5, 1},
        {5, 0},       {0.005, 3},        {0.0001, 4},
        {0.00001, 5}, {0.000001, 6},     {0.0000001, 0},
        {0.125, 3},   {12.75, 2},        {0, 0},
        {-0.5, 0},    {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0},
        {1e20, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarketListReader::decimalsOfTick(c.tick), c.decimals) << c.tick;
}

using MessageFactory = std::function<std::unique_ptr<MarketMessageBase>()>;
using ListOf = std::function<QList<InstrumentModel>(MarketMessageBase &)>;

// Taking a pointer to the member lets two rows use different lists of one class, as the main and
// sub-main rows do. The cast checks nothing, so the member must belong to the class that the same
// row's `make` builds.
template <typename Message>
ListOf listOf(QList<InstrumentModel> Message::*member)
{
    return [member](MarketMessageBase &message) { return static_cast<Message &>(message).*member; };
}

// Describes one list, not one class: a message that holds two lists has a row for each.
struct InstrumentListCase
{
    const char *name;
    MessageFactory make;
    const char *request;
    // Only this array is sent, so the message's other list, if it has one, stays empty in that
    // run.
    const char *arrayKey;
    ListOf list;
    // The text of toString() after the answer was read. The count in it is that of the main list,
    // which is why the sub-main rows expect 0 although two records arrived in their own list.
    const char *description;
    // what the class makes of the full element below
    QString instrumentID;
    // The overseas classes join the exchange to both ids with a point, so AB and EXA become
    // "AB.EXA".
    QString productID;
    bool outer;
    // The continuous-main row expects "888" and category 3 although the element sends "1"; the
    // other rows expect the class as it was sent.
    QString productClass;
    qint32 category;
    // The element sends 3000, but the overseas main lists do not take the strike price, the
    // underlying multiple or the formatted id from it, so their rows expect -1, -1 and an empty
    // text.
    double strikePrice;
    double underlyingMultiple;
    QString formattedInstrumentID;
    // The element carries AB2409 in every run, yet only the continuous-main list reads it;
    // elsewhere the field has to stay empty.
    QString realInstrumentID;
    // an element that is not an object
    QString malformedID;
};

// The same element goes to every class, so the differences between the rows come from the classes
// and not from the data. A member added here needs a check in BuildsOneRecordPerElement, and an
// expected value in each row if the classes treat it differently.
const QByteArray fullElement = R"({
    "instrumentID": "AB2406", "productID": "AB", "exchange": "EXA", "volumeMultiple": 10,
    "priceTick": 0.25, "instrumentName": "甲二四零六", "productClass": "1", "deliveryYear": 2024,
    "deliveryMonth": 6, "maxMarketOrderVolume": 100, "minMarketOrderVolume": 1,
    "maxLimitOrderVolume": 500, "minLimitOrderVolume": 2, "createDate": "20230601",
    "openDate": "20230615", "expireDate": "20240614", "startDelivDate": "20240617",
    "endDelivDate": "20240621", "longMarginRatio": 0.1, "shortMarginRatio": 0.12,
    "strikePrice": 3000, "optionType": "C", "underlyingInstrumentID": "AB2406",
    "underlyingMultiple": 1, "underlyingProductID": "AB", "combinationType": "0",
    "formattedInstrumentID": "AB-2406", "realInstrumentID": "AB2409"})";

// The second constructor argument of the two instrument list messages appears in the request as
// instrumentType, 1 for the domestic row and 0 for the overseas one. The other messages take the
// session alone and write no such member.
const InstrumentListCase listCases[] = {
    {"instrument list", [] { return std::make_unique<MarketGetInstrumentMessage>(7, 1); },
     R"({"command":107,"instrumentType":1,"session":7,"version":1})", "instrumentList",
     listOf(&MarketGetInstrumentMessage::instrumentList),
     "MarketGetInstrumentMessage sessionid:7 instrumentCount:2", "AB2406", "AB", false, "1", 0,
     3000, 1, "AB-2406", "", ""},
    {"main list", [] { return std::make_unique<MarketGetMainInstrumentMessage>(7); },
     R"({"command":108,"session":7,"version":1})", "mainInstrument",
     listOf(&MarketGetMainInstrumentMessage::mainInstrument),
     "MarketGetMainInstrumentMessage sessionid:7 instrumentCount:2", "AB2406", "AB", false, "1", 0,
     3000, 1, "AB-2406", "", ""},
    {"sub-main list", [] { return std::make_unique<MarketGetMainInstrumentMessage>(7); },
     R"({"command":108,"session":7,"version":1})", "submainInstrument",
     listOf(&MarketGetMainInstrumentMessage::submainInstrument),
     "MarketGetMainInstrumentMessage sessionid:7 instrumentCount:0", "AB2406", "AB", false, "1", 0,
     3000, 1, "AB-2406", "", ""},
    {"night list", [] { return std::make_unique<MarketGetNightInstrumentMessage>(7); },
     R"({"command":109,"session":7,"version":1})", "nightInstrument",
     listOf(&MarketGetNightInstrumentMessage::nightInstrument),
     "MarketGetNightInstrumentMessage sessionid:7 instrumentCount:2", "AB2406", "AB", false, "1", 0,
     3000, 1, "AB-2406", "", ""},
    {"continuous-main list",
     [] { return std::make_unique<MarketGetContinuousMainInstrumentMessage>(7); },
     R"({"command":106,"session":7,"version":1})", "continuousMainInstrument",
     listOf(&MarketGetContinuousMainInstrumentMessage::continuousMainInstrument),
     "MarketGetContinuousMainInstrumentMessage sessionid:7 instrumentCount:2", "AB2406", "AB",
     false, "888", 3, 3000, 1, "AB-2406", "AB2409", ""},
    {"overseas list", [] { return std::make_unique<MarketGetOuterInstrumentMessage>(7, 0); },
     R"({"command":107,"instrumentType":0,"session":7,"version":1})", "instrumentList",
     listOf(&MarketGetOuterInstrumentMessage::instrumentList),
     "MarketGetOuterInstrumentMessage sessionid:7 instrumentCount:2", "AB2406.EXA", "AB.EXA", true,
     "1", 0, 3000, 1, "AB-2406", "", "."},
    {"overseas main list", [] { return std::make_unique<MarketGetOuterMainInstrumentMessage>(7); },
     R"({"command":108,"session":7,"version":1})", "mainInstrument",
     listOf(&MarketGetOuterMainInstrumentMessage::mainInstrument),
     "MarketGetOuterMainInstrumentMessage sessionid:7 instrumentCount:2", "AB2406.EXA", "AB.EXA",
     true, "1", 0, -1, -1, "", "", "."},
    {"overseas sub-main list",
     [] { return std::make_unique<MarketGetOuterMainInstrumentMessage>(7); },
     R"({"command":108,"session":7,"version":1})", "submainInstrument",
     listOf(&MarketGetOuterMainInstrumentMessage::submainInstrument),
     "MarketGetOuterMainInstrumentMessage sessionid:7 instrumentCount:0", "AB2406.EXA", "AB.EXA",
     true, "1", 0, -1, -1, "", "", "."},
};

class InstrumentListTest
    : public ::testing::TestWithParam<std::tuple<InstrumentListCase, AnswerForm>>
{
protected:
    const InstrumentListCase &listCase() const { return std::get<0>(GetParam()); }
    AnswerForm form() const { return std::get<1>(GetParam()); }

    // The full element, then one that is not an object.
    QByteArray data() const
    {
        // The number 42 stands where an object is expected; the array has two elements whatever
        // the class makes of them.
        return "{\"" + QByteArray(listCase().arrayKey) + "\": [" + fullElement + ", 42]}";
    }
};

TEST_P(InstrumentListTest, WritesTheRequest)
{
    const auto message = listCase().make();
    // Compared as whole text, so the order of the members and the lack of spaces count too.
    EXPECT_EQ(requestText(*message).toStdString(), listCase().request);
}

TEST_P(InstrumentListTest, BuildsOneRecordPerElement)
{
    const InstrumentListCase &c = listCase();
    const auto message = c.make();
    // A fatal check, since the reads by index further down need the records that only a successful
    // parse provides.
    ASSERT_TRUE(message->fromJson(answerOf(data(), form())));
    const QList<InstrumentModel> records = c.list(*message);
    ASSERT_EQ(records.size(), 2);

    const InstrumentModel &r = records.at(0);
    EXPECT_EQ(r.instrumentID, c.instrumentID);
    EXPECT_EQ(r.productID, c.productID);
    EXPECT_EQ(r.exchange, "EXA");
    EXPECT_EQ(r.outer, c.outer);
    EXPECT_EQ(r.instrumentName, QString::fromUtf8("甲二四零六"));
    EXPECT_EQ(r.productClass, c.productClass);
    EXPECT_EQ(r.category, c.category);
    EXPECT_EQ(r.volumeMultiple, 10);
    EXPECT_EQ(r.priceTick, 0.25);
    // Not sent by the server but worked out from the tick: 0.25 gives 2, by the rule that
    // DecimalsOfTickTest checks.
    EXPECT_EQ(r.tickDecimals, 2);
    EXPECT_EQ(r.deliveryYear, 2024);
    EXPECT_EQ(r.deliveryMonth, 6);
    EXPECT_EQ(r.maxMarketOrderVolume, 100);
    EXPECT_EQ(r.minMarketOrderVolume, 1);
    EXPECT_EQ(r.maxLimitOrderVolume, 500);
    EXPECT_EQ(r.minLimitOrderVolume, 2);
    EXPECT_EQ(r.createDate, "20230601");
    EXPECT_EQ(r.openDate, "20230615");
    EXPECT_EQ(r.expireDate, "20240614");
    EXPECT_EQ(r.startDelivDate, "20240617");
    EXPECT_EQ(r.endDelivDate, "20240621");
    EXPECT_EQ(r.longMarginRatio, 0.1);
    EXPECT_EQ(r.shortMarginRatio, 0.12);
    EXPECT_EQ(r.strikePrice, c.strikePrice);
    EXPECT_EQ(r.underlyingMultiple, c.underlyingMultiple);
    EXPECT_EQ(r.formattedInstrumentID, c.formattedInstrumentID);
    EXPECT_EQ(r.realInstrumentID, c.realInstrumentID);
    // The rows have no field for optionType. It is left out by the same classes that leave out the
    // formatted id, so the emptiness of one predicts that of the other.
    EXPECT_EQ(r.optionType.isEmpty(), c.formattedInstrumentID.isEmpty());

    // An element that is not an object still yields a record of defaults.
    const InstrumentModel &m = records.at(1);
    // An overseas class joins two empty texts with its point here, which gives "."; a domestic
    // class leaves the id empty.
    EXPECT_EQ(m.instrumentID, c.malformedID);
    EXPECT_EQ(m.productID, c.malformedID);
    // The continuous-main list sets its class without looking at the element, so even this record
    // has "888".
    EXPECT_EQ(m.productClass, c.productClass == "888" ? "888" : "");
    EXPECT_EQ(m.outer, c.outer);
    EXPECT_EQ(m.volumeMultiple, 0);
    EXPECT_EQ(m.priceTick, 0.0);
    EXPECT_EQ(m.tickDecimals, 0);

    // The count includes the record of defaults: the rows that expect 2 received one real
    // instrument.
    EXPECT_EQ(message->toString().toStdString(), c.description);
}

INSTANTIATE_TEST_SUITE_P(Lists, InstrumentListTest,
                         ::testing::Combine(::testing::ValuesIn(listCases),
                                            ::testing::Values(AnswerForm::Plain,
                                                              AnswerForm::Compressed)),
                         [](const auto &info) {
                             // A gtest name must be unique and may hold no spaces or hyphens,
                             // which the row names contain; hence caseName, and a suffix that
                             // keeps the two forms of a row apart.
                             return caseName(std::get<0>(info.param).name)
                                    + (std::get<1>(info.param) == AnswerForm::Plain ? "_Plain" : "_Compressed");
                         });

TEST(InstrumentElementTest, StrictReadsAndOverseasIds)
{
    // Numbers are neither rounded nor converted from text: 10.5 and "10" both read as 0, and so
    // does the tick "0.5". An id that is a number reads as empty. A negative multiple is kept as
    // sent, and an overseas id without an exchange still gets its point.
    const struct
    {
        const char *element;
        bool outer;
        QString instrumentID;
        qint32 volumeMultiple;
        double priceTick;
        int tickDecimals;
    } cases[] = {
        {R"({"instrumentID":"AB2406","productID":"AB"})", true, "AB2406.", 0, 0, 0},
        {R"({"instrumentID":"rb2405","volumeMultiple":10.5})", false, "rb2405", 0, 0, 0},
        {R"({"instrumentID":"rb2405","volumeMultiple":"10"})", false, "rb2405", 0, 0, 0},
        {R"({"instrumentID":"rb2405","priceTick":"0.5"})", false, "rb2405", 0, 0, 0},
        {R"({"instrumentID":5,"volumeMultiple":-3,"priceTick":5})", false, "", -3, 5, 0},
        {R"({"instrumentID":"rb2405","priceTick":0.000001})", false, "rb2405", 0, 0.000001, 6},
    };
    for (const auto &c : cases) {
        // A list names one instrument at least.
        const QByteArray data = "{\"instrumentList\":[" + QByteArray(c.element) + ",{\"instrumentID\":\"ag2406\"}]}";
        std::unique_ptr<MarketMessageBase> message;
        // `c.outer` picks the class here and the cast below. The two choices must agree, as
        // static_cast would not notice a mismatch.
        if (c.outer)
            message = std::make_unique<MarketGetOuterInstrumentMessage>(1, 0);
        else
            message = std::make_unique<MarketGetInstrumentMessage>(1, 0);
        ASSERT_TRUE(message->fromJson(answerOf(data, AnswerForm::Plain))) << c.element;
        const QList<InstrumentModel> records
            = c.outer ? static_cast<MarketGetOuterInstrumentMessage &>(*message).instrumentList
                      : static_cast<MarketGetInstrumentMessage &>(*message).instrumentList;
        ASSERT_EQ(records.size(), 2) << c.element;
        EXPECT_EQ(records.at(0).instrumentID, c.instrumentID) << c.element;
        EXPECT_EQ(records.at(0).volumeMultiple, c.volumeMultiple) << c.element;
        EXPECT_EQ(records.at(0).priceTick, c.priceTick) << c.element;
        EXPECT_EQ(records.at(0).tickDecimals, c.tickDecimals) << c.element;
    }
}

// A tick beyond a float's normal range, or a strike price beyond a float, is
// logged and read as absent, as a missing key is: the record stays, and its
// callers take it as an instrument without a valid tick.
TEST(InstrumentElementTest, TicksAndStrikesBeyondAFloatAreAbsent)
{
    const struct
    {
        const char *members;
        double priceTick;
        double strikePrice;
        // The number of refused members, with one log line for each. The smallest normal float is
        // about 1.175e-38, so a tick of 1e-38 is refused and 1.2e-38 is kept. A strike of 1e39 is
        // too large with either sign, while -1 is an ordinary value.
        int logged;
    } cases[] = {
        {R"("priceTick":4.9e-324,"strikePrice":3332)", 0, 3332, 1},
        {R"("priceTick":1e-38,"strikePrice":1e39)", 0, 0, 2},
        {R"("priceTick":1e39,"strikePrice":-1e39)", 0, 0, 2},
        {R"("priceTick":3.5e38)", 0, 0, 1},
        {R"("priceTick":1.2e-38,"strikePrice":3.4e38)", 1.2e-38, 3.4e38, 0},
        {R"("priceTick":0,"strikePrice":-1)", 0, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.members);
        LogCapture log;
        MarketGetInstrumentMessage message(1, 0);
        ASSERT_TRUE(message.fromJson(answerOf(
            "{\"instrumentList\":[{\"instrumentID\":\"IO2402-C-3332\"," + QByteArray(c.members) + "}]}",
            AnswerForm::Compressed)));
        ASSERT_EQ(message.instrumentList.size(), 1);
        EXPECT_EQ(message.instrumentList.at(0).priceTick, c.priceTick);
        EXPECT_EQ(message.instrumentList.at(0).strikePrice, c.strikePrice);
        // Zero in every row: a refused tick counts as no tick, and the accepted 1.2e-38 needs far
        // more decimals than are looked for.
        EXPECT_EQ(message.instrumentList.at(0).tickDecimals, 0);
        // The first count takes error lines that name the instrument, the second takes the wording
        // at any level. With both equal to `logged`, a refusal is reported once per member.
        EXPECT_EQ(log.countAt(QStringLiteral("IO2402-C-3332的"), LogCapture::Error), c.logged);
        EXPECT_EQ(log.count(QStringLiteral("超出浮点数所能表示的范围，按缺失处理")), c.logged);
    }
}

// A byte order mark that starts a text is a character of it (Qt's parser,
// which built the plain answers' trees before, dropped it).
TEST(InstrumentElementTest, TextsKeepAByteOrderMark)
{
    // The bytes EF BB BF are U+FEFF in UTF-8. A hex escape in C++ takes in every hex digit that
    // follows it, so the id after the mark must not begin with 0 to 9 or a to f: "rb2405" works,
    // "ag2406" would change the escape. The exchange is the mark alone and must come out as one
    // character, not as an empty text.
    MarketGetInstrumentMessage message(1, 0);
    ASSERT_TRUE(message.fromJson(answerOf(
        "{\"instrumentList\":[{\"instrumentID\":\"\xEF\xBB\xBFrb2405\",\"exchange\":\"\xEF\xBB\xBF\"}]}",
        AnswerForm::Compressed)));
    ASSERT_EQ(message.instrumentList.size(), 1);
    EXPECT_EQ(message.instrumentList.at(0).instrumentID, QString(QChar(0xFEFF)) + "rb2405");
    EXPECT_EQ(message.instrumentList.at(0).exchange, QString(QChar(0xFEFF)));
}

TEST(InstrumentElementTest, ContinuousMainIgnoresTheSentProductClass)
{
    MarketGetContinuousMainInstrumentMessage message(1);
    ASSERT_TRUE(message.fromJson(answerOf(
        R"({"continuousMainInstrument":[{"instrumentID":"rb888","productClass":"1","realInstrumentID":"rb2405"}]})",
        AnswerForm::Plain)));
    ASSERT_EQ(message.continuousMainInstrument.size(), 1);
    // The sent "1" is replaced, and the category of 3 goes with the replacement and not with what
    // was sent.
    EXPECT_EQ(message.continuousMainInstrument.at(0).productClass, "888");
    EXPECT_EQ(message.continuousMainInstrument.at(0).category, 3);
    EXPECT_EQ(message.continuousMainInstrument.at(0).realInstrumentID, "rb2405");
}

TEST(InstrumentElementTest, ListsKeepTheAnswersOrderAndDuplicates)
{
    MarketGetNightInstrumentMessage message(1);
    ASSERT_TRUE(message.fromJson(answerOf(
        R"({"nightInstrument":[{"instrumentID":"b"},{"instrumentID":"a"},{"instrumentID":"b"}]})",
        AnswerForm::Plain)));
    // The repeated "b" stays and nothing is sorted, so a caller that needs unique ids has to see
    // to that itself.
    ASSERT_EQ(message.nightInstrument.size(), 3);
    EXPECT_EQ(message.nightInstrument.at(0).instrumentID, "b");
    EXPECT_EQ(message.nightInstrument.at(1).instrumentID, "a");
    EXPECT_EQ(message.nightInstrument.at(2).instrumentID, "b");
}

TEST(InstrumentAnswerTest, PayloadOutcomes)
{
    // Every instrument class treats a compressed payload of zero bytes as a
    // failure; the instrument list, the market itself, one without records too.
    for (const AnswerOutcome &outcome :
         payloadOutcomes(R"({"instrumentList":[{"instrumentID":"rb2405"}],"nightInstrument":[{}]})")) {
        // The payload holds both arrays, so one set of outcomes serves both classes. Its night
        // list consists of one empty object, which still counts as a record there, whereas the
        // instrument list needs the id that its element has.
        MarketGetInstrumentMessage message(1, 0);
        expectOutcome(message, outcome, MarketAnswerReader::EmptyOrNoRecordsFails);
        EXPECT_EQ(message.instrumentList.size(), outcome.fillsRecords ? 1 : 0) << outcome.name;
        MarketGetNightInstrumentMessage night(1);
        expectOutcome(night, outcome, MarketAnswerReader::EmptyFails);
        EXPECT_EQ(night.nightInstrument.size(), outcome.fillsRecords ? 1 : 0) << outcome.name;

        // Read from the reply's text, as the client reads it (a compressed
        // payload's text kept aside by the answer's pass), the answer is
        // taken or refused alike, for the same reason.
        MarketGetInstrumentMessage fromText(1, 0);
        // `message` supplies the expected values here, so expectOutcome has to have run on it
        // first. Comparing the two readers with each other, and not with fixed values, keeps the
        // check valid for every outcome in the set.
        EXPECT_EQ(fromAnswerText(fromText, outcome.answer), message.parseResult) << outcome.name;
        EXPECT_EQ(fromText.result, message.result) << outcome.name;
        EXPECT_EQ(fromText.message, message.message) << outcome.name;
        EXPECT_EQ(fromText.instrumentList.size(), message.instrumentList.size()) << outcome.name;
    }
}

TEST(InstrumentAnswerTest, AnswerWithoutTheClassesArrayIsAnEmptySuccess)
{
    MarketGetMainInstrumentMessage message(3);
    ASSERT_TRUE(message.fromJson(
        answerOf(R"({"submainInstrument":[{"instrumentID":"rb2410"}]})", AnswerForm::Plain)));
    // A missing main list is no error as long as the answer holds something: the sub-main list is
    // still filled, and the description counts 0.
    EXPECT_TRUE(message.mainInstrument.isEmpty());
    ASSERT_EQ(message.submainInstrument.size(), 1);
    EXPECT_EQ(message.toString(), "MarketGetMainInstrumentMessage sessionid:3 instrumentCount:0");

    // A night without night trading is a real market's.
    MarketGetNightInstrumentMessage night(3);
    // The array belongs to another message and is empty as well, yet the night list accepts the
    // answer; the instrument list would refuse the same data.
    EXPECT_TRUE(night.fromJson(answerOf(R"({"instrumentList":[]})", AnswerForm::Compressed)));
    EXPECT_TRUE(night.nightInstrument.isEmpty());
}

// A data object is empty only when it holds nothing: a member that is no
// list (a number, a text, an object) still makes the answer one of no
// records, read from the reply's text as from its tree.
TEST(InstrumentAnswerTest, ADataObjectOfOtherMembersIsNoEmptyAnswer)
{
    const struct
    {
        const char *data;
        // Also decides the expected error text: a refused answer explains itself, and an accepted
        // one leaves the message empty.
        bool parsed;
    } cases[] = {
        {"{}", false},
        {R"({"tradingDay":20240105})", true},
        {R"({"note":"x"})", true},
        {R"({"extra":{"a":1}})", true},
    };
    for (const auto &c : cases) {
        // The answer is put together by hand with result 0, so a refusal can only come from the
        // data inside it.
        const QJsonObject answer{{"result", 0}, {"data", QJsonDocument::fromJson(c.data).object()}};
        MarketGetMainInstrumentMessage message(3);
        EXPECT_EQ(fromAnswerText(message, answer), c.parsed) << c.data;
        EXPECT_EQ(message.message, c.parsed ? QString() : QStringLiteral("服务器返回的数据为空")) << c.data;
        EXPECT_TRUE(message.mainInstrument.isEmpty()) << c.data;
    }
}

// An instrument list that lists no instrument is no market: like a payload of
// zero bytes it fails, whichever way it says so, so the caller never loads an
// empty market.
TEST(InstrumentAnswerTest, AnInstrumentListWithoutInstrumentsFails)
{
    // The rows cover an absent list, an empty one, a member of that name which is no array, and
    // arrays whose elements have no usable id. An id counts only as a text that is not empty, so
    // 5, ["rb2405"] and "" do not qualify.
    const struct
    {
        const char *name;
        QByteArray data;
        AnswerForm form;
    } cases[] = {
        {"compressed empty object", "{}", AnswerForm::Compressed},
        {"compressed empty list", R"({"instrumentList":[]})", AnswerForm::Compressed},
        {"compressed other list", R"({"nightInstrument":[{"instrumentID":"rb2405"}]})", AnswerForm::Compressed},
        {"plain empty list", R"({"instrumentList":[]})", AnswerForm::Plain},
        {"plain list that is no list", R"({"instrumentList":{"instrumentID":"rb2405"}})", AnswerForm::Plain},
        // Elements, but none names an instrument.
        {"compressed zeros", R"({"instrumentList":[0,0,0]})", AnswerForm::Compressed},
        {"plain empty objects", R"({"instrumentList":[{},{},[]]})", AnswerForm::Plain},
        {"compressed objects without an id",
         R"({"instrumentList":[{"productID":"rb","exchange":"SHFE"},{"instrumentID":""}]})", AnswerForm::Compressed},
        {"plain ids that are no text", R"({"instrumentList":[{"instrumentID":5},{"instrumentID":["rb2405"]}]})",
         AnswerForm::Plain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        MarketGetInstrumentMessage domestic(1, 0);
        EXPECT_FALSE(domestic.fromJson(answerOf(c.data, c.form)));
        EXPECT_EQ(domestic.result, -1);
        EXPECT_EQ(domestic.message, QStringLiteral("服务器返回的列表为空"));
        // Refusal leaves no records behind: [0,0,0] would otherwise make three records of
        // defaults.
        EXPECT_TRUE(domestic.instrumentList.isEmpty());
        MarketGetOuterInstrumentMessage outer(1, 0);
        EXPECT_FALSE(outer.fromJson(answerOf(c.data, c.form)));
        EXPECT_EQ(outer.result, -1);
        // One line each from the domestic and the overseas message. The count is taken before the
        // third message below reads anything, so that one cannot affect it.
        EXPECT_EQ(log.countAt(QStringLiteral("的应答已拒绝：服务器返回的列表为空"), LogCapture::Error), 2);
        // fromBody is given the data as it is, without a form, so it is tried for the plain rows
        // only and must refuse them for the same reason.
        if (c.form == AnswerForm::Plain) {
            MarketGetInstrumentMessage body(1, 0);
            EXPECT_FALSE(fromBody(body, c.data));
            EXPECT_EQ(body.message, QStringLiteral("服务器返回的列表为空"));
            EXPECT_TRUE(body.instrumentList.isEmpty());
        }
    }
}

// One element that names an instrument makes a list of every element, in the
// answer's order: those of nothing before it become records of defaults, as
// they always did.
TEST(InstrumentAnswerTest, OneNamedInstrumentKeepsEveryElementInOrder)
{
    // Two of the six elements have an id, at positions 3 and 5, so there are nameless elements
    // before the first and between the two. The array "other" also names an instrument, which must
    // not get into the list.
    const QByteArray data
        = R"({"instrumentList":[0,{},{"productID":"rb"},{"instrumentID":"rb2405","productID":"rb"},[],)"
          R"({"instrumentID":"ag2406"}],"other":[{"instrumentID":"x"}]})";
    // 0 is a plain answer, 1 a compressed one, and 2 reads the same data through fromBody; all
    // three must give the same six records.
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        MarketGetInstrumentMessage message(1, 0);
        if (form == 2)
            ASSERT_TRUE(fromBody(message, data)) << message.message.toStdString();
        else
            ASSERT_TRUE(message.fromJson(answerOf(data, form == 0 ? AnswerForm::Plain : AnswerForm::Compressed)))
                << message.message.toStdString();
        const QList<InstrumentModel> &list = message.instrumentList;
        ASSERT_EQ(list.size(), 6);
        const QStringList ids{"", "", "", "rb2405", "", "ag2406"};
        // Position 2 has a product but no id. Its product is kept, so a nameless object is read
        // like any other and not swapped for an empty record.
        const QStringList products{"", "", "rb", "rb", "", ""};
        for (int n = 0; n < list.size(); ++n) {
            EXPECT_EQ(list.at(n).instrumentID, ids.at(n)) << n;
            EXPECT_EQ(list.at(n).productID, products.at(n)) << n;
        }
    }
}

// Texts that repeat from record to record are shared within a bound: beyond
// it, and for values too long to share, every record still reads its own.
TEST(InstrumentAnswerTest, RecordsReadTheirOwnTextsBeyondTheSharedOnes)
{
    QByteArray list;
    // The product ids run through 5000 different values and then start again, so record 5003 has
    // "p3" just as record 3 does. The exchange is one letter repeated 40 times, in turn a, b and
    // c. Lowering the count to 5000 or less would leave no product id that repeats.
    const int count = 6000;
    for (int n = 0; n < count; ++n)
        list += QByteArray(n ? "," : "") + R"({"instrumentID":"i)" + QByteArray::number(n) + R"(","productID":"p)"
                + QByteArray::number(n % 5000) + R"(","exchange":")" + QByteArray(40, char('a' + n % 3)) + R"("})";
    MarketGetInstrumentMessage message(1, 0);
    ASSERT_TRUE(message.fromJson(answerOf("{\"instrumentList\":[" + list + "]}", AnswerForm::Compressed)));
    ASSERT_EQ(message.instrumentList.size(), count);
    for (int n = 0; n < count; ++n) {
        const InstrumentModel &record = message.instrumentList.at(n);
        // The expected texts are worked out from n again, so a text shared with the wrong record
        // shows at once, and ASSERT stops there instead of reporting thousands of records.
        ASSERT_EQ(record.productID, QStringLiteral("p%1").arg(n % 5000)) << n;
        ASSERT_EQ(record.exchange, QString(40, QChar('a' + n % 3))) << n;
    }
}

} // namespace
