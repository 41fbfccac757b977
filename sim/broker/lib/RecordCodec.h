#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

// Record <-> JSON by field name (wire contract: sim/broker/PROTOCOL.md).
//
// A record's field table is found at compile time: every name of
// VK_BROKER_FIELD_NAMES that the record type has becomes an entry, so the
// variant records of another vendor (fewer fields, other widths, other type
// names) need no table of their own; a vendor that brings a new field name
// adds it to the list. Texts travel as UTF-8 in JSON and as GB18030 in the
// records, single-character codes as one-character strings, numbers as
// numbers.
#define VK_BROKER_FIELD_NAMES(X)                                                                   \
    X(AccountID) X(ActionDate) X(ActionFlag) X(ActionTime) X(Algorithm) X(AppID) X(AppType)        \
    X(Available)                                                                                   \
    X(AuthCode) X(AvailIncludeCloseProfit) X(Balance) X(BrokerID) X(BusinessUnit) X(CZCETime)     \
    X(CancelTime) X(CashIn) X(CloseProfit) X(CloseRatioByMoney) X(CloseRatioByVolume) X(CloseVolume) \
    X(CloseTodayRatioByMoney) X(CloseTodayRatioByVolume) X(ClientIPAddress) X(CombHedgeFlag)       \
    X(CombOffsetFlag) X(Commission) X(ConfirmDate) X(ConfirmTime) X(Content)                       \
    X(ContingentCondition) X(CurrMargin) X(CurrencyID) X(DCETime) X(Deposit) X(Direction)          \
    X(ErrorID) X(ErrorMsg) X(ExchangeID) X(ExchangeRate) X(FFEXTime) X(ForceCloseReason)           \
    X(FrontID) X(FrozenCash) X(FrozenCommission) X(FrozenMargin) X(GFEXTime) X(GTDDate)            \
    X(HedgeFlag) X(INETime) X(InsertDate) X(InsertTime) X(InstrumentID) X(InstrumentName)          \
    X(InvestUnitID) X(InvestorID) X(InvestorName) X(InvestorRange) X(IsActive) X(IsAutoSuspend)    \
    X(IsRelative) X(LimitPrice) X(LoginTime) X(LongMarginRatioByMoney) X(LongMarginRatioByVolume)  \
    X(MacAddress) X(MarginPriceType) X(MaxOrderRef) X(MinVolume) X(OffsetFlag) X(OpenCost)         \
    X(OpenRatioByMoney) X(OpenRatioByVolume) X(OpenVolume) X(OptionRoyaltyPriceType) X(OrderActionRef) \
    X(OrderActionStatus) X(OrderLocalID) X(OrderPriceType) X(OrderRef) X(OrderStatus)              \
    X(OrderSubmitStatus) X(OrderSysID) X(Password) X(PosiDirection) X(Position) X(PositionCost)    \
    X(PositionDate) X(PositionProfit) X(PreBalance) X(PreSettlementPrice) X(Price) X(PriceTick)    \
    X(ProductClass) X(ProductID) X(RequestID) X(SHFETime) X(SequenceNo) X(SessionID)               \
    X(SettlementID) X(SettlementPrice) X(ShortMarginRatioByMoney) X(ShortMarginRatioByVolume)      \
    X(StatusMsg) X(StopPrice) X(SysVersion) X(SystemName) X(TimeCondition) X(TimeZone)             \
    X(TodayPosition) X(TradeDate) X(TradeID) X(TradeTime) X(TradingDay) X(UseMargin)               \
    X(UserForceClose) X(UserID) X(UserProductInfo) X(Volume) X(VolumeChange) X(VolumeCondition)    \
    X(VolumeMultiple) X(VolumeTotal) X(VolumeTotalOriginal) X(VolumeTraded) X(Withdraw)            \
    X(YdPosition)

class RecordCodec
{
public:
    enum class Kind { Text, Char, Int, Double };

    struct Field
    {
        const char* name;
        std::size_t offset;
        std::size_t size;
        Kind kind;
    };
    using Table = std::vector<Field>;

    template <class Record>
    static const Table& table();

    // Fields at zero/empty are left out (the contract reads a missing field
    // as empty/zero).
    static nlohmann::json toJson(const void* record, const Table& fields);
    // record must be zeroed by the caller. Fields of the wrong JSON type are
    // skipped and named in problems; unknown names are ignored (a newer front
    // may send fields an older record generation does not have).
    static void fromJson(const nlohmann::json& object, void* record, const Table& fields, std::string* problems);

    template <class Record>
    static nlohmann::json toJson(const Record& record)
    {
        return toJson(&record, table<Record>());
    }
    template <class Record>
    static void fromJson(const nlohmann::json& object, Record& record, std::string* problems)
    {
        fromJson(object, &record, table<Record>(), problems);
    }

    template <class Member>
    static constexpr Kind kindOf()
    {
        if constexpr (std::is_array_v<Member>) {
            static_assert(std::is_same_v<std::remove_extent_t<Member>, char>, "text fields are char arrays");
            return Kind::Text;
        } else if constexpr (std::is_same_v<Member, char>) {
            return Kind::Char;
        } else if constexpr (std::is_same_v<Member, int>) {
            return Kind::Int;
        } else {
            static_assert(std::is_same_v<Member, double>, "record fields are char arrays, char, int or double");
            return Kind::Double;
        }
    }
};

namespace recordcodec_detail {

#define VK_BROKER_FIELD_DETECT(Name)                                                               \
    template <class R, class = void>                                                               \
    struct Has##Name : std::false_type {};                                                         \
    template <class R>                                                                             \
    struct Has##Name<R, std::void_t<decltype(&R::Name)>> : std::true_type {};                      \
    template <class R>                                                                             \
    void add##Name(RecordCodec::Table& out)                                                        \
    {                                                                                              \
        if constexpr (Has##Name<R>::value)                                                         \
            out.push_back({#Name, offsetof(R, Name), sizeof(R::Name),                              \
                           RecordCodec::kindOf<std::remove_cv_t<decltype(R::Name)>>()});           \
    }
VK_BROKER_FIELD_NAMES(VK_BROKER_FIELD_DETECT)
#undef VK_BROKER_FIELD_DETECT

} // namespace recordcodec_detail

template <class Record>
const RecordCodec::Table& RecordCodec::table()
{
    static_assert(std::is_standard_layout_v<Record> && std::is_trivially_copyable_v<Record>,
                  "broker records are plain data");
    static const Table fields = [] {
        Table out;
#define VK_BROKER_FIELD_ADD(Name) recordcodec_detail::add##Name<Record>(out);
        VK_BROKER_FIELD_NAMES(VK_BROKER_FIELD_ADD)
#undef VK_BROKER_FIELD_ADD
        return out;
    }();
    return fields;
}
