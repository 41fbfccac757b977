/*
 * Fixes the memory layouts shared with the WH vendor library, which reads and writes these records
 * by byte offset. A caller fills a request record and passes it to a Req method; answers and
 * pushed reports come back as pointers to the other records in the Spi callbacks. Field order,
 * widths and types are therefore part of the binary interface: moving, resizing or inserting one
 * shifts all fields after it without a compile error. No packing is set, so the compiler's natural
 * alignment applies.
 */
#pragma once

// Records of the WH (文华) trader API: every name carries the suffix WH but
// the error record and the broker trading parameters, which the vendor names
// without it; InstrumentID 81 bytes wide, IP address fields 33. Every text field is a
// zero-terminated, fixed-width
// char array; broker texts (ErrorMsg, StatusMsg, InvestorName, Content) hold
// GB18030, all other texts plain ASCII identifiers, dates and times.
// Single-character codes are plain chars. The records are plain data: zero
// them with memset before filling them.

namespace wenhua {

// Chooses where a topic's message stream starts when passed to SubscribePrivateTopic or
// SubscribePublicTopic: from the beginning of the trading day, after the last message received, or
// with new messages only.
enum THOST_TE_RESUME_TYPE
{
    THOST_TERT_RESTART = 0,
    THOST_TERT_RESUME = 1,
    THOST_TERT_QUICK = 2
};

struct CThostFtdcRspInfoField
{
    int ErrorID;
    // 80 bytes of text at most; as a common Chinese character takes two bytes in GB18030, that is
    // about 40 characters.
    char ErrorMsg[81];
};

struct CThostFtdcReqAuthenticateFieldWH
{
    char BrokerID[11];
    char UserID[16];
    char UserProductInfo[11];
    char AuthCode[17];
    char AppID[33];
};

struct CThostFtdcRspAuthenticateFieldWH
{
    char BrokerID[11];
    char UserID[16];
    char UserProductInfo[11];
    char AppID[33];
    char AppType;
};

struct CThostFtdcReqUserLoginFieldWH
{
    char TradingDay[9];
    char BrokerID[11];
    char UserID[16];
    char Password[41];
    char UserProductInfo[11];
    char MacAddress[21];
    char ClientIPAddress[33];
};

struct CThostFtdcRspUserLoginFieldWH
{
    char TradingDay[9];
    char LoginTime[9];
    char BrokerID[11];
    char UserID[16];
    char SystemName[41];
    // FrontID and SessionID identify this login. Together with OrderRef they name an order before
    // the exchange has given it an OrderSysID, so keep them to recognise the session's own orders
    // in CThostFtdcOrderFieldWH.
    int FrontID;
    int SessionID;
    // Decimal text as wide as OrderRef, so up to 12 digits. Convert it to a number before counting
    // on from it; as text, "9" sorts after "10".
    char MaxOrderRef[13];
    char SHFETime[9];
    char DCETime[9];
    char CZCETime[9];
    char FFEXTime[9];
    char INETime[9];
    char SysVersion[41];
    char GFEXTime[9];
    char TimeZone[8];
};
// Guards the layout against accidental edits. The five leading texts take 9+9+11+16+41 = 86 bytes,
// two bytes of padding align FrontID at 88, the two ints end at 96, and the remaining texts take
// 13+5*9+41+9+8 = 116, giving 212.
static_assert(sizeof(CThostFtdcRspUserLoginFieldWH) == 212, "login answer record of the current generation");

struct CThostFtdcQryInvestorFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
};

struct CThostFtdcInvestorFieldWH
{
    char InvestorID[13];
    char BrokerID[11];
    char InvestorName[81];
    int IsActive;
};

struct CThostFtdcQryBrokerTradingParamsFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    char CurrencyID[4];
};

struct CThostFtdcBrokerTradingParamsField
{
    char BrokerID[11];
    char InvestorID[13];
    char MarginPriceType;
    char Algorithm;
    char AvailIncludeCloseProfit;
    char CurrencyID[4];
    char OptionRoyaltyPriceType;
};

struct CThostFtdcQrySettlementInfoFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    char TradingDay[9];
};

struct CThostFtdcSettlementInfoFieldWH
{
    char TradingDay[9];
    int SettlementID;
    char BrokerID[11];
    char InvestorID[13];
    int SequenceNo;
    // Holds 500 bytes and a terminator, so a longer statement has to span several records. Join
    // the bytes before decoding: a multi-byte GB18030 character may be cut at the end of a record.
    char Content[501];
};

struct CThostFtdcQrySettlementInfoConfirmFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
};

// Also the request record of ReqSettlementInfoConfirm.
struct CThostFtdcSettlementInfoConfirmFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    char ConfirmDate[9];
    char ConfirmTime[9];
};

struct CThostFtdcQryInstrumentFieldWH
{
    char InstrumentID[81];
    char ExchangeID[9];
};

// The overseas vendor reuses two legacy 31-byte fields: CurrencyID holds the
// instrument's currency and ExchangeRate the currency's rate as decimal text.
struct CThostFtdcInstrumentFieldWH
{
    // 31 bytes here but 4 in the account and query records, so a copy into those must be bounded
    // by the target's size.
    char CurrencyID[31];
    char ExchangeID[9];
    char InstrumentName[21];
    // Text, not a double like the other numeric values: parse it before calculating, and be ready
    // for an empty string.
    char ExchangeRate[31];
    char ProductID[31];
    char ProductClass;
    int VolumeMultiple;
    double PriceTick;
    char InstrumentID[81];
};

struct CThostFtdcQryTradingAccountFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    char CurrencyID[4];
};

struct CThostFtdcTradingAccountFieldWH
{
    char BrokerID[11];
    char AccountID[13];
    double PreBalance;
    double Deposit;
    double Withdraw;
    double FrozenMargin;
    double FrozenCash;
    double FrozenCommission;
    double CurrMargin;
    double CashIn;
    double Commission;
    double CloseProfit;
    double PositionProfit;
    double Balance;
    double Available;
    char TradingDay[9];
    char CurrencyID[4];
};

struct CThostFtdcQryInvestorPositionFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[81];
    char ExchangeID[9];
};

struct CThostFtdcInvestorPositionFieldWH
{
    char InstrumentID[81];
    char BrokerID[11];
    char InvestorID[13];
    // One record covers one direction, hedge flag and position date, so an instrument can have
    // several records; sum them to get its whole position.
    char PosiDirection;
    char HedgeFlag;
    char PositionDate;
    int YdPosition;
    int Position;
    int TodayPosition;
    // Contracts of the position opened and closed this trading day.
    int OpenVolume;
    int CloseVolume;
    double UseMargin;
    double Commission;
    double CloseProfit;
    double PositionProfit;
    double PositionCost;
    double OpenCost;
    double PreSettlementPrice;
    double SettlementPrice;
    char TradingDay[9];
    char ExchangeID[9];
};

struct CThostFtdcQryInstrumentMarginRateFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[81];
    char HedgeFlag;
    char ExchangeID[9];
};

struct CThostFtdcInstrumentMarginRateFieldWH
{
    char InstrumentID[81];
    char InvestorRange;
    char BrokerID[11];
    char InvestorID[13];
    char HedgeFlag;
    // The two ratios add up: price * VolumeMultiple * lots * ByMoney + lots * ByVolume. With price
    // 4000, multiple 10, 2 lots, ByMoney 0.1 and ByVolume 0, the margin is 8000.
    double LongMarginRatioByMoney;
    double LongMarginRatioByVolume;
    double ShortMarginRatioByMoney;
    double ShortMarginRatioByVolume;
    int IsRelative;
    char ExchangeID[9];
};

struct CThostFtdcQryInstrumentCommissionRateFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[81];
    char ExchangeID[9];
};

struct CThostFtdcInstrumentCommissionRateFieldWH
{
    char InstrumentID[81];
    char InvestorRange;
    char BrokerID[11];
    char InvestorID[13];
    double OpenRatioByMoney;
    double OpenRatioByVolume;
    double CloseRatioByMoney;
    double CloseRatioByVolume;
    // Closing contracts opened the same day has its own pair of rates, so a fee calculation must
    // know which part of a close is today's.
    double CloseTodayRatioByMoney;
    double CloseTodayRatioByVolume;
    char ExchangeID[9];
    char InvestUnitID[17];
};

struct CThostFtdcQryOrderFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[81];
    char ExchangeID[9];
    char OrderSysID[21];
};

struct CThostFtdcQryTradeFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[81];
    char ExchangeID[9];
    char TradeID[21];
};

// Request record of ReqOrderInsert; the fronts also hand it back in
// OnRspOrderInsert and OnErrRtnOrderInsert.
struct CThostFtdcInputOrderFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[81];
    // The client's own reference, unique only within one login session; reports carry it back to
    // match them with the request.
    char OrderRef[13];
    char UserID[16];
    char OrderPriceType;
    char Direction;
    // One character per leg of a combination, four at most plus the terminator; an order for a
    // single instrument uses element 0. The trade record has a single OffsetFlag char instead.
    char CombOffsetFlag[5];
    char CombHedgeFlag[5];
    double LimitPrice;
    int VolumeTotalOriginal;
    char TimeCondition;
    char GTDDate[9];
    char VolumeCondition;
    int MinVolume;
    char ContingentCondition;
    double StopPrice;
    char ForceCloseReason;
    int IsAutoSuspend;
    char BusinessUnit[21];
    int RequestID;
    int UserForceClose;
    char ExchangeID[9];
};

// Request record of ReqOrderAction; handed back in OnRspOrderAction.
struct CThostFtdcInputOrderActionFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    int OrderActionRef;
    char OrderRef[13];
    int RequestID;
    // An order is named either by FrontID, SessionID and OrderRef, or by ExchangeID and
    // OrderSysID; the second way also works for orders of other sessions.
    int FrontID;
    int SessionID;
    char ExchangeID[9];
    char OrderSysID[21];
    char ActionFlag;
    double LimitPrice;
    int VolumeChange;
    char UserID[16];
    char InstrumentID[81];
};

// The exchange's view of a cancel action (OnErrRtnOrderAction).
struct CThostFtdcOrderActionFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    int OrderActionRef;
    char OrderRef[13];
    int RequestID;
    int FrontID;
    int SessionID;
    char ExchangeID[9];
    char OrderSysID[21];
    char ActionFlag;
    double LimitPrice;
    int VolumeChange;
    // Up to VolumeChange the fields match CThostFtdcInputOrderActionFieldWH; from here on the
    // layouts differ, so convert between the two field by field.
    char ActionDate[9];
    char ActionTime[9];
    char OrderActionStatus;
    char UserID[16];
    char StatusMsg[81];
    char InstrumentID[81];
};

// A snapshot of an order's current state, used for both query answers and pushed reports. Its
// fields resemble CThostFtdcInputOrderFieldWH, but GTDDate and BusinessUnit are absent, so the two
// cannot be copied as blocks.
struct CThostFtdcOrderFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[81];
    char OrderRef[13];
    char UserID[16];
    char OrderPriceType;
    char Direction;
    char CombOffsetFlag[5];
    char CombHedgeFlag[5];
    double LimitPrice;
    int VolumeTotalOriginal;
    char TimeCondition;
    char VolumeCondition;
    int MinVolume;
    char ContingentCondition;
    double StopPrice;
    char ForceCloseReason;
    int IsAutoSuspend;
    int RequestID;
    char OrderLocalID[13];
    char ExchangeID[9];
    char OrderSysID[21];
    char OrderSubmitStatus;
    char OrderStatus;
    int VolumeTraded;
    // The quantity still open, despite the name: an order for 10 with VolumeTraded 4 has
    // VolumeTotal 6.
    int VolumeTotal;
    char InsertDate[9];
    char InsertTime[9];
    char CancelTime[9];
    char TradingDay[9];
    int FrontID;
    int SessionID;
    char StatusMsg[81];
    int UserForceClose;
};

// One fill, delivered by OnRtnTrade and again by OnRspQryTrade, so a receiver using both must drop
// duplicates, for instance by ExchangeID, TradeID and Direction. It has no FrontID or SessionID;
// ExchangeID and OrderSysID lead to its order.
struct CThostFtdcTradeFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[81];
    char OrderRef[13];
    char UserID[16];
    char ExchangeID[9];
    char TradeID[21];
    char Direction;
    char OrderSysID[21];
    char OffsetFlag;
    char HedgeFlag;
    double Price;
    int Volume;
    char TradeDate[9];
    char TradeTime[9];
    char TradingDay[9];
    char OrderLocalID[13];
};

struct CThostFtdcExchangeFieldWH
{
    char ExchangeID[9];
    char ExchangeName[61];
    char ExchangeProperty;
};

struct CThostFtdcProductFieldWH
{
    // 81 bytes here against 31 in the instrument record; compare the two as strings, not as blocks
    // of memory.
    char ProductID[81];
    char ProductName[21];
    char ExchangeID[9];
    char ProductClass;
    int VolumeMultiple;
    double PriceTick;
};

struct CThostFtdcDepthMarketDataFieldWH
{
    char TradingDay[9];
    char InstrumentID[81];
    char ExchangeID[9];
    double LastPrice;
    double PreSettlementPrice;
    int Volume;
    char UpdateTime[9];
};

struct CThostFtdcTradingNoticeFieldWH
{
    char BrokerID[11];
    char InvestorID[13];
    int SequenceNo;
    char Content[501];
};

struct CThostFtdcQryNoticeFieldWH
{
    char BrokerID[11];
};

struct CThostFtdcNoticeFieldWH
{
    char BrokerID[11];
    char Content[501];
    // Follows Content here but precedes it in CThostFtdcTradingNoticeFieldWH, so the two notice
    // records are not interchangeable.
    int SequenceNo;
};

} // namespace wenhua
