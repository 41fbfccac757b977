/*
 * Registers with Qt's meta-type system the value types that signals carry between threads. A
 * queued signal copies its arguments into an event and rebuilds them in the receiver's thread,
 * which Qt can do only for types it has an id for. The single function therefore has to run before
 * the first such signal is connected or emitted. It keeps no state of its own, and calling it
 * again is harmless, because Qt returns the existing id for a type and name it already knows. A
 * new type in a queued signal needs its own line here.
 */
#include "MetaTypeRegistration.h"

#include "manager/market/MarketManager.h"
#include "model/AccountModel.h"
#include "model/AutoStopLossModel.h"
#include "model/BrokerModel.h"
#include "model/GridCondModel.h"
#include "model/InstrumentDealDetailModel.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestor.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCNewDayBook.h"
#include "model/LOCOrderModel.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/LOCSettlementInfo.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradingAccountModel.h"
#include "model/LocalCondOrderState.h"
#include "model/LocalPriceCondOrderModel.h"
#include "model/LocalTimeCondOrderModel.h"
#include "model/OptionInstrumentModel.h"
#include "model/OrderModelChangeType.h"
#include "model/PositionModelChangeType.h"
#include "model/PositionStrategyModel.h"
#include "model/QuoteServerStatusModel.h"
#include "model/StrategyModel.h"
#include "model/strategyOrder.h"
#include "model/StrategyStatus.h"
#include "model/TradeOrderErrorSourceType.h"
#include "model/TraderDataManagerTypes.h"
#include "model/TraderStatus.h"
#include "model/sinalKlineData.h"
#include "util/LogManagerData.h"

#include <QList>
#include <QMetaType>
#include <QVector>

// The order is the one the signals' users rely on; a type registered under a
// second name keeps its first id and gets the name as an alias.
void registerMetaTypes()
{
    // The string is the name Qt looks up when a connection is made from signature text, so it has
    // to match the parameter type as the signal spells it. A mismatch still compiles and shows
    // only at run time, when Qt warns and does not queue the call.
    qRegisterMetaType<AccountModel>("AccountModel");
    // A list is a type of its own to Qt: registering the element does not cover it, nor the other
    // way round. That is why many models appear here twice, once alone and once in a QList.
    qRegisterMetaType<QList<AccountModel>>("QList<AccountModel>");
    qRegisterMetaType<InstrumentQuoteModel>("InstrumentQuoteModel");
    qRegisterMetaType<InstrumentModel>("InstrumentModel");
    qRegisterMetaType<InstrumentDealDetailModel>("InstrumentDealDetailModel");
    qRegisterMetaType<OptionInstrumentModel>("OptionInstrumentModel");
    qRegisterMetaType<LogDataLevel>("LogDataLevel");
    qRegisterMetaType<LogManagerData>("LogManagerData");
    qRegisterMetaType<QVector<int>>("QVector<int>");
    qRegisterMetaType<BrokerModel>("BrokerModel");
    // A nested enum is registered with its scope, because the lookup compares the whole name and
    // the bare MarketManagerStatus would not be found by it.
    qRegisterMetaType<MarketManager::MarketManagerStatus>("MarketManager::MarketManagerStatus");
    qRegisterMetaType<sinalKlineData>("sinalKlineData");
    qRegisterMetaType<QuoteServerStatusModel>("QuoteServerStatusModel");
    qRegisterMetaType<TraderStatus>("TraderStatus");
    qRegisterMetaType<LOCRtnErrOrderType>("LOCRtnErrOrderType");
    // The type and the string differ on purpose here: the enclosing scope is
    // TraderDataManagerTypes, but the name is registered under TraderDataManager, so signatures
    // spelled that way resolve. Making the string follow the C++ type would break their lookup by
    // name.
    qRegisterMetaType<TraderDataManagerTypes::TraderData>("TraderDataManager::TraderData");
    qRegisterMetaType<TraderDataManagerTypes::AccountChangeType>("TraderDataManager::AccountChangeType");
    qRegisterMetaType<PositionModelChangeType>("PositionModelChangeType");
    // This and the next two are registered without any scope, unlike the pair above, so they serve
    // signatures that use the short name. Such short names share one global table, so no other
    // type may be registered under the same one.
    qRegisterMetaType<TraderDataManagerTypes::OrderChangeType>("OrderChangeType");
    qRegisterMetaType<TraderDataManagerTypes::TradeChangeType>("TradeChangeType");
    // A separate entry from PositionModelChangeType above; neither name stands in for the other in
    // a lookup.
    qRegisterMetaType<TraderDataManagerTypes::PositionChangeType>("PositionChangeType");
    qRegisterMetaType<LOCSettlementInfo>("LOCSettlementInfo");
    qRegisterMetaType<LOCSettlementInfoConfirm>("LOCSettlementInfoConfirm");
    qRegisterMetaType<QList<LOCInvestor>>("QList<LOCInvestor>");
    qRegisterMetaType<QList<LOCInstrumentExchangeRate>>("QList<LOCInstrumentExchangeRate>");
    qRegisterMetaType<LOCTradingAccountModel>("LOCTradingAccountModel");
    qRegisterMetaType<LOCInvestorPositionModel>("LOCInvestorPositionModel");
    qRegisterMetaType<QList<LOCInvestorPositionModel>>("QList<LOCInvestorPositionModel>");
    qRegisterMetaType<OrderModelChangeType>("OrderModelChangeType");
    qRegisterMetaType<LOCOrderModel>("LOCOrderModel");
    qRegisterMetaType<QList<LOCOrderModel>>("QList<LOCOrderModel>");
    qRegisterMetaType<LOCTradeModel>("LOCTradeModel");
    qRegisterMetaType<QList<LOCTradeModel>>("QList<LOCTradeModel>");
    qRegisterMetaType<LOCNewDayBook>("LOCNewDayBook");
    qRegisterMetaType<AutoStopLossModel>("AutoStopLossModel");
    qRegisterMetaType<PositionStrategyModel>("PositionStrategyModel");
    qRegisterMetaType<LocalPriceCondOrderModel>("LocalPriceCondOrderModel");
    qRegisterMetaType<LocalTimeCondOrderModel>("LocalTimeCondOrderModel");
    qRegisterMetaType<QList<LocalPriceCondOrderModel>>("QList<LocalPriceCondOrderModel>");
    qRegisterMetaType<QList<LocalTimeCondOrderModel>>("QList<LocalTimeCondOrderModel>");
    qRegisterMetaType<GridCondModel>("GridCondModel");
    qRegisterMetaType<QList<GridCondModel>>("QList<GridCondModel>");
    qRegisterMetaType<LocalCondOrderState>("LocalCondOrderState");
    qRegisterMetaType<TradeOrderErrorSourceType>("TradeOrderErrorSourceType");
    qRegisterMetaType<StrategyStatus>("StrategyStatus");
    qRegisterMetaType<StrategyModel>("StrategyModel");
    qRegisterMetaType<strategyOrder>("strategyOrder");
    // The two order-test results also drop their scope in the registered name.
    qRegisterMetaType<TraderDataManagerTypes::OrderTestThresholdResult>("OrderTestThresholdResult");
    qRegisterMetaType<TraderDataManagerTypes::OrderTestProcessingResult>("OrderTestProcessingResult");
    // Queued as well: the order fields of a refused repeat, the engines'
    // deletions by instrument, and the lists the engines hand their tables.
    qRegisterMetaType<LOCTradeDirectionType>("LOCTradeDirectionType");
    qRegisterMetaType<LOCTradeOffsetType>("LOCTradeOffsetType");
    qRegisterMetaType<LOCTradeHedgeType>("LOCTradeHedgeType");
    qRegisterMetaType<QList<PositionStrategyModel>>("QList<PositionStrategyModel>");
    qRegisterMetaType<QList<StrategyModel>>("QList<StrategyModel>");
}
