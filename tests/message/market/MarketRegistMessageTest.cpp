/*
 * Drives quote-registration messages, domestic, overseas and one that sends nothing, through two
 * parameterized tests. Each table row holds a factory, the exact JSON text expected as the request
 * and the text expected from toString. Both tests call the factory themselves, so an answer read
 * in one test cannot leave anything behind for the other.
 */
#include "message/market/MarketOuterRegistMessage.h"
#include "message/market/MarketRegistMessage.h"
#include "message/market/MarketRegistNoImplMessage.h"

#include "message/market/RequestAnswer.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using MessageFactory = std::function<std::unique_ptr<MarketMessageBase>()>;

struct RegistCase
{
    const char *name;
    MessageFactory make;
    const char *request;
    const char *description;
};

// Only two of the three keys reach the request. "rb2510" has no point and therefore no exchange,
// and "AB.X.Y" is cut to instrument AB on exchange X. The description still counts all three keys
// (icodesize1:3).
const QStringList twoOuterKeys{"CL2501.NYMEX", "rb2510", "AB.X.Y"};

const RegistCase registCases[] = {
    {"domestic one list",
     [] {
         return std::make_unique<MarketRegistMessage>(81234, 10, true,
                                                      QStringList{"rb2510", "ag2512"});
     },
     R"({"command":101,"instrumentList1":["rb2510","ag2512"],"needSnapshot1":true,"pushType1":10,"session":81234,"version":1})",
     "MarketRegistMessage sessionid:81234 regtype1:10 snapshot1:1 icodesize1:2"},
    {"domestic empty list",
     [] { return std::make_unique<MarketRegistMessage>(4, 0, false, QStringList()); },
     R"({"command":101,"instrumentList1":[],"needSnapshot1":false,"pushType1":0,"session":4,"version":1})",
     "MarketRegistMessage sessionid:4 regtype1:0 snapshot1:0 icodesize1:0"},
    {"domestic two lists",
     [] {
         // The longer constructor adds instrumentList2, needSnapshot2 and pushType2 to the
         // request. Rows built with one list expect those keys to be absent, not empty.
         return std::make_unique<MarketRegistMessage>(7, 10, true, QStringList{"a1", "b2", "c3"}, 5,
                                                      true, QStringList{"d4", "e5"});
     },
     R"({"command":101,"instrumentList1":["a1","b2","c3"],"instrumentList2":["d4","e5"],"needSnapshot1":true,"needSnapshot2":true,"pushType1":10,"pushType2":5,"session":7,"version":1})",
     "MarketRegistMessage sessionid:7 regtype1:10 snapshot1:1 icodesize1:3    regtype2:5 "
     "snapshot2:1 icodesize2:2"},
    {"overseas keys as objects, domestic ids left out, third part dropped",
     [] { return std::make_unique<MarketOuterRegistMessage>(9, 5, false, twoOuterKeys); },
     R"({"command":101,"instrumentList1":[{"exchangeID":"NYMEX","instrumentID":"CL2501"},{"exchangeID":"X","instrumentID":"AB"}],"needSnapshot1":false,"pushType1":5,"session":9,"version":1})",
     "MarketOuterRegistMessage sessionid:9 regtype1:5 snapshot1:0 icodesize1:3"},
    {"overseas two lists",
     [] {
         // The first list loses its only key for want of an exchange, yet instrumentList1 must
         // still be written as an empty array.
         return std::make_unique<MarketOuterRegistMessage>(9, 10, true, QStringList{"rb2510"}, 5,
                                                           true, QStringList{"CL2501.NYMEX"});
     },
     R"({"command":101,"instrumentList1":[],"instrumentList2":[{"exchangeID":"NYMEX","instrumentID":"CL2501"}],"needSnapshot1":true,"needSnapshot2":true,"pushType1":10,"pushType2":5,"session":9,"version":1})",
     "MarketOuterRegistMessage sessionid:9 regtype1:10 snapshot1:1 icodesize1:1    regtype2:5 "
     "snapshot2:1 icodesize2:1"},
    {"no request needed", [] { return std::make_unique<MarketRegistNoImplMessage>(5); },
     R"({"command":0,"session":5,"version":1})", "QuoteRegistNoImplMessage sessionid:5"},
};

class RegistMessageTest : public ::testing::TestWithParam<RegistCase>
{
};

TEST_P(RegistMessageTest, WritesTheRequestAndDescribesItself)
{
    const auto message = GetParam().make();
    EXPECT_EQ(requestText(*message).toStdString(), GetParam().request);
    EXPECT_EQ(message->toString().toStdString(), GetParam().description);
}

TEST_P(RegistMessageTest, ReadsOnlyTheHeaderAndAlwaysSucceeds)
{
    const auto message = GetParam().make();
    // The body is marked as compressed but cannot be unpacked, and the result is a failure.
    // fromJson must still return true, so a caller learns of a refused registration from result
    // and message, not from the return value.
    QJsonObject failed = answerHeader(3);
    failed.insert("c", 1);
    failed.insert("data", "not base64 of anything");
    EXPECT_TRUE(message->fromJson(failed));
    EXPECT_TRUE(message->parseResult);
    EXPECT_EQ(message->result, 3);
    EXPECT_EQ(message->message, "failed");
}

// GoogleTest takes only letters, digits and underscores in these names, while the row names hold
// spaces and commas, hence caseName.
INSTANTIATE_TEST_SUITE_P(Cases, RegistMessageTest, ::testing::ValuesIn(registCases),
                         [](const auto &info) { return caseName(info.param.name); });

} // namespace
