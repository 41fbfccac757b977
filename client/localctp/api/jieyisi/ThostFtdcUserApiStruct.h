/*
 * Defines the data that crosses the boundary to the trader library: requests carry these structs
 * in, and callbacks carry them out by pointer. A query usually has a pair, the Qry struct with the
 * keys and the struct without Qry with the answer. The library is loaded at run time, so the
 * compiler can't compare layouts; field order, widths and types must stay as the library expects.
 */
#pragma once

// Records of the JYS (杰宜斯) trader API: every name carries the suffix JYS;
// InstrumentID 31 bytes wide, IP address fields 16. Every text field is a
// zero-terminated, fixed-width
// char array; broker texts (ErrorMsg, StatusMsg, InvestorName, Content) hold
// GB18030, all other texts plain ASCII identifiers, dates and times.
// Single-character codes are plain chars. The records are plain data: zero
// them with memset before filling them.

namespace jieyisi {

// Tells SubscribePrivateTopic and SubscribePublicTopic where the message flow starts.
enum THOST_TE_RESUME_TYPE
{
    THOST_TERT_RESTART = 0,
    THOST_TERT_RESUME = 1,
    THOST_TERT_QUICK = 2
};

// Travels beside the data record in the answer callbacks; an ErrorID of 0 means success.
struct CThostFtdcRspInfoFieldJYS
{
    int ErrorID;
    // Room for 80 bytes and the zero, which is 40 Chinese characters at two bytes each.
    char ErrorMsg[81];
};

struct CThostFtdcReqAuthenticateFieldJYS
{
    char BrokerID[11];
    char UserID[16];
    char UserProductInfo[11];
    char AuthCode[17];
    char AppID[33];
};

// Repeats the identifiers of the request but not its AuthCode.
struct CThostFtdcRspAuthenticateFieldJYS
{
    char BrokerID[11];
    char UserID[16];
    char UserProductInfo[11];
    char AppID[33];
    char AppType;
};

struct CThostFtdcReqUserLoginFieldJYS
{
    char TradingDay[9];
    char BrokerID[11];
    char UserID[16];
    char Password[41];
    char UserProductInfo[11];
    char MacAddress[21];
    // Fits the longest dotted IPv4 address, 15 characters, plus the zero.
    char ClientIPAddress[16];
};

struct CThostFtdcRspUserLoginFieldJYS
{
    char TradingDay[9];
    char LoginTime[9];
    char BrokerID[11];
    char UserID[16];
    char SystemName[41];
    // FrontID and SessionID, together with an OrderRef, identify an order sent in this session, so
    // keep them after login.
    int FrontID;
    int SessionID;
    char MaxOrderRef[13];
    char SHFETime[9];
    char DCETime[9];
    char CZCETime[9];
    char FFEXTime[9];
    char INETime[9];
};
// The texts before FrontID take 86 bytes, padded to 88; the two ints reach 96; the last six texts
// add 58, giving 154, padded to 156 for int alignment.
static_assert(sizeof(CThostFtdcRspUserLoginFieldJYS) == 156, "login answer record of the earlier generation");

struct CThostFtdcQryInvestorFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
};

struct CThostFtdcInvestorFieldJYS
{
    char InvestorID[13];
    char BrokerID[11];
    char InvestorName[81];
    int IsActive;
};

struct CThostFtdcQryBrokerTradingParamsFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    char CurrencyID[4];
};

struct CThostFtdcBrokerTradingParamsFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    char MarginPriceType;
    char Algorithm;
    char AvailIncludeCloseProfit;
    char CurrencyID[4];
    char OptionRoyaltyPriceType;
};

struct CThostFtdcQrySettlementInfoFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    char TradingDay[9];
};

// One piece of a statement. Content takes 500 bytes and the zero, so a longer text needs several
// records, ordered by SequenceNo. Joining the raw bytes before conversion also works when a piece
// ends inside a multi-byte character.
struct CThostFtdcSettlementInfoFieldJYS
{
    char TradingDay[9];
    int SettlementID;
    char BrokerID[11];
    char InvestorID[13];
    int SequenceNo;
    char Content[501];
};

struct CThostFtdcQrySettlementInfoConfirmFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
};

// Also the request record of ReqSettlementInfoConfirm.
struct CThostFtdcSettlementInfoConfirmFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    char ConfirmDate[9];
    char ConfirmTime[9];
};

struct CThostFtdcQryInstrumentFieldJYS
{
    char InstrumentID[31];
    char ExchangeID[9];
};

struct CThostFtdcInstrumentFieldJYS
{
    char InstrumentID[31];
    char ExchangeID[9];
    char InstrumentName[21];
    char ProductID[31];
    char ProductClass;
    // Turns a price into money: 2 lots at 3500 with a multiple of 10 are worth 70000.
    int VolumeMultiple;
    double PriceTick;
};

struct CThostFtdcQryTradingAccountFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    char CurrencyID[4];
};

struct CThostFtdcTradingAccountFieldJYS
{
    char BrokerID[11];
    // The query names the investor by InvestorID, while the answer has AccountID of the same
    // width.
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

struct CThostFtdcQryInvestorPositionFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
};

// An instrument can have several of these records, told apart by PosiDirection, HedgeFlag and
// PositionDate, so InstrumentID alone is no unique key.
struct CThostFtdcInvestorPositionFieldJYS
{
    char InstrumentID[31];
    char BrokerID[11];
    char InvestorID[13];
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
    // An amount that includes the volume multiple, not a price: 70000 for 2 lots with a multiple
    // of 10 is an average of 3500. Check Position for 0 before dividing.
    double OpenCost;
    double PreSettlementPrice;
    double SettlementPrice;
    char TradingDay[9];
    char ExchangeID[9];
};

struct CThostFtdcQryInstrumentMarginRateFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char HedgeFlag;
    char ExchangeID[9];
};

struct CThostFtdcInstrumentMarginRateFieldJYS
{
    char InstrumentID[31];
    char InvestorRange;
    char BrokerID[11];
    char InvestorID[13];
    char HedgeFlag;
    // The two parts add up: ByMoney times the contract value plus ByVolume times the lots. A ratio
    // of 0.1 on 70000 gives 7000.
    double LongMarginRatioByMoney;
    double LongMarginRatioByVolume;
    double ShortMarginRatioByMoney;
    double ShortMarginRatioByVolume;
    int IsRelative;
    char ExchangeID[9];
};

struct CThostFtdcQryInstrumentCommissionRateFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
};

// Kept from the current generation, unsuffixed and with the wide instrument id.
struct CThostFtdcInstrumentCommissionRateFieldJYS
{
    // Wider than the 31 bytes of the other records, so a copy into one of those must be limited to
    // 30 characters and the zero.
    char InstrumentID[81];
    char InvestorRange;
    char BrokerID[11];
    char InvestorID[13];
    double OpenRatioByMoney;
    double OpenRatioByVolume;
    double CloseRatioByMoney;
    double CloseRatioByVolume;
    double CloseTodayRatioByMoney;
    double CloseTodayRatioByVolume;
    char ExchangeID[9];
    char InvestUnitID[17];
};

struct CThostFtdcQryOrderFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
    char OrderSysID[21];
};

struct CThostFtdcQryTradeFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
    char TradeID[21];
};

// Request record of ReqOrderInsert; the fronts also hand it back in
// OnRspOrderInsert and OnErrRtnOrderInsert.
struct CThostFtdcInputOrderFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char OrderRef[13];
    char UserID[16];
    char OrderPriceType;
    char Direction;
    // One character per leg, up to four and the zero; an order with a single leg uses the first.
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
};

// Request record of ReqOrderAction; handed back in OnRspOrderAction.
struct CThostFtdcInputOrderActionFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    int OrderActionRef;
    // An order can be named by FrontID, SessionID and OrderRef, or by ExchangeID and OrderSysID.
    char OrderRef[13];
    int RequestID;
    int FrontID;
    int SessionID;
    char ExchangeID[9];
    char OrderSysID[21];
    char ActionFlag;
    double LimitPrice;
    int VolumeChange;
    char UserID[16];
    char InstrumentID[31];
};

// The exchange's view of a cancel action (OnErrRtnOrderAction).
struct CThostFtdcOrderActionFieldJYS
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
    char ActionDate[9];
    char ActionTime[9];
    // This status, the action's date and time and StatusMsg are what the record adds to the fields
    // of the request.
    char OrderActionStatus;
    char UserID[16];
    char StatusMsg[81];
    char InstrumentID[31];
};

struct CThostFtdcOrderFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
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
    // Stays empty until the exchange has numbered the order; before that, match by FrontID,
    // SessionID and OrderRef.
    char OrderSysID[21];
    char OrderSubmitStatus;
    char OrderStatus;
    int VolumeTraded;
    // The volume still open, not the order's size: 10 lots ordered with 4 traded leave 6.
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

// Has no FrontID or SessionID, so a trade is matched to its order by ExchangeID and OrderSysID.
struct CThostFtdcTradeFieldJYS
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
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
    // Can differ from TradeDate, since a night session counts towards the next trading day.
    char TradingDay[9];
    char OrderLocalID[13];
};

} // namespace jieyisi
