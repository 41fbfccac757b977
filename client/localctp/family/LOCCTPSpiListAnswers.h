#pragma once

// The list answers of LOCCTPSpi: funds, margin and commission rates, and the
// order, trade and position lists, with the records they are built into.

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/family/LOCCTPAnswerRules.h"
#include "localctp/family/LOCCTPSpiFields.h"
#include "localctp/family/LOCCTPSpiReturns.h"
#include "localctp/localunit/LOCRequestIds.h"
#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "manager/market/MarketInstrumentManager.h"
#include "model/AccountLedger.h"
#include "model/LOCInstrumentCommissionRateModel.h"
#include "model/LOCInstrumentMarginRateModel.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"

#include <QList>
#include <QString>

#include <easylogging++.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

template <class Traits>
class LOCCTPSpiListAnswers : private LOCCTPSpiFields
{
public:
    using Adapter = LOCCTPAdapter<Traits>;
    using Returns = LOCCTPSpiReturns<Traits>;
    using RspInfo = typename Traits::RspInfoField;

    explicit LOCCTPSpiListAnswers(LOCCTPSpi<Traits> &owner)
        : spi(owner)
    {
    }

    // In the logging-in state they keep their result for the login thread
    // and hand it the answer; when ready they hand it to the trading unit.
    void OnRspQryTradingAccount(typename Traits::TradingAccountField *record, RspInfo *info, int requestId,
                                bool isLast);
    void OnRspQryInstrumentMarginRate(typename Traits::InstrumentMarginRateField *record, RspInfo *info,
                                      int requestId);
    void OnRspQryInstrumentCommissionRate(typename Traits::InstrumentCommissionRateField *record, RspInfo *info,
                                          int requestId);
    void OnRspQryOrder(typename Traits::OrderField *record, RspInfo *info, int requestId, bool isLast);
    void OnRspQryTrade(typename Traits::TradeField *record, RspInfo *info, int requestId, bool isLast);
    void OnRspQryInvestorPosition(typename Traits::InvestorPositionField *record, RspInfo *info, int requestId,
                                  bool isLast);
    // The records of the answers in progress, for the reset of a failure or
    // stop ending (LOCCTPSpi::clearSPI).
    void clear();

private:
    // One instrument's records of one position direction, in arrival order.
    struct PositionGroup
    {
        QString instrumentId;
        char posiDirection = 0;
        char hedgeFlag = 0;
        std::vector<typename Traits::InvestorPositionField> records;
    };

    QList<LOCInvestorPositionModel> positionsOf(
        const std::vector<typename Traits::InvestorPositionField> &records) const;
    static QList<LOCAccountBook::ListedPosition> listedPositionsOf(
        const std::vector<typename Traits::InvestorPositionField> &records);
    static LOCTradingAccountModel fundsOf(const typename Traits::TradingAccountField &record);
    LOCOrderModel orderOf(const typename Traits::OrderField &record) const;
    template <class Raw>
    void startListAnswer(std::vector<Raw> &raw, int &gatheredId, int requestId);
    template <class Raw, class Result>
    void dropListAnswer(int state, std::vector<Raw> &raw, int requestId,
                        void (LOCTraderCallbackBase::*operation)(LOCCTPObjectBase *, Result, int, QString),
                        RspInfo *info, const char *answer);
    template <class Result>
    void endListAnswer(int state, int requestId,
                       void (LOCTraderCallbackBase::*operation)(LOCCTPObjectBase *, Result, int, QString),
                       const Result &result, int errorId, const QString &text, const char *answer);
    template <class Record>
    static int dayOfRecords(const std::vector<Record> &records);

    LOCCTPSpi<Traits> &spi;
    // Guards the records of the list answers in progress below.
    mutable std::mutex rawMutex;
    std::vector<typename Traits::OrderField> rawOrders;
    std::vector<typename Traits::TradeField> rawTrades;
    std::vector<typename Traits::InvestorPositionField> rawPositions;
    // The request ids whose answers the raw lists gather.
    int rawOrdersId = 0;
    int rawTradesId = 0;
    int rawPositionsId = 0;
    // The last funds query a record of the account's own answered while
    // ready (the API's thread only).
    int fundsAnsweredFor = 0;
};

template <class Traits>
void LOCCTPSpiListAnswers<Traits>::OnRspQryTradingAccount(typename Traits::TradingAccountField *record, RspInfo *info,
                                                          int requestId, bool isLast)
{
    if (!spi.ctpObject)
        return;
    const LOCRequestIds::Answer answering(requestId);
    const bool error = isErrorRspInfo(info);
    const int state = spi.ctpObject->state.load();
    if (record == nullptr || error) {
        LOG(ERROR) << QString("查询资金账户失败");
        if (state == Adapter::StateLoggingIn)
            spi.loginAnswer(requestId, true);
        else if (state == Adapter::StateReady)
            // Without error information the answer carries no code of
            // its own.
            spi.callBack(&LOCTraderCallbackBase::onRspQryTradingAccount, LOCTradingAccountModel(),
                     info ? info->ErrorID : -1, info ? brokerText(info->ErrorMsg) : QString("服务器端错误"));
        else
            spi.logState("OnRspQryTradingAccount", state);
        return;
    }
    // A record in another currency is not the account's own funds: it is
    // neither kept nor handed on, since it would replace the funds the unit
    // shows. Nor is a record of a day the books have left.
    bool counted =
        LOCCTPAnswerRules::isAccountFunds(idText(record->CurrencyID), QString::fromLatin1(Traits::accountCurrency));
    LOCTradingAccountModel funds;
    if (counted) {
        funds = fundsOf(*record);
        // The first word of a new day may be the funds: the books move to
        // it before the funds reach the unit.
        if (state == Adapter::StateReady) {
            std::lock_guard<std::mutex> held(spi.returns.returnsMutex);
            counted = spi.returns.takeBrokerDay(funds.tradingDay);
        }
    }
    if (counted)
        spi.book.takeFunds(funds, state == Adapter::StateLoggingIn);
    LOG(DEBUG) << QString("接收到了查询资金账户应答");
    // While logging in, a record in another currency does not end the
    // wait for the account's own one (unless nothing more comes).
    if (state == Adapter::StateLoggingIn) {
        if (counted || isLast)
            spi.loginAnswer(requestId, false);
    } else if (state == Adapter::StateReady) {
        if (counted) {
            fundsAnsweredFor = requestId;
            spi.callBack(&LOCTraderCallbackBase::onRspQryTradingAccount, funds, 0, QString());
        } else if (isLast && fundsAnsweredFor != requestId) {
            // The query ends all the same, without funds to take; the unit
            // says once that the funds are not current.
            LOG(INFO) << QString("资金查询的应答中没有账户%1当日以%2计的资金")
                             .arg(spi.account(), QString::fromLatin1(Traits::accountCurrency));
            spi.callBack(&LOCTraderCallbackBase::onRspQryTradingAccount, LOCTradingAccountModel(),
                     LOCTraderCallbackBase::AnswerNotTaken, QString("应答中没有账户的当日资金"));
        }
    } else
        spi.logState("OnRspQryTradingAccount", state);
}

template <class Traits>
void LOCCTPSpiListAnswers<Traits>::OnRspQryInstrumentMarginRate(typename Traits::InstrumentMarginRateField *record,
                                                                RspInfo *info, int requestId)
{
    if (!spi.ctpObject)
        return;
    const LOCRequestIds::Answer answering(requestId);
    const bool error = isErrorRspInfo(info);
    const int state = spi.ctpObject->state.load();
    if (record == nullptr || error) {
        LOG(ERROR) << QString("查询保证金率失败");
        if (state == Adapter::StateLoggingIn)
            LOG(ERROR) << QString("在尚在登录时收到了查询保证金率失败的消息");
        else if (state == Adapter::StateReady)
            spi.callBack(&LOCTraderCallbackBase::onRspQryInstrumentMarginRate, LOCInstrumentMarginRateModel(),
                     info ? info->ErrorID : -1, info ? brokerText(info->ErrorMsg) : QString("服务器端错误"));
        else
            spi.logState("OnRspQryInstrumentMarginRate", state);
        return;
    }
    LOCInstrumentMarginRateModel rate;
    rate.instrumentId = instrumentIdOf<Traits>(*record);
    rate.investorRange = LOCCTPAnswerRules::investorRange(record->InvestorRange);
    rate.brokerId = idText(record->BrokerID);
    rate.investorId = idText(record->InvestorID);
    rate.hedge = LOCCTPAnswerRules::marginHedge(record->HedgeFlag);
    rate.longMarginRatioByMoney = record->LongMarginRatioByMoney;
    rate.longMarginRatioByVolume = record->LongMarginRatioByVolume;
    rate.shortMarginRatioByMoney = record->ShortMarginRatioByMoney;
    rate.shortMarginRatioByVolume = record->ShortMarginRatioByVolume;
    rate.isRelative = record->IsRelative != 0;
    LOG(DEBUG) << QString("接收到了查询保证金率的应答");
    if (state == Adapter::StateLoggingIn)
        LOG(ERROR) << QString("在尚在登录时收到了查询保证金率的消息");
    else if (state == Adapter::StateReady)
        spi.callBack(&LOCTraderCallbackBase::onRspQryInstrumentMarginRate, rate, 0, QString());
    else
        spi.logState("OnRspQryInstrumentMarginRate", state);
}

template <class Traits>
void LOCCTPSpiListAnswers<Traits>::OnRspQryInstrumentCommissionRate(
    typename Traits::InstrumentCommissionRateField *record, RspInfo *info, int requestId)
{
    if (!spi.ctpObject)
        return;
    const LOCRequestIds::Answer answering(requestId);
    const bool error = isErrorRspInfo(info);
    const int state = spi.ctpObject->state.load();
    if (record == nullptr || error) {
        LOG(ERROR) << QString("查询手续费率失败");
        if (state == Adapter::StateLoggingIn)
            LOG(ERROR) << QString("在尚在登录时收到了查询手续费率失败的消息");
        else
            spi.callBack(&LOCTraderCallbackBase::OnRspQryInstrumentCommissionRate,
                     LOCInstrumentCommissionRateModel(), info ? info->ErrorID : -1,
                     info ? brokerText(info->ErrorMsg) : QString("服务器端错误"));
        return;
    }
    LOCInstrumentCommissionRateModel rate;
    rate.investorRange = LOCCTPAnswerRules::investorRange(record->InvestorRange);
    rate.brokerId = idText(record->BrokerID);
    rate.investorId = idText(record->InvestorID);
    rate.openRatioByMoney = record->OpenRatioByMoney;
    rate.openRatioByVolume = record->OpenRatioByVolume;
    rate.closeRatioByMoney = record->CloseRatioByMoney;
    rate.closeRatioByVolume = record->CloseRatioByVolume;
    rate.closeTodayRatioByMoney = record->CloseTodayRatioByMoney;
    rate.closeTodayRatioByVolume = record->CloseTodayRatioByVolume;
    rate.exchangeId = idText(record->ExchangeID);
    rate.investUnitId = idText(record->InvestUnitID);
    rate.instrumentId = instrumentIdOf<Traits>(*record);
    LOG(DEBUG) << QString("接收到了查询手续费率的应答");
    if (state == Adapter::StateLoggingIn)
        LOG(ERROR) << QString("在尚在登录时收到了查询手续费率的消息");
    else
        spi.callBack(&LOCTraderCallbackBase::OnRspQryInstrumentCommissionRate, rate, 0, QString());
}

template <class Traits>
void LOCCTPSpiListAnswers<Traits>::OnRspQryOrder(typename Traits::OrderField *record, RspInfo *info, int requestId,
                                                 bool isLast)
{
    if (!spi.ctpObject)
        return;
    const int state = spi.ctpObject->state.load();
    if (isErrorRspInfo(info))
        return dropListAnswer(state, rawOrders, requestId, &LOCTraderCallbackBase::onRspQryOrder, info,
                              "OnRspQryOrder");
    std::unique_lock<std::mutex> lock(rawMutex);
    startListAnswer(rawOrders, rawOrdersId, requestId);
    if (record)
        rawOrders.push_back(*record);
    if (!isLast)
        return;
    std::vector<typename Traits::OrderField> answer;
    answer.swap(rawOrders);
    lock.unlock();
    const int day = dayOfRecords(answer);
    if (state == Adapter::StateReady) {
        // The first word of a new day may be the order list: the book moves
        // to it before the list is taken; a list of a day it left is not.
        bool current = true;
        {
            std::lock_guard<std::mutex> held(spi.returns.returnsMutex);
            current = spi.returns.takeBrokerDay(QString::number(day));
        }
        if (!current) {
            endListAnswer(state, requestId, &LOCTraderCallbackBase::onRspQryOrder, LOCAccountBook::MergedOrders(),
                          LOCTraderCallbackBase::AnswerNotTaken, QString("应答的报单早于账户当前的交易日"),
                          "OnRspQryOrder");
            return;
        }
    }
    QList<LOCOrderModel> listed;
    QList<LOCAccountBook::ListedOrder> counts;
    for (const typename Traits::OrderField &raw : answer) {
        if (raw.InstrumentID[0] == 0)
            continue;
        LOCOrderModel order = orderOf(raw);
        order.sequence = listed.size() + 1;
        if (raw.OrderSysID[0] != 0)
            counts.append({exchangeOrderIdOf(raw), order.orderKey, raw.VolumeTraded});
        listed.append(order);
    }
    LOCCTPAnswerRules::sortOrders(listed);
    // The login's list is the book's; a list of the ready state moves the
    // orders it tells of on and ends those it lacks.
    LOCAccountBook::MergedOrders merged;
    if (state == Adapter::StateLoggingIn) {
        spi.book.takeOrderList(listed, counts, true, day);
        spi.returns.listsAnswered |= Returns::OrdersList;
    } else if (state == Adapter::StateReady) {
        merged = spi.book.mergeOrderList(listed);
    }
    endListAnswer(state, requestId, &LOCTraderCallbackBase::onRspQryOrder, merged, 0, QString(), "OnRspQryOrder");
}

template <class Traits>
void LOCCTPSpiListAnswers<Traits>::OnRspQryTrade(typename Traits::TradeField *record, RspInfo *info, int requestId,
                                                 bool isLast)
{
    if (!spi.ctpObject)
        return;
    const int state = spi.ctpObject->state.load();
    if (isErrorRspInfo(info))
        return dropListAnswer(state, rawTrades, requestId, &LOCTraderCallbackBase::onRspQryTrade, info,
                              "OnRspQryTrade");
    std::unique_lock<std::mutex> lock(rawMutex);
    startListAnswer(rawTrades, rawTradesId, requestId);
    if (record && record->InstrumentID[0] != 0)
        rawTrades.push_back(*record);
    if (!isLast)
        return;
    std::vector<typename Traits::TradeField> answer;
    answer.swap(rawTrades);
    lock.unlock();
    // Fills of one second keep the broker's order, which is the order they
    // were made in.
    std::stable_sort(answer.begin(), answer.end(),
                     [](const typename Traits::TradeField &a, const typename Traits::TradeField &b) {
                         return LOCCTPAnswerRules::timeLess(idText(a.TradeTime), idText(b.TradeTime));
                     });
    QList<LOCTradeModel> fills;
    for (const typename Traits::TradeField &raw : answer)
        fills.append(Returns::fillOf(raw));
    const QList<LOCTradeModel> kept =
        spi.book.takeTradeList(fills, state == Adapter::StateLoggingIn, dayOfRecords(answer));
    if (state == Adapter::StateLoggingIn)
        spi.returns.listsAnswered |= Returns::TradesList;
    endListAnswer(state, requestId, &LOCTraderCallbackBase::onRspQryTrade, kept, 0, QString(), "OnRspQryTrade");
}

template <class Traits>
void LOCCTPSpiListAnswers<Traits>::OnRspQryInvestorPosition(typename Traits::InvestorPositionField *record,
                                                            RspInfo *info, int requestId, bool isLast)
{
    if (!spi.ctpObject)
        return;
    const LOCRequestIds::Answer answering(requestId);
    const int state = spi.ctpObject->state.load();
    if (isErrorRspInfo(info)) {
        dropListAnswer(state, rawPositions, requestId, &LOCTraderCallbackBase::onRspQryInvestorPosition, info,
                       "OnRspQryInvestorPosition");
        return;
    }
    std::unique_lock<std::mutex> lock(rawMutex);
    startListAnswer(rawPositions, rawPositionsId, requestId);
    if (record && record->InstrumentID[0] != 0)
        rawPositions.push_back(*record);
    if (!isLast)
        return;
    // Built outside the lock: the instrument table has its own.
    std::vector<typename Traits::InvestorPositionField> answer;
    answer.swap(rawPositions);
    lock.unlock();
    const QList<LOCInvestorPositionModel> built = positionsOf(answer);
    // The first word of a new day may be a position answer: the books move
    // to it before the answer is taken.
    bool current = true;
    if (state == Adapter::StateReady) {
        std::lock_guard<std::mutex> held(spi.returns.returnsMutex);
        current = spi.returns.takeBrokerDay(QString::number(dayOfRecords(answer)));
    }
    if (!current) {
        // Lots of a day the books have left: the unit's query ends without
        // them.
        endListAnswer(state, requestId, &LOCTraderCallbackBase::onRspQryInvestorPosition,
                      LOCAccountBook::MergedPositions(), LOCTraderCallbackBase::AnswerNotTaken,
                      QString("应答的持仓早于账户当前的交易日"), "OnRspQryInvestorPosition");
        return;
    }
    LOCAccountBook::MergedPositions merged;
    if (state == Adapter::StateLoggingIn) {
        spi.book.takeLoginPositions(built, listedPositionsOf(answer), dayOfRecords(answer));
        spi.returns.listsAnswered |= Returns::PositionsList;
    } else if (state == Adapter::StateReady) {
        merged = spi.book.mergePositions(built, listedPositionsOf(answer), requestId);
    }
    endListAnswer(state, requestId, &LOCTraderCallbackBase::onRspQryInvestorPosition, merged, 0, QString(),
                  "OnRspQryInvestorPosition");
}

// The positions an answer's records make, one per instrument and
// direction, in the order of their first records.
template <class Traits>
QList<LOCInvestorPositionModel> LOCCTPSpiListAnswers<Traits>::positionsOf(
    const std::vector<typename Traits::InvestorPositionField> &records) const
{
    std::vector<PositionGroup> groups;
    for (const typename Traits::InvestorPositionField &record : records) {
        const QString id = instrumentIdOf<Traits>(record);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const PositionGroup &g) {
            // Net and long both make a long entry: one group, so the
            // book never holds two entries of one instrument and side.
            return g.instrumentId == id && (g.posiDirection == '3') == (record.PosiDirection == '3');
        });
        if (group == groups.end()) {
            PositionGroup added;
            added.instrumentId = id;
            added.posiDirection = record.PosiDirection;
            added.hedgeFlag = record.HedgeFlag;
            groups.push_back(added);
            group = groups.end() - 1;
        }
        group->records.push_back(record);
    }
    QList<LOCInvestorPositionModel> built;
    for (const PositionGroup &group : groups) {
        LOCCTPAnswerRules::PositionSums sums;
        LOCInvestorPositionModel position;
        for (const typename Traits::InvestorPositionField &record : group.records) {
            sums.position += record.Position;
            sums.todayPosition += record.TodayPosition;
            sums.openCost += record.OpenCost;
            sums.positionCost += record.PositionCost;
            position.closeProfit += record.CloseProfit;
            position.positionProfit += record.PositionProfit;
            position.commission += record.Commission;
            position.margin += record.UseMargin;
        }
        if (sums.position <= 0)
            continue;
        bool found = false;
        const InstrumentModel instrument =
            MarketInstrumentManager::instance()->getInstrument(group.instrumentId, &found);
        if (!found) {
            // A real open position must not vanish from the client: it
            // is kept, without the averages that need the multiple.
            LOG(ERROR) << QString("无法获取合约%1的乘数，持仓照常保留，不计算均价").arg(group.instrumentId);
        }
        for (const typename Traits::InvestorPositionField &record : records) {
            if (record.Position - record.TodayPosition > 0
                && instrumentIdOf<Traits>(record) == group.instrumentId) {
                sums.preSettlementPrice = record.PreSettlementPrice;
                break;
            }
        }
        position.instrumentId = group.instrumentId;
        position.direction = group.posiDirection == '3' ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
        position.hedge = LOCCTPAnswerRules::positionHedge(group.hedgeFlag);
        position.position = sums.position;
        position.todayVolume = sums.todayPosition;
        position.yesterdayVolume = sums.position - sums.todayPosition;
        LOCCTPAnswerRules::applyAverages(sums, found ? instrument.volumeMultiple : 0, position);
        position.positionCost = sums.positionCost;
        position.openCost = sums.openCost;
        position.lastPrice = group.records.front().SettlementPrice;
        position.optionMarketValue = 0.0;
        position.exchangeRate = 1.0;
        built.append(position);
    }
    return built;
}

// What a position answer counts of its records (a net record counts as
// long, as the book takes it).
template <class Traits>
QList<LOCAccountBook::ListedPosition> LOCCTPSpiListAnswers<Traits>::listedPositionsOf(
    const std::vector<typename Traits::InvestorPositionField> &records)
{
    QList<LOCAccountBook::ListedPosition> listed;
    for (const typename Traits::InvestorPositionField &record : records) {
        const LOCTradeDirectionType side =
            record.PosiDirection == '3' ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
        listed.append({instrumentIdOf<Traits>(record), side, record.OpenVolume, record.CloseVolume});
    }
    return listed;
}

// The funds of one record.
template <class Traits>
LOCTradingAccountModel LOCCTPSpiListAnswers<Traits>::fundsOf(const typename Traits::TradingAccountField &record)
{
    LOCTradingAccountModel funds;
    funds.accountId = idText(record.AccountID);
    funds.tradingDay = idText(record.TradingDay);
    funds.currencyId = idText(record.CurrencyID);
    funds.deposit = record.Deposit;
    funds.withdraw = record.Withdraw;
    funds.staticEquity = (record.Deposit + record.PreBalance) - record.Withdraw;
    funds.positionProfit = record.PositionProfit;
    funds.closeProfit = record.CloseProfit;
    funds.commission = record.Commission;
    funds.dynamicEquity =
        funds.staticEquity + record.CloseProfit + record.PositionProfit - record.Commission + record.CashIn;
    funds.currMargin = record.CurrMargin;
    funds.frozenMargin = record.FrozenMargin;
    funds.frozenCash = record.FrozenCash;
    funds.frozenCommission = record.FrozenCommission;
    funds.available = record.Available;
    const std::optional<double> ratio = LOCCTPAnswerRules::riskRatio(record.CurrMargin, funds.dynamicEquity);
    funds.hasRiskRatio = ratio.has_value();
    funds.riskRatio = ratio.value_or(0.0);
    funds.cashIn = record.CashIn;
    funds.optionMarketValue = 0.0;
    return funds;
}

template <class Traits>
LOCOrderModel LOCCTPSpiListAnswers<Traits>::orderOf(const typename Traits::OrderField &record) const
{
    LOCOrderModel order;
    const QString orderRef = idText(record.OrderRef);
    order.orderKey = QString("%1|%2|%3").arg(record.SessionID).arg(record.FrontID).arg(orderRef);
    order.instrumentId = instrumentIdOf<Traits>(record);
    order.direction = LOCCTPAnswerRules::direction(record.Direction);
    order.offset = LOCCTPAnswerRules::offset(record.CombOffsetFlag[0]);
    order.hedge = LOCCTPAnswerRules::orderHedge(record.CombHedgeFlag[0]);
    order.limitPrice = record.LimitPrice;
    takeInsertTime(order, record);
    order.volume = record.VolumeTotalOriginal;
    // A listed order carries what it filled: a finished order listed
    // after a reconnect must not read as filled with nothing.
    order.volumeTraded = record.VolumeTraded;
    order.volumeRemaining = record.VolumeTotal;
    order.volumeNotFilled = record.VolumeTotal;
    // A vendor without the touched rule classes a touched order by its
    // volumes.
    const char listed = !Traits::touchedOrdersKept && record.OrderStatus == 'c' ? 0 : record.OrderStatus;
    order.status = LOCCTPAnswerRules::orderStatus(record.OrderSubmitStatus, listed, record.VolumeTotal,
                                                  record.VolumeTotalOriginal);
    order.statusMessage = brokerText(record.StatusMsg);
    order.isOwnSession = record.SessionID == spi.loginSessionId;
    order.orderRef = LOCCTPAnswerRules::orderRefNumber(orderRef);
    order.orderSysId = idText(record.OrderSysID);
    order.contingentCondition = LOCCTPAnswerRules::contingentCondition(record.ContingentCondition);
    order.stopPrice = record.StopPrice;
    order.priceType = LOCCTPAnswerRules::priceType(record.OrderPriceType);
    return order;
}

// The records of another request's answer (one asked again, or a lost
// one's late answer) do not join this one's. The caller holds rawMutex.
template <class Traits>
template <class Raw>
void LOCCTPSpiListAnswers<Traits>::startListAnswer(std::vector<Raw> &raw, int &gatheredId, int requestId)
{
    if (requestId == gatheredId)
        return;
    raw.clear();
    gatheredId = requestId;
}

// A list answer that failed: its records so far do not join the next
// answer; the unit hears the error with an empty list.
template <class Traits>
template <class Raw, class Result>
void LOCCTPSpiListAnswers<Traits>::dropListAnswer(
    int state, std::vector<Raw> &raw, int requestId,
    void (LOCTraderCallbackBase::*operation)(LOCCTPObjectBase *, Result, int, QString), RspInfo *info,
    const char *answer)
{
    {
        std::lock_guard<std::mutex> lock(rawMutex);
        raw.clear();
    }
    endListAnswer(state, requestId, operation, Result(), info->ErrorID, brokerText(info->ErrorMsg), answer);
}

// The end of a list answer: while logging in the login thread has it, when
// ready the unit hears it.
template <class Traits>
template <class Result>
void LOCCTPSpiListAnswers<Traits>::endListAnswer(
    int state, int requestId, void (LOCTraderCallbackBase::*operation)(LOCCTPObjectBase *, Result, int, QString),
    const Result &result, int errorId, const QString &text, const char *answer)
{
    if (state == Adapter::StateLoggingIn)
        spi.loginAnswer(requestId, errorId != 0);
    else if (state == Adapter::StateReady)
        spi.callBack(operation, result, errorId, text);
    else
        spi.logState(answer, state);
}

// The latest trading day the records carry; 0 for none.
template <class Traits>
template <class Record>
int LOCCTPSpiListAnswers<Traits>::dayOfRecords(const std::vector<Record> &records)
{
    int day = 0;
    for (const Record &record : records)
        day = std::max(day, AccountLedger::dayNumber(idText(record.TradingDay)));
    return day;
}

template <class Traits>
void LOCCTPSpiListAnswers<Traits>::clear()
{
    std::lock_guard<std::mutex> lock(rawMutex);
    rawOrders.clear();
    rawTrades.clear();
    rawPositions.clear();
}
