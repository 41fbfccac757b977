/*
 * Checks the requests, records and descriptions of the product, option product and exchange list
 * messages, domestic and overseas. Tables pair a message factory with its expected texts and an
 * accessor for the records, so one test body serves several classes: it builds a message, compares
 * the request, feeds an answer to fromJson and inspects the list. The tests of single elements go
 * through domesticProducts, which wraps one JSON element in a plain answer. A shared rule is that
 * a list element which is no object still becomes a record of defaults.
 */
#include "message/market/MarketGetExchangeMessage.h"
#include "message/market/MarketGetOptionProductMessage.h"
#include "message/market/MarketGetOuterExchangeMessage.h"
#include "message/market/MarketGetOuterProductMessage.h"
#include "message/market/MarketGetProductMessage.h"

#include "message/market/RequestAnswer.h"
#include "support/CaseName.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using MessageFactory = std::function<std::unique_ptr<MarketMessageBase>()>;
using ProductsOf = std::function<QList<ProductModel>(MarketMessageBase &)>;

// Takes a pointer to member, so classes whose lists have different names can share a table column.
// The message passed to the result must really be a Message, as the cast is unchecked.
template <typename Message>
ProductsOf productsOf(QList<ProductModel> Message::*member)
{
    return [member](MarketMessageBase &message) { return static_cast<Message &>(message).*member; };
}

struct ProductListCase
{
    const char *name;
    MessageFactory make;
    const char *request;
    const char *arrayKey;
    ProductsOf list;
    // The full toString text expected once the two-element answer of BuildsOneProductPerElement
    // has been read. Changing the number of elements there means changing productCount here.
    const char *description;
    bool outer;
};

// The domestic and overseas product lists expect the same request text, so the request alone does
// not tell them apart; the outer column marks the difference in the records.
const ProductListCase productCases[] = {
    {"products", [] { return std::make_unique<MarketGetProductMessage>(3); },
     R"({"command":129,"session":3,"version":1})", "productList",
     productsOf(&MarketGetProductMessage::productList),
     "MarketGetProductMessage sessionid:3 productCount:2", false},
    {"option products", [] { return std::make_unique<MarketGetOptionProductMessage>(3); },
     R"({"command":130,"session":3,"version":1})", "optionProductList",
     productsOf(&MarketGetOptionProductMessage::optionProductList),
     "MarketGetOptionProductMessage sessionid:3 productCount:2", false},
    {"overseas products", [] { return std::make_unique<MarketGetOuterProductMessage>(3); },
     R"({"command":129,"session":3,"version":1})", "productList",
     productsOf(&MarketGetOuterProductMessage::productList),
     "MarketGetOuterProductMessage sessionid:3 productCount:2", true},
};

class ProductListTest : public ::testing::TestWithParam<std::tuple<ProductListCase, AnswerForm>>
{
protected:
    const ProductListCase &listCase() const { return std::get<0>(GetParam()); }
    AnswerForm form() const { return std::get<1>(GetParam()); }
};

TEST_P(ProductListTest, WritesTheEnvelopeOnly)
{
    // Turned into a std::string, so that the comparison is by content and not by pointer.
    EXPECT_EQ(requestText(*listCase().make()).toStdString(), listCase().request);
}

TEST_P(ProductListTest, BuildsOneProductPerElement)
{
    const ProductListCase &c = listCase();
    // The second element is a bare 7, there to show what becomes of an element without members.
    const QByteArray data = "{\"" + QByteArray(c.arrayKey) + R"(": [
        {"productID": "AB", "name": "甲", "exchange": "EXA", "tick": 0.2,
         "tradeTime": ["21:00-02:30,1,0", "09:00-10:15,0,0"]},
        7]})";
    const auto message = c.make();
    ASSERT_TRUE(message->fromJson(answerOf(data, form())));
    const QList<ProductModel> products = c.list(*message);
    ASSERT_EQ(products.size(), 2);

    const ProductModel &p = products.at(0);
    // The overseas ID is the product, a point and the exchange: "AB" and "EXA" give "AB.EXA". The
    // domestic ID is taken as sent.
    EXPECT_EQ(p.productID, c.outer ? "AB.EXA" : "AB");
    EXPECT_EQ(p.name, QString::fromUtf8("甲"));
    EXPECT_EQ(p.exchange, "EXA");
    EXPECT_TRUE(p.valid);
    EXPECT_EQ(p.outer, c.outer);
    // Compared with the float 0.2f, since the JSON number is a double and narrowing it changes the
    // value.
    EXPECT_EQ(p.tick, 0.2f);
    EXPECT_EQ(p.tickDecimals, 1);
    EXPECT_EQ(p.tradeStatus, 0);
    ASSERT_EQ(p.tradeTime.size(), 2);
    // A time becomes hours times 100 plus minutes: 21:00 is 2100 and 02:30 is 230. The end can be
    // smaller than the start when a segment runs past midnight.
    EXPECT_EQ(p.tradeTime.at(0).startTime, 2100);
    EXPECT_EQ(p.tradeTime.at(0).endTime, 230);
    EXPECT_EQ(p.tradeTime.at(0).night, 1);
    EXPECT_EQ(p.tradeTime.at(1).startTime, 900);
    EXPECT_EQ(p.tradeTime.at(1).endTime, 1015);
    EXPECT_EQ(p.tradeTime.at(1).night, 0);

    // An element that is not an object is still a valid product of defaults.
    const ProductModel &m = products.at(1);
    // With both parts empty, the overseas ID is still joined and leaves just the point.
    EXPECT_EQ(m.productID, c.outer ? "." : "");
    EXPECT_TRUE(m.valid);
    EXPECT_EQ(m.outer, c.outer);
    EXPECT_TRUE(m.tradeTime.isEmpty());

    // The count in the description is 2, so it includes the element that was no object.
    EXPECT_EQ(message->toString().toStdString(), c.description);
}

INSTANTIATE_TEST_SUITE_P(Lists, ProductListTest,
                         ::testing::Combine(::testing::ValuesIn(productCases),
                                            ::testing::Values(AnswerForm::Plain,
                                                              AnswerForm::Compressed)),
                         [](const auto &info) {
                             // gtest parameter names allow no spaces, which "option products" has,
                             // and must be unique; the suffix keeps the two forms of one case
                             // apart.
                             return caseName(std::get<0>(info.param).name)
                                    + (std::get<1>(info.param) == AnswerForm::Plain ? "_Plain" : "_Compressed");
                         });

// Takes the element as raw JSON text, so callers can pass malformed shapes too. A failed read does
// not stop the test here, hence callers assert the list size before indexing.
QList<ProductModel> domesticProducts(const QByteArray &element)
{
    MarketGetProductMessage message(1);
    EXPECT_TRUE(
        message.fromJson(answerOf("{\"productList\":[" + element + "]}", AnswerForm::Plain)));
    return message.productList;
}

TEST(ProductElementTest, TradeTimeEntries)
{
    // The expected values have narrow types because the numbers wrap on reading: 300 becomes 300 -
    // 256 = 44 in a signed byte.
    struct Segment
    {
        qint16 startTime;
        qint16 endTime;
        qint8 night;
        qint8 flag;
    };
    // What matters is the shape of an entry, not its digits. "ab:cd-ef,x,y" has a range and two
    // numbers, so it gives a segment of zeros without a log line, and a third time in the range is
    // dropped silently. Entries without a range, or that are no string, give no segment and are
    // logged.
    const struct
    {
        const char *entry;
        std::vector<Segment> segments;
        bool logged;
    } cases[] = {
        {R"("21:00-23:00,1,0")", {{2100, 2300, 1, 0}}, false},
        {R"("09:00-10:15,0,0")", {{900, 1015, 0, 0}}, false},
        {R"("13:30-15:00,0,2")", {{1330, 1500, 0, 2}}, false},
        // low 8 bits of 300 and of -1
        {R"("21:00-23:00,300,-1")", {{2100, 2300, 44, -1}}, false},
        {R"("ab:cd-ef,x,y")", {{0, 0, 0, 0}}, false},
        {R"("21:00-23:00-01:00,1,0")", {{2100, 2300, 1, 0}}, false},
        // malformed entries: missing parts count as 0, no range skips the entry
        {R"("21:00-23:00")", {{2100, 2300, 0, 0}}, true},
        {R"("21:00-23:00,1")", {{2100, 2300, 1, 0}}, true},
        {R"("21:00")", {}, true},
        {R"(",1,0")", {}, true},
        {R"("")", {}, true},
        {"930", {}, true},
        {"null", {}, true},
    };
    for (const auto &c : cases) {
        // A new capture per entry, so that the count below is 0 or 1 for this entry alone.
        LogCapture log;
        const QList<ProductModel> products
            = domesticProducts(R"({"productID":"rb","tradeTime":[)" + QByteArray(c.entry) + "]}");
        ASSERT_EQ(products.size(), 1) << c.entry;
        const QVector<ProductTradeTimeSegment> &segments = products.at(0).tradeTime;
        // Fatal on purpose: the loop indexes both lists by the same position.
        ASSERT_EQ(segments.size(), int(c.segments.size())) << c.entry;
        for (int i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments.at(i).startTime, c.segments[i].startTime) << c.entry;
            EXPECT_EQ(segments.at(i).endTime, c.segments[i].endTime) << c.entry;
            EXPECT_EQ(segments.at(i).night, c.segments[i].night) << c.entry;
            EXPECT_EQ(segments.at(i).flag, c.segments[i].flag) << c.entry;
        }
        // The searched text contains the product ID rb, so it depends on the productID in the
        // element above.
        EXPECT_EQ(log.count(QString::fromUtf8("品种rb的交易时段")), c.logged ? 1 : 0) << c.entry;
    }
}

TEST(ProductElementTest, TicksAndMissingTradeTime)
{
    // The decimals follow the tick: 1 gives 0, 2.5 gives 1 and 0.25 gives 2. A tick sent as a
    // string is not converted and stays 0, and a tradeTime that is a string instead of an array
    // gives no segments. A float ends near 3.4e38 and its normal range starts near 1.2e-38, so
    // 1e39 and 1e-39 both fall outside.
    const struct
    {
        const char *element;
        float tick;
        int tickDecimals;
        int segments;
    } cases[] = {
        {R"({"tick":0.2})", 0.2f, 1, 0},
        {R"({"tick":1})", 1.0f, 0, 0},
        {R"({"tick":0.25,"tradeTime":[]})", 0.25f, 2, 0},
        {R"({"tick":2.5,"tradeTime":"21:00-23:00,1,0"})", 2.5f, 1, 0},
        {R"({"tick":"0.5"})", 0.0f, 0, 0},
        // Beyond what a float holds, or below its normal range: absent.
        {R"({"tick":1e39})", 0.0f, 0, 0},
        {R"({"tick":4.9e-324})", 0.0f, 0, 0},
        {R"({"tick":1e-39})", 0.0f, 0, 0},
    };
    for (const auto &c : cases) {
        const QList<ProductModel> products = domesticProducts(c.element);
        ASSERT_EQ(products.size(), 1) << c.element;
        EXPECT_EQ(products.at(0).tick, c.tick) << c.element;
        EXPECT_EQ(products.at(0).tickDecimals, c.tickDecimals) << c.element;
        EXPECT_EQ(products.at(0).tradeTime.size(), c.segments) << c.element;
        // An unusable tick does not make the product invalid.
        EXPECT_TRUE(products.at(0).valid) << c.element;
    }
}

TEST(ProductElementTest, OverseasProductWithoutExchangeEndsInThePoint)
{
    MarketGetOuterProductMessage message(1);
    ASSERT_TRUE(
        message.fromJson(answerOf(R"({"productList":[{"productID":"AB"}]})", AnswerForm::Plain)));
    ASSERT_EQ(message.productList.size(), 1);
    // The point is added even without an exchange, so an overseas ID keeps its form.
    EXPECT_EQ(message.productList.at(0).productID, "AB.");
    EXPECT_TRUE(message.productList.at(0).outer);
}

TEST(ProductElementTest, TheOtherListsKeyIsIgnored)
{
    MarketGetProductMessage products(1);
    // An answer lacking the expected list is a success with no products, not a failure.
    EXPECT_TRUE(products.fromJson(
        answerOf(R"({"optionProductList":[{"productID":"AB"}]})", AnswerForm::Plain)));
    EXPECT_TRUE(products.productList.isEmpty());

    MarketGetOptionProductMessage options(1);
    EXPECT_TRUE(
        options.fromJson(answerOf(R"({"productList":[{"productID":"AB"}]})", AnswerForm::Plain)));
    EXPECT_TRUE(options.optionProductList.isEmpty());
}

struct ExchangeCase
{
    const char *name;
    MessageFactory make;
    const char *request;
    std::function<QList<ExchangeModel>(MarketMessageBase &)> list;
    // Holds %1 for the number of exchanges, filled in by the test after reading.
    const char *description;
    bool outer;
};

const ExchangeCase exchangeCases[] = {
    {"domestic", [] { return std::make_unique<MarketGetExchangeMessage>(5); },
     R"({"command":128,"session":5,"version":1})",
     [](MarketMessageBase &m) { return static_cast<MarketGetExchangeMessage &>(m).exchangeList; },
     "MarketGetExchangeMessage sessionid:5 exchangeCount:%1", false},
    {"overseas", [] { return std::make_unique<MarketGetOuterExchangeMessage>(5); },
     R"({"command":128,"session":5,"version":1})",
     [](MarketMessageBase &m) {
         return static_cast<MarketGetOuterExchangeMessage &>(m).exchangeList;
     },
     "MarketGetOuterExchangeMessage sessionid:5 exchangeCount:%1", true},
};

TEST(ExchangeListTest, RequestsAndRecords)
{
    for (const ExchangeCase &c : exchangeCases) {
        const auto message = c.make();
        EXPECT_EQ(requestText(*message).toStdString(), c.request) << c.name;
        ASSERT_TRUE(message->fromJson(answerOf(
            R"({"exchangeList":[{"code":"NYMEX","name":"纽约商品","simplifiedName":"NY"},"x"]})",
            AnswerForm::Compressed)))
            << c.name;
        const QList<ExchangeModel> exchanges = c.list(*message);
        ASSERT_EQ(exchanges.size(), 2) << c.name;
        EXPECT_EQ(exchanges.at(0).code, "NYMEX") << c.name;
        EXPECT_EQ(exchanges.at(0).name, QString::fromUtf8("纽约商品")) << c.name;
        // The same answer goes to both classes, but the domestic one leaves the short name empty.
        EXPECT_EQ(exchanges.at(0).simplifiedName, c.outer ? "NY" : "") << c.name;
        EXPECT_EQ(exchanges.at(0).outer, c.outer) << c.name;
        EXPECT_EQ(exchanges.at(1).code, "") << c.name;
        // The outer mark comes from the message class and not from the element, so the record made
        // from "x" has it too.
        EXPECT_EQ(exchanges.at(1).outer, c.outer) << c.name;
        EXPECT_EQ(message->toString(), QString::fromLatin1(c.description).arg(2)) << c.name;
    }
}

TEST(ProductAnswerTest, PayloadOutcomes)
{
    // The exchange lists take a compressed payload of zero bytes as a success
    // with no exchanges; the product lists take it as a failure.
    for (const AnswerOutcome &o :
         payloadOutcomes(R"({"exchangeList":[{"code":"A"}],"productList":[{"productID":"A"}]})")) {
        // The payload holds both lists, so the same outcomes serve all four classes. Each gets a
        // new message per outcome, as records left from an earlier one would spoil the counts.
        MarketGetExchangeMessage exchanges(1);
        expectOutcome(exchanges, o, MarketAnswerReader::EmptySucceeds);
        EXPECT_EQ(exchanges.exchangeList.size(), o.fillsRecords ? 1 : 0) << o.name;
        MarketGetOuterExchangeMessage outerExchanges(1);
        expectOutcome(outerExchanges, o, MarketAnswerReader::EmptySucceeds);
        MarketGetProductMessage products(1);
        expectOutcome(products, o, MarketAnswerReader::EmptyFails);
        EXPECT_EQ(products.productList.size(), o.fillsRecords ? 1 : 0) << o.name;
        MarketGetOuterProductMessage outerProducts(1);
        expectOutcome(outerProducts, o, MarketAnswerReader::EmptyFails);
    }
}

} // namespace
