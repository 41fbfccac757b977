/*
 * Defines the plain records and the resume-type enum that the trader API header of this namespace
 * passes between a client and the broker library. A client fills a request or query record and
 * hands it to a Req call; the answer arrives in an OnRsp callback as a result record paired with
 * CThostFtdcRspInfoField, while order and trade records also arrive unasked through OnRtn
 * callbacks. Both sides access these structs by memory layout, so field order, widths and padding
 * are part of the binary interface. Order records are tied together by the front, session and
 * reference values or by the exchange's order number.
 */
#pragma once

// Records of the maker's domestic trader API (earlier header generation: the
// records carry the suffix VKT, instrument ids are 31 bytes wide and the login,
// order and cancel records are smaller than in the current generation). Every
// text field is a zero-terminated, fixed-width char array; broker texts
// (ErrorMsg, StatusMsg, InvestorName, Content) hold GB18030, all other texts
// plain ASCII identifiers, dates and times. Single-character codes
// are plain chars. The records are plain data: zero them with memset before
// filling them.

namespace velkranto {

enum THOST_TE_RESUME_TYPE
{
    // Replays the topic from the start of the trading day, so a client must expect messages it has
    // already handled.
    THOST_TERT_RESTART = 0,
    // Continues after the last message received, which relies on the resume point kept in the flow
    // files.
    THOST_TERT_RESUME = 1,
    // Delivers only what arrives after login; earlier orders and trades have to be fetched by
    // query.
    THOST_TERT_QUICK = 2
};

struct CThostFtdcRspInfoField
{
    // Zero means success; for other values ErrorMsg holds the broker's text.
    int ErrorID;
    // Holds 80 bytes plus the terminator, about 40 Chinese characters at two bytes each in
    // GB18030.
    char ErrorMsg[81];
};

struct CThostFtdcReqAuthenticateFieldVKT
{
    char BrokerID[11];
    char UserID[16];
    char UserProductInfo[11];
    char AuthCode[17];
    char AppID[33];
};

struct CThostFtdcRspAuthenticateFieldVKT
{
    char BrokerID[11];
    char UserID[16];
    char UserProductInfo[11];
    char AppID[33];
    char AppType;
};

struct CThostFtdcReqUserLoginFieldVKT
{
    char TradingDay[9];
    char BrokerID[11];
    char UserID[16];
    char Password[41];
    char UserProductInfo[11];
    char MacAddress[21];
    char ClientIPAddress[16];
};

struct CThostFtdcRspUserLoginFieldVKT
{
    char TradingDay[9];
    char LoginTime[9];
    char BrokerID[11];
    char UserID[16];
    char SystemName[41];
    // FrontID and SessionID identify this login; together with OrderRef they identify an order
    // sent in it, before the exchange has given it a number.
    int FrontID;
    int SessionID;
    // Highest order reference known for the session, as text; new references must be numerically
    // greater.
    char MaxOrderRef[13];
    char SHFETime[9];
    char DCETime[9];
    char CZCETime[9];
    char FFEXTime[9];
    char INETime[9];
};
// Guards the layout: the five leading texts take 86 bytes, two bytes of padding align FrontID at
// 88, the remaining fields end at 154, and the tail is padded to 156. A changed width or packing
// that alters the total stops the build.
static_assert(sizeof(CThostFtdcRspUserLoginFieldVKT) == 156, "login answer record of the earlier generation");

struct CThostFtdcQryInvestorFieldVKT
{
    char BrokerID[11];
    char InvestorID[13];
};

struct CThostFtdcInvestorFieldVKT
{
    // InvestorID comes before BrokerID here, the reverse of the query record, so fill by name
    // rather than by position.
    char InvestorID[13];
    char BrokerID[11];
    char InvestorName[81];
    int IsActive;
};

struct CThostFtdcQryBrokerTradingParamsFieldVKT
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

struct CThostFtdcQrySettlementInfoFieldVKT
{
    char BrokerID[11];
    char InvestorID[13];
    char TradingDay[9];
};

struct CThostFtdcSettlementInfoFieldVKT
{
    char TradingDay[9];
    int SettlementID;
    char BrokerID[11];
    char InvestorID[13];
    // Orders the pieces of a statement that is longer than one Content field.
    int SequenceNo;
    // One piece of at most 500 bytes. A multi-byte character may be split between two pieces, so
    // join the bytes before decoding GB18030.
    char Content[501];
};

struct CThostFtdcQrySettlementInfoConfirmFieldVKT
{
    char BrokerID[11];
    char InvestorID[13];
};

// Also the request record of ReqSettlementInfoConfirm.
struct CThostFtdcSettlementInfoConfirmFieldVKT
{
    char BrokerID[11];
    char InvestorID[13];
    char ConfirmDate[9];
    char ConfirmTime[9];
};

struct CThostFtdcQryInstrumentFieldVKT
{
    char InstrumentID[31];
    char ExchangeID[9];
};

struct CThostFtdcInstrumentFieldVKT
{
    char InstrumentID[31];
    char ExchangeID[9];
    char InstrumentName[21];
    char ProductID[31];
    char ProductClass;
    // Contract multiplier: price times lots times this gives the money value, so 2 lots at 4000
    // with a multiplier of 10 are worth 80000.
    int VolumeMultiple;
    double PriceTick;
};

struct CThostFtdcQryTradingAccountFieldVKT
{
    char BrokerID[11];
    char InvestorID[13];
    char CurrencyID[4];
};

struct CThostFtdcTradingAccountFieldVKT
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

struct CThostFtdcQryInvestorPositionFieldVKT
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
};

struct CThostFtdcInvestorPositionFieldVKT
{
    char InstrumentID[31];
    char BrokerID[11];
    char InvestorID[13];
    char PosiDirection;
    char HedgeFlag;
    char PositionDate;
    // Position carried over from the previous day; closing does not reduce it. With 5 carried, 2
    // of them closed and 1 opened today, Position is 4 and TodayPosition 1, so the carried lots
    // still held are 4 - 1 = 3, not 5.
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
    // Based on the opening prices and including the contract multiplier: 80000 for 2 lots with
    // multiplier 10 gives an average open price of 4000.
    double OpenCost;
    double PreSettlementPrice;
    double SettlementPrice;
    char TradingDay[9];
    char ExchangeID[9];
};

struct CThostFtdcQryInstrumentMarginRateFieldVKT
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char HedgeFlag;
    char ExchangeID[9];
};

struct CThostFtdcInstrumentMarginRateFieldVKT
{
    char InstrumentID[31];
    char InvestorRange;
    char BrokerID[11];
    char InvestorID[13];
    char HedgeFlag;
    // Fraction of contract value, while the ByVolume fields are money per lot; the two parts add
    // up. A ratio of 0.1 on 2 lots at 4000 with multiplier 10 gives 8000.
    double LongMarginRatioByMoney;
    double LongMarginRatioByVolume;
    double ShortMarginRatioByMoney;
    double ShortMarginRatioByVolume;
    int IsRelative;
    char ExchangeID[9];
};

struct CThostFtdcQryInstrumentCommissionRateFieldVKT
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
};

// Kept from the current generation, unsuffixed and with the wide instrument id.
struct CThostFtdcInstrumentCommissionRateField
{
    // 81 bytes wide against 31 in the suffixed records, so a copy into one of those needs a length
    // check.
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

struct CThostFtdcQryOrderFieldVKT
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
    char OrderSysID[21];
};

struct CThostFtdcQryTradeFieldVKT
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char ExchangeID[9];
    char TradeID[21];
};

// Request record of ReqOrderInsert; the fronts also hand it back in
// OnRspOrderInsert and OnErrRtnOrderInsert.
struct CThostFtdcInputOrderFieldVKT
{
    char BrokerID[11];
    char InvestorID[13];
    char InstrumentID[31];
    char OrderRef[13];
    char UserID[16];
    char OrderPriceType;
    char Direction;
    // One character per leg of a combination; an order for a single contract uses the first
    // element.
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
struct CThostFtdcInputOrderActionFieldVKT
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
    char UserID[16];
    char InstrumentID[31];
};

// The exchange's view of a cancel action (OnErrRtnOrderAction).
struct CThostFtdcOrderActionFieldVKT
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
    char OrderActionStatus;
    char UserID[16];
    char StatusMsg[81];
    char InstrumentID[31];
};

struct CThostFtdcOrderFieldVKT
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
    char OrderSysID[21];
    char OrderSubmitStatus;
    char OrderStatus;
    // VolumeTraded is the filled part and VolumeTotal the part still unfilled: an order for 10
    // lots with 3 filled shows 3 and 7.
    int VolumeTraded;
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

struct CThostFtdcTradeFieldVKT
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
    // A single character here, whereas the order records hold the flag in an array; compare it
    // with the array's first element.
    char OffsetFlag;
    char HedgeFlag;
    double Price;
    int Volume;
    char TradeDate[9];
    char TradeTime[9];
    char TradingDay[9];
    char OrderLocalID[13];
};

} // namespace velkranto
