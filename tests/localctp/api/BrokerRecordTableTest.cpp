// Field tables of the broker records: every byte of every record of every
// vendor header is covered by a table entry (or is padding), so no field is
// silently left off the wire; and records travel to JSON and back.

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "RecordCodec.h"
#include "localctp/api/BrokerTextCodec.h"
#include "localctp/api/velkranto/ThostFtdcTraderApi.h"
#include "localctp/api/velkrantoouter/ThostFtdcTraderApi.h"

namespace {

// Gives the alignment the compiler uses for a member of this kind. Text and single-character codes
// are made of char and may start at any byte, which the default covers; a new kind with a stricter
// alignment needs its own case, or check would expect its fields too early.
std::size_t alignmentOf(RecordCodec::Kind kind)
{
    switch (kind) {
    case RecordCodec::Kind::Int:
        return alignof(int);
    case RecordCodec::Kind::Double:
        return alignof(double);
    default:
        return 1;
    }
}

// Next multiple of align at or after n: 13 with 4 gives 16 / 4 * 4 = 16, and 16 stays 16. align
// must not be 0.
std::size_t roundUp(std::size_t n, std::size_t align)
{
    return (n + align - 1) / align * align;
}

// Each field must start where the compiler would put the next member, so a
// member missing from the table shows as a gap.
template <class Record>
std::string check(const char* name)
{
    // auto takes a copy, so sorting by offset leaves the codec's own table in its order.
    auto fields = RecordCodec::table<Record>();
    std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    // First byte after the fields seen so far; the first field must therefore start at 0.
    std::size_t end = 0;
    for (const auto& f : fields) {
        // After 13 bytes of text an int is expected at 16. If that int had no entry and the next
        // text started at 20, 20 would differ from 13 and the record would be reported. An entry
        // listed twice fails as well, since its offset lies before end.
        if (f.offset != roundUp(end, alignmentOf(f.kind)))
            return std::string(name) + ": member before " + f.name + " has no table entry";
        end = f.offset + f.size;
    }
    // The compiler pads a record to a multiple of its alignment: fields ending at 20 in a record
    // aligned to 8 make 24 bytes. A larger sizeof means that something follows the last entry.
    if (roundUp(end, alignof(Record)) != sizeof(Record))
        return std::string(name) + ": last member has no table entry";
    // An empty text means that no gap was found; the caller counts on this.
    return {};
}

// Runs check over the records of both vendor headers. The list is kept by hand: a new record is
// covered only once it has a line here. The name is passed as text next to the type because the
// template cannot print its own argument. Some velkranto records end in VKT and some do not, so
// take the name as its header spells it.
TEST(BrokerRecordTableTest, EveryMemberOfEveryRecordIsInItsTable)
{
    // All checks run before anything is reported, so one run names every record with a gap, though
    // only the first gap of each.
    const std::vector<std::string> problems = {
        check<velkrantoouter::CThostFtdcRspInfoField>("velkrantoouter::CThostFtdcRspInfoField"),
        check<velkrantoouter::CThostFtdcReqAuthenticateField>("velkrantoouter::CThostFtdcReqAuthenticateField"),
        check<velkrantoouter::CThostFtdcRspAuthenticateField>("velkrantoouter::CThostFtdcRspAuthenticateField"),
        check<velkrantoouter::CThostFtdcReqUserLoginField>("velkrantoouter::CThostFtdcReqUserLoginField"),
        check<velkrantoouter::CThostFtdcRspUserLoginField>("velkrantoouter::CThostFtdcRspUserLoginField"),
        check<velkrantoouter::CThostFtdcQryInvestorField>("velkrantoouter::CThostFtdcQryInvestorField"),
        check<velkrantoouter::CThostFtdcInvestorField>("velkrantoouter::CThostFtdcInvestorField"),
        check<velkrantoouter::CThostFtdcQryBrokerTradingParamsField>("velkrantoouter::CThostFtdcQryBrokerTradingParamsField"),
        check<velkrantoouter::CThostFtdcBrokerTradingParamsField>("velkrantoouter::CThostFtdcBrokerTradingParamsField"),
        check<velkrantoouter::CThostFtdcQrySettlementInfoField>("velkrantoouter::CThostFtdcQrySettlementInfoField"),
        check<velkrantoouter::CThostFtdcSettlementInfoField>("velkrantoouter::CThostFtdcSettlementInfoField"),
        check<velkrantoouter::CThostFtdcQrySettlementInfoConfirmField>("velkrantoouter::CThostFtdcQrySettlementInfoConfirmField"),
        check<velkrantoouter::CThostFtdcSettlementInfoConfirmField>("velkrantoouter::CThostFtdcSettlementInfoConfirmField"),
        check<velkrantoouter::CThostFtdcQryInstrumentField>("velkrantoouter::CThostFtdcQryInstrumentField"),
        check<velkrantoouter::CThostFtdcInstrumentField>("velkrantoouter::CThostFtdcInstrumentField"),
        check<velkrantoouter::CThostFtdcQryTradingAccountField>("velkrantoouter::CThostFtdcQryTradingAccountField"),
        check<velkrantoouter::CThostFtdcTradingAccountField>("velkrantoouter::CThostFtdcTradingAccountField"),
        check<velkrantoouter::CThostFtdcQryInvestorPositionField>("velkrantoouter::CThostFtdcQryInvestorPositionField"),
        check<velkrantoouter::CThostFtdcInvestorPositionField>("velkrantoouter::CThostFtdcInvestorPositionField"),
        check<velkrantoouter::CThostFtdcQryInstrumentMarginRateField>("velkrantoouter::CThostFtdcQryInstrumentMarginRateField"),
        check<velkrantoouter::CThostFtdcInstrumentMarginRateField>("velkrantoouter::CThostFtdcInstrumentMarginRateField"),
        check<velkrantoouter::CThostFtdcQryInstrumentCommissionRateField>("velkrantoouter::CThostFtdcQryInstrumentCommissionRateField"),
        check<velkrantoouter::CThostFtdcInstrumentCommissionRateField>("velkrantoouter::CThostFtdcInstrumentCommissionRateField"),
        check<velkrantoouter::CThostFtdcQryOrderField>("velkrantoouter::CThostFtdcQryOrderField"),
        check<velkrantoouter::CThostFtdcQryTradeField>("velkrantoouter::CThostFtdcQryTradeField"),
        check<velkrantoouter::CThostFtdcInputOrderField>("velkrantoouter::CThostFtdcInputOrderField"),
        check<velkrantoouter::CThostFtdcInputOrderActionField>("velkrantoouter::CThostFtdcInputOrderActionField"),
        check<velkrantoouter::CThostFtdcOrderActionField>("velkrantoouter::CThostFtdcOrderActionField"),
        check<velkrantoouter::CThostFtdcOrderField>("velkrantoouter::CThostFtdcOrderField"),
        check<velkrantoouter::CThostFtdcTradeField>("velkrantoouter::CThostFtdcTradeField"),
        check<velkranto::CThostFtdcRspInfoField>("velkranto::CThostFtdcRspInfoField"),
        check<velkranto::CThostFtdcReqAuthenticateFieldVKT>("velkranto::CThostFtdcReqAuthenticateFieldVKT"),
        check<velkranto::CThostFtdcRspAuthenticateFieldVKT>("velkranto::CThostFtdcRspAuthenticateFieldVKT"),
        check<velkranto::CThostFtdcReqUserLoginFieldVKT>("velkranto::CThostFtdcReqUserLoginFieldVKT"),
        check<velkranto::CThostFtdcRspUserLoginFieldVKT>("velkranto::CThostFtdcRspUserLoginFieldVKT"),
        check<velkranto::CThostFtdcQryInvestorFieldVKT>("velkranto::CThostFtdcQryInvestorFieldVKT"),
        check<velkranto::CThostFtdcInvestorFieldVKT>("velkranto::CThostFtdcInvestorFieldVKT"),
        check<velkranto::CThostFtdcQryBrokerTradingParamsFieldVKT>("velkranto::CThostFtdcQryBrokerTradingParamsFieldVKT"),
        check<velkranto::CThostFtdcBrokerTradingParamsField>("velkranto::CThostFtdcBrokerTradingParamsField"),
        check<velkranto::CThostFtdcQrySettlementInfoFieldVKT>("velkranto::CThostFtdcQrySettlementInfoFieldVKT"),
        check<velkranto::CThostFtdcSettlementInfoFieldVKT>("velkranto::CThostFtdcSettlementInfoFieldVKT"),
        check<velkranto::CThostFtdcQrySettlementInfoConfirmFieldVKT>("velkranto::CThostFtdcQrySettlementInfoConfirmFieldVKT"),
        check<velkranto::CThostFtdcSettlementInfoConfirmFieldVKT>("velkranto::CThostFtdcSettlementInfoConfirmFieldVKT"),
        check<velkranto::CThostFtdcQryInstrumentFieldVKT>("velkranto::CThostFtdcQryInstrumentFieldVKT"),
        check<velkranto::CThostFtdcInstrumentFieldVKT>("velkranto::CThostFtdcInstrumentFieldVKT"),
        check<velkranto::CThostFtdcQryTradingAccountFieldVKT>("velkranto::CThostFtdcQryTradingAccountFieldVKT"),
        check<velkranto::CThostFtdcTradingAccountFieldVKT>("velkranto::CThostFtdcTradingAccountFieldVKT"),
        check<velkranto::CThostFtdcQryInvestorPositionFieldVKT>("velkranto::CThostFtdcQryInvestorPositionFieldVKT"),
        check<velkranto::CThostFtdcInvestorPositionFieldVKT>("velkranto::CThostFtdcInvestorPositionFieldVKT"),
        check<velkranto::CThostFtdcQryInstrumentMarginRateFieldVKT>("velkranto::CThostFtdcQryInstrumentMarginRateFieldVKT"),
        check<velkranto::CThostFtdcInstrumentMarginRateFieldVKT>("velkranto::CThostFtdcInstrumentMarginRateFieldVKT"),
        check<velkranto::CThostFtdcQryInstrumentCommissionRateFieldVKT>("velkranto::CThostFtdcQryInstrumentCommissionRateFieldVKT"),
        check<velkranto::CThostFtdcInstrumentCommissionRateField>("velkranto::CThostFtdcInstrumentCommissionRateField"),
        check<velkranto::CThostFtdcQryOrderFieldVKT>("velkranto::CThostFtdcQryOrderFieldVKT"),
        check<velkranto::CThostFtdcQryTradeFieldVKT>("velkranto::CThostFtdcQryTradeFieldVKT"),
        check<velkranto::CThostFtdcInputOrderFieldVKT>("velkranto::CThostFtdcInputOrderFieldVKT"),
        check<velkranto::CThostFtdcInputOrderActionFieldVKT>("velkranto::CThostFtdcInputOrderActionFieldVKT"),
        check<velkranto::CThostFtdcOrderActionFieldVKT>("velkranto::CThostFtdcOrderActionFieldVKT"),
        check<velkranto::CThostFtdcOrderFieldVKT>("velkranto::CThostFtdcOrderFieldVKT"),
        check<velkranto::CThostFtdcTradeFieldVKT>("velkranto::CThostFtdcTradeFieldVKT"),
    };
    for (const auto& p : problems)
        EXPECT_TRUE(p.empty()) << p;
}

// Sends one filled record through toJson and fromJson and compares the two records as raw memory,
// so a field that is lost, shifted or followed by stray bytes fails the test.
TEST(BrokerRecordTableTest, RecordTravelsToJsonAndBack)
{
    velkrantoouter::CThostFtdcOrderField order;
    // Clears the padding between members too; the memcmp at the end compares it along with the
    // fields.
    std::memset(&order, 0, sizeof order);
    std::strcpy(order.InstrumentID, "CL2603");
    std::strcpy(order.OrderRef, "000000000012");
    order.Direction = '1';
    std::strcpy(order.CombOffsetFlag, "0");
    // 71.25 has an exact binary form, so comparing bytes is fair for this field.
    order.LimitPrice = 71.25;
    order.VolumeTotalOriginal = 3;
    order.SessionID = -7;
    // The literal is UTF-8 while the record holds GB18030, so this field goes through the
    // conversion in both directions.
    BrokerTextCodec::copyToField(order.StatusMsg, "全部成交");

    const auto json = RecordCodec::toJson(order);
    EXPECT_EQ(json["StatusMsg"], "全部成交");
    // A single-character code travels as a text of one character, not as the number of that
    // character.
    EXPECT_EQ(json["Direction"], "1");
    EXPECT_EQ(json["SessionID"], -7);
    EXPECT_FALSE(json.contains("OrderSysID")) << "empty texts are left out";
    EXPECT_FALSE(json.contains("OrderStatus")) << "zero codes are left out";

    velkrantoouter::CThostFtdcOrderField back;
    // Fields left out of the JSON are not named in it, so they can equal those in order only if
    // back starts out as zeros.
    std::memset(&back, 0, sizeof back);
    std::string problems;
    RecordCodec::fromJson(json, back, &problems);
    // Nothing may be reported for JSON that toJson itself made, including the fields it left out.
    EXPECT_TRUE(problems.empty()) << problems;
    EXPECT_EQ(std::memcmp(&order, &back, sizeof order), 0);
}

// Feeds fromJson values that do not fit their fields and expects each to be skipped and named
// while the good one, OrderRef, still arrives: one bad field must not cost the rest of the record.
TEST(BrokerRecordTableTest, FieldsOfTheWrongKindAreSkippedAndNamed)
{
    // A number for a text, two characters for a one-character code, a fraction for an int, a text
    // for a double, and two integers outside the range of int: 4294967296 is 2 to the 32nd, and
    // 18446744073709551615 is the largest unsigned 64-bit value.
    const nlohmann::json json = {{"InstrumentID", 5}, {"Direction", "01"}, {"VolumeTotal", 1.5},
                                 {"SessionID", 4294967296LL}, {"LimitPrice", "x"}, {"OrderRef", "12"},
                                 {"FrontID", 18446744073709551615ULL}, {"Unknown", 1}};
    velkranto::CThostFtdcOrderFieldVKT order;
    // The checks for 0 below show that a field was left alone only because every byte starts as 0.
    std::memset(&order, 0, sizeof order);
    std::string problems;
    RecordCodec::fromJson(json, order, &problems);
    EXPECT_STREQ(order.OrderRef, "12");
    EXPECT_EQ(order.InstrumentID[0], 0);
    EXPECT_EQ(order.Direction, 0);
    EXPECT_EQ(order.VolumeTotal, 0);
    // Cutting 4294967296 to 32 bits would also give 0, so for this field the proof is its name in
    // problems.
    EXPECT_EQ(order.SessionID, 0);
    // Narrowing this value to int would give -1, so 0 shows that it was not converted.
    EXPECT_EQ(order.FrontID, 0);
    // Searched by name, so the test does not depend on the order or separator of the list.
    for (const char* name : {"InstrumentID", "Direction", "VolumeTotal", "SessionID", "LimitPrice", "FrontID"})
        EXPECT_NE(problems.find(name), std::string::npos) << name;
    // A key without a field in the record is passed over silently, so a sender may add fields
    // without causing reports.
    EXPECT_EQ(problems.find("Unknown"), std::string::npos);
}

TEST(BrokerRecordTableTest, RawBytesReachTheFieldUnchanged)
{
    // "中文" is D6 D0 CE C4 in GB18030; a statement piece may end after D6.
    velkranto::CThostFtdcSettlementInfoFieldVKT piece;
    // The zero after the single byte also ends the text that is read back from Content.
    std::memset(&piece, 0, sizeof piece);
    std::string problems;
    // An object with the key bytes carries base64 that goes into the field without conversion.
    // 1g== is the one byte D6, half a character; sent as text it could not survive, because the
    // codec turns an incomplete character into a question mark.
    RecordCodec::fromJson({{"Content", {{"bytes", "1g=="}}}, {"BrokerID", {{"bytes", "not base64!"}}}}, piece, &problems);
    EXPECT_EQ(std::string(piece.Content), "\xD6");
    EXPECT_EQ(piece.BrokerID[0], 0);
    // An exact match: only the undecodable value is named, and Content is not.
    EXPECT_EQ(problems, "BrokerID");
}

// Writes the same JSON into the input order records of both headers, whose InstrumentID widths
// differ, and expects each to keep as much as it has room for.
TEST(BrokerRecordTableTest, LongTextIsCutAtACharacterBoundaryOfTheNarrowerGeneration)
{
    // 40 characters fit the wide field but exceed the 30 that the narrow one can hold before its
    // terminator.
    const std::string id(40, 'A');
    velkrantoouter::CThostFtdcInputOrderField wide;
    velkranto::CThostFtdcInputOrderFieldVKT narrow;
    std::memset(&wide, 0, sizeof wide);
    std::memset(&narrow, 0, sizeof narrow);
    // The problem list is optional; null means that the caller does not want it.
    RecordCodec::fromJson({{"InstrumentID", id}, {"BrokerID", "经纪公司代码"}}, wide, nullptr);
    RecordCodec::fromJson({{"InstrumentID", id}, {"BrokerID", "经纪公司代码"}}, narrow, nullptr);
    EXPECT_EQ(std::string(wide.InstrumentID), id);
    // The first 30 characters remain: a text that is too long is cut, not skipped like a value of
    // the wrong kind.
    EXPECT_EQ(std::string(narrow.InstrumentID), id.substr(0, 30));
    // BrokerID holds 10 bytes: five whole characters, never half of the sixth.
    EXPECT_EQ(BrokerTextCodec::toUtf8(narrow.BrokerID), "经纪公司代");
}

} // namespace
