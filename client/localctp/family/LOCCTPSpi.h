#pragma once

#include "localctp/api/BrokerTextCodec.h"
#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/family/LOCCTPAnswerRules.h"
#include "localctp/family/LOCCTPLoginPacing.h"
#include "localctp/localunit/LOCRequestIds.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "manager/market/MarketInstrumentManager.h"
#include "model/LOCBrokerTradingParams.h"
#include "model/LOCInstrumentCommissionRateModel.h"
#include "model/LOCInstrumentMarginRateModel.h"
#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestor.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCLoginAccountInfo.h"
#include "model/LOCOrderModel.h"
#include "model/LOCOrderModelChangeType.h"
#include "model/LOCPositionModelChangeType.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/LOCSettlementInfo.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTime>

#include <easylogging++.h>

#include <atomic>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// The callback object of one vendor API, written once for the family; Traits
// as for LOCCTPAdapter, plus the vendor's Spi base and record types
// (RspInfoField, RspAuthenticateField, RspUserLoginField, InvestorField,
// SettlementInfoField, SettlementInfoConfirmField, BrokerTradingParamsField,
// TradingAccountField, InstrumentMarginRateField, InstrumentCommissionRateField,
// OrderField, TradeField, InvestorPositionField), queriesInstruments (the
// post-login sequence starts with the instrument query), logsLoginOnInvestor
// (every investor answer logs investorAnswer),
// loginRefusalCarriesErrorId (a refused login reports the broker's ErrorID,
// otherwise -1), instrumentIdWithExchange (instruments are named
// "code.exchange"), fundsWithoutCurrencyOnly (only the funds record without a
// currency counts), the post-login timing quietMs (the quiet period and the
// pause between two queries) and pollMs (one of the 15 polls for an answer),
// and the vendor's texts of the login chain.
//
// The login chain: front connected -> authenticate -> login -> investor ->
// broker trading parameters -> settlement statement -> its confirmation ->
// post-login thread (instruments, funds, positions, orders, trades), ending
// in one notifyLoginResult per attempt.
//
// Threads: every callback runs on the vendor API's own thread, one at a time;
// afterProcessSettlementInfo runs on the adapter's post-login thread and
// shares the atomics below with the callbacks, whose handlers store their
// data before they set a done flag or lower waitingForAnswer; the kept funds,
// positions, orders and trades are guarded by dataMutex, which is never held
// while the trading unit's callback runs.
// ctpObject is cleared by the adapter only after it has detached the Spi from
// the API and joined the post-login thread. Until then the adapter may already
// be inside its destructor, so the Spi calls the adapter's requests by name,
// never through its virtual table.
template <class Traits>
class LOCCTPSpi : public Traits::SpiBase
{
public:
    using Adapter = LOCCTPAdapter<Traits>;
    using RspInfo = typename Traits::RspInfoField;

    explicit LOCCTPSpi(Adapter *adapter)
        : ctpObject(adapter)
    {
        clearRecords();
    }

    void OnFrontConnected() override
    {
        LOG(DEBUG) << QString(Traits::frontConnected);
        // A new chain starts: what the last one gathered of the login does
        // not carry over.
        std::memset(&rspUserLogin, 0, sizeof rspUserLogin);
        std::memset(&settlementInfo, 0, sizeof settlementInfo);
        settlementContent.clear();
        firstSettlementRecord = true;
        investors.clear();
        if (ctpObject)
            ctpObject->Adapter::reqAuthenticate();
    }

    void OnFrontDisconnected(int reason) override
    {
        LOG(DEBUG) << QString(Traits::frontDisconnected).arg(reason);
        if (!ctpObject)
            return;
        ctpObject->state = Adapter::StateDisconnected;
        if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
            callback->onFrontDisconnected(ctpObject, reason);
        // A session does not survive a reconnection: nothing more for us.
        ctpObject->api->RegisterSpi(nullptr);
    }

    void OnRspAuthenticate(typename Traits::RspAuthenticateField *record, RspInfo *info, int,
                           bool) override
    {
        if (!ctpObject)
            return;
        // The error is logged also when the record is missing; some vendors
        // answer a passed authentication without a record.
        const bool error = isErrorRspInfo(info);
        if (error || (Traits::authenticationNeedsRecord && record == nullptr)) {
            LOG(ERROR) << QString(Traits::authenticateFailed);
            chainFailure(3, -1);
            return;
        }
        const int state = ctpObject->state.load();
        if (state == Adapter::StateFailed || state == Adapter::StateDisconnected) {
            LOG(DEBUG) << QString(Traits::authenticatedInWrongState).arg(state).arg(account());
            return;
        }
        LOG(DEBUG) << QString(Traits::authenticated);
        ctpObject->Adapter::reqUserLogin();
    }

    void OnRspUserLogin(typename Traits::RspUserLoginField *record, RspInfo *info, int, bool) override
    {
        if (!ctpObject)
            return;
        // The broker's reason is logged also when the record is missing.
        const bool error = isErrorRspInfo(info);
        if (record == nullptr || error) {
            LOG(ERROR) << QString(Traits::loginFailed);
            // An answer without error information has no ErrorID to pass on.
            chainFailure(4, Traits::loginRefusalCarriesErrorId && info ? info->ErrorID : -1);
            return;
        }
        const int state = ctpObject->state.load();
        if (state == Adapter::StateFailed || state == Adapter::StateDisconnected) {
            LOG(DEBUG) << QString(Traits::loggedInWrongState).arg(state).arg(account());
            return;
        }
        LOG(DEBUG) << QString(Traits::loggedIn);
        rspUserLogin = *record;
        loginSessionId = record->SessionID;
        loginFrontId = record->FrontID;
        maxOrderRef = leadingNumber(record->MaxOrderRef);
        {
            std::lock_guard<std::mutex> lock(idMutex);
            std::memcpy(loginUserId, record->UserID, sizeof loginUserId);
            loginUserId[sizeof loginUserId - 1] = 0;
            std::memcpy(loginBrokerId, record->BrokerID, sizeof loginBrokerId);
            loginBrokerId[sizeof loginBrokerId - 1] = 0;
        }
        ctpObject->Adapter::reqQryInvestor();
    }

    void OnRspQryInvestor(typename Traits::InvestorField *record, RspInfo *info, int, bool isLast) override
    {
        if (!ctpObject)
            return;
        if constexpr (Traits::logsLoginOnInvestor)
            LOG(DEBUG) << QString(Traits::investorAnswer);
        if (!inLoginState("OnRspQryInvestor"))
            return;
        if (isErrorRspInfo(info)) {
            chainFailure(5, -1);
            return;
        }
        if (record) {
            LOCInvestor investor;
            investor.investorName = brokerText(record->InvestorName);
            investors.append(investor);
        }
        if (isLast && chainQuietWait())
            ctpObject->Adapter::reqQryBrokerTradingParams();
    }

    void OnRspQryBrokerTradingParams(typename Traits::BrokerTradingParamsField *record, RspInfo *info,
                                     int, bool isLast) override
    {
        if (!ctpObject || !inLoginState("OnRspQryBrokerTradingParams"))
            return;
        if (isErrorRspInfo(info)) {
            chainFailure(5, -1);
            return;
        }
        if (record) {
            brokerTradingParams.marginPriceType = keptOr(record->MarginPriceType, "123", '4');
            brokerTradingParams.algorithm = keptOr(record->Algorithm, "123", '4');
            brokerTradingParams.availIncludeCloseProfit = keptOr(record->AvailIncludeCloseProfit, "2", '0');
            brokerTradingParams.optionRoyaltyPriceType = keptOr(record->OptionRoyaltyPriceType, "15", '4');
        }
        if (isLast)
            ctpObject->Adapter::reqQrySettlementInfo();
    }

    void OnRspQrySettlementInfo(typename Traits::SettlementInfoField *record, RspInfo *info, int,
                                bool isLast) override
    {
        if (!ctpObject)
            return;
        const int state = ctpObject->state.load();
        if (state == Adapter::StateLoggingIn) {
            if (isErrorRspInfo(info)) {
                chainFailure(5, -1);
                return;
            }
            if (firstSettlementRecord) {
                firstSettlementRecord = false;
                if (record) {
                    settlementInfo = *record;
                    settlementBytes = std::string(BrokerTextCodec::fieldBytes(record->Content, sizeof record->Content));
                }
            } else if (record) {
                settlementBytes += BrokerTextCodec::fieldBytes(record->Content, sizeof record->Content);
            }
            if (isLast) {
                // Converted once: a character cut between two records comes
                // out whole.
                if (!settlementBytes.empty())
                    settlementContent = QString::fromStdString(BrokerTextCodec::toUtf8(settlementBytes));
                firstSettlementRecord = true;
                if (chainQuietWait())
                    ctpObject->Adapter::reqQrySettlementInfoConfirm(QString());
            }
        } else if (state == Adapter::StateReady) {
            LOCTraderCallbackBase *callback = ctpObject->traderCallback.load();
            if (isErrorRspInfo(info)) {
                if (callback)
                    callback->onRspQrySettlementInfo(ctpObject, LOCSettlementInfo(), info->ErrorID,
                                                     brokerText(info->ErrorMsg));
                firstSettlementRecord = true;
                return;
            }
            if (record)
                querySettlementBytes += BrokerTextCodec::fieldBytes(record->Content, sizeof record->Content);
            if (isLast) {
                LOCSettlementInfo settlement;
                if (record) {
                    settlement.tradingDay = idText(record->TradingDay);
                    settlement.settlementId = record->SettlementID;
                    settlement.brokerId = idText(record->BrokerID);
                    settlement.investorId = idText(record->InvestorID);
                    settlement.sequenceNo = record->SequenceNo;
                }
                settlement.content = QString::fromStdString(BrokerTextCodec::toUtf8(querySettlementBytes));
                querySettlementBytes.clear();
                if (callback)
                    callback->onRspQrySettlementInfo(ctpObject, settlement, 0, QString());
            }
        } else {
            LOG(ERROR) << QString("在非正常状态%1收到了OnRspQrySettlementInfo响应.账号:%2").arg(state).arg(account());
        }
    }

    void OnRspQrySettlementInfoConfirm(typename Traits::SettlementInfoConfirmField *record,
                                       RspInfo *info, int, bool isLast) override
    {
        if (!ctpObject || !inLoginState("OnRspQrySettlementInfoConfirm"))
            return;
        if (isErrorRspInfo(info)) {
            chainFailure(5, -1);
            return;
        }
        if (record)
            settlementInfoConfirm = *record;
        if (!isLast)
            return;
        if (ctpObject->stopRequested.load()) {
            notifyLoginResult(10, -1);
            return;
        }
        // A chain run again (a vendor that queries the statement anew after
        // a confirmation) finds the queries started: they run once per
        // adapter, and waiting here for the running ones would starve them
        // of their answers.
        const int threadState = ctpObject->loginThreadState.load();
        if (threadState != Adapter::LoginThreadNotStarted) {
            LOG(INFO) << QString("启动账户:%1登录后数据查询时，线程状态已经为:%2，不进行登录后数据查询处理")
                             .arg(account())
                             .arg(threadState);
            return;
        }
        LOG(INFO) << QString("启动账户的登录后数据查询:%1").arg(account());
        ctpObject->startPostLoginThread(account(), [this] { afterProcessSettlementInfo(); });
    }

    void OnRspSettlementInfoConfirm(typename Traits::SettlementInfoConfirmField *record, RspInfo *info,
                                    int requestId, bool) override
    {
        if (!ctpObject)
            return;
        const LOCRequestIds::Answer answering(requestId);
        const int state = ctpObject->state.load();
        const bool error = isErrorRspInfo(info);
        const bool failed = error || (Traits::confirmNeedsRecord && record == nullptr);
        if (state == Adapter::StateLoggingIn) {
            LOG(ERROR) << QString("在登陆中状态时收到了OnRspSettlementInfoConfirm响应.程序出错？.账号:%1").arg(account());
            if (failed)
                chainFailure(5, -1);
            else if constexpr (Traits::confirmReRunsStatement)
                // The chain runs again from the statement; the post-login
                // thread still starts once per adapter.
                ctpObject->Adapter::reqQrySettlementInfo();
        } else if (state == Adapter::StateReady) {
            LOCTraderCallbackBase *callback = ctpObject->traderCallback.load();
            if (!callback)
                return;
            if (!failed) {
                typename Traits::SettlementInfoConfirmField empty;
                std::memset(&empty, 0, sizeof empty);
                callback->onRspSettlementInfoConfirm(ctpObject, confirmOf(record ? *record : empty), 0, QString());
            }
            else if (info)
                callback->onRspSettlementInfoConfirm(ctpObject, LOCSettlementInfoConfirm(), info->ErrorID,
                                                     brokerText(info->ErrorMsg));
            else
                // Neither record nor error: the confirmation is not known to
                // have happened.
                callback->onRspSettlementInfoConfirm(ctpObject, LOCSettlementInfoConfirm(), -1, QString());
        } else {
            LOG(ERROR) << QString("在非正常状态%1收到了OnRspSettlementInfoConfirm响应.账号:%2").arg(state).arg(account());
        }
    }

    // False for no error information or ErrorID 0; otherwise logs the error.
    bool isErrorRspInfo(RspInfo *info) const
    {
        if (info == nullptr || info->ErrorID == 0)
            return false;
        LOG(ERROR) << QString("返回错误.ErrorID=%1, ErrorMsg=%2").arg(info->ErrorID).arg(brokerText(info->ErrorMsg));
        return true;
    }

    // The reset at the start of every failure or stop ending.
    void clearSPI()
    {
        LOG(DEBUG) << QString("开始清理处理");
        ctpObject->state = Adapter::StateIdle;
        clearRecords();
        brokerTradingParams = LOCBrokerTradingParams();
        settlementBytes.clear();
        settlementContent.clear();
        investors.clear();
        firstSettlementRecord = true;
        loginSessionId = 0;
        loginFrontId = 0;
        maxOrderRef = 0;
        lastRtnTime = -1;
        waitingForAnswer = false;
        {
            std::lock_guard<std::mutex> lock(dataMutex);
            clearFunds();
            positions.clear();
            orders.clear();
            orderIndex.clear();
            trades.clear();
            fillKeys.clear();
            rawOrders.clear();
            rawTrades.clear();
            rawPositions.clear();
        }
        positionsDone = false;
        ordersDone = false;
        tradesDone = false;
        std::lock_guard<std::mutex> returns(returnsMutex);
        heldReturns.clear();
        listsAnswered = NoLists;
    }

    // The post-login query sequence; runs on the post-login thread.
    void afterProcessSettlementInfo()
    {
        if (stopTest())
            return;
        // Wait until the broker has sent no order or trade return for the
        // quiet time.
        quietWait(pacing().quietMs);
        if (stopTest())
            return;
        if constexpr (Traits::queriesInstruments) {
            exchangeRates.clear();
            waitingForAnswer = true;
            exchangeRatesDone = false;
            ctpObject->Adapter::reqQryInstrument(QString());
            poll();
            if (!exchangeRatesDone.load() || waitingForAnswer.load())
                return failureEnding(6, "由于初始化时查询账户出现了错误，退出登录处理");
            if (pauseAndStopTest())
                return;
        }
        {
            std::lock_guard<std::mutex> lock(dataMutex);
            clearFunds();
        }
        waitingForAnswer = true;
        ctpObject->Adapter::reqQryTradingAccount(QString());
        poll();
        bool fundsKnown = false;
        {
            std::lock_guard<std::mutex> lock(dataMutex);
            fundsKnown = !tradingAccount.tradingDay.isEmpty();
        }
        if (!fundsKnown || waitingForAnswer.load())
            return failureEnding(6, "由于初始化时查询账户出现了错误，退出登录处理");
        if (pauseAndStopTest())
            return;
        {
            std::lock_guard<std::mutex> lock(dataMutex);
            rawPositions.clear();
        }
        if (!queryList(positionsDone, [this] { ctpObject->Adapter::reqQryInvestorPosition(QString()); }, 7,
                       "由于初始化时查询持仓出现了错误，退出登录处理")
            || pauseAndStopTest())
            return;
        if (!queryList(ordersDone, [this] { ctpObject->Adapter::reqQryOrder(QString()); }, 8,
                       "由于初始化时查询挂单出现了错误，退出登录处理")
            || pauseAndStopTest(Traits::stopLineBeforeTrades))
            return;
        if (!queryList(tradesDone, [this] { ctpObject->Adapter::reqQryTrade(QString()); }, 9,
                       "由于初始化时查询成交出现了错误，退出登录处理")
            || stopTest())
            return;
        if constexpr (Traits::postLoginEndLines)
            LOG(INFO) << QString("账户的登录后数据查询完成:%1").arg(account());
        deliverLoginResult(enterReadyState(), -1);
    }

    // The end of a login: the lists as answered are taken for the unit, the
    // state turns ready (from then on answers and returns change the kept
    // lists), and the returns kept while the lists came are applied, in the
    // order they came and before any later one, reaching the unit as returns
    // of the ready state.
    LOCLoginAccountInfo enterReadyState()
    {
        std::lock_guard<std::mutex> returns(returnsMutex);
        LOCLoginAccountInfo info = loginAccountInfo();
        ctpObject->state = Adapter::StateReady;
        replayHeldReturns();
        return info;
    }

    // Ends a login attempt with a failure or stop code: the unit hears the
    // outcome, then its wait ends.
    void notifyLoginResult(int code, int errorId)
    {
        LOCLoginAccountInfo info;
        info.result = code;
        deliverLoginResult(info, errorId);
    }

    // Everything a complete login hands to the trading unit, copied.
    LOCLoginAccountInfo loginAccountInfo()
    {
        LOCLoginAccountInfo info;
        info.result = 1;
        {
            std::lock_guard<std::mutex> lock(dataMutex);
            info.tradingAccount = tradingAccount;
            info.positions = positions;
            info.orders = orders;
            info.trades = trades;
        }
        info.exchangeRates = exchangeRates;
        info.settlementContent = settlementContent;
        info.settlementInfoConfirm = confirmOf(settlementInfoConfirm);
        info.investors = investors;
        info.brokerTradingParams = brokerTradingParams;
        return info;
    }

    // Answer handlers. In the logging-in state they keep their result for the
    // post-login queries and lower waitingForAnswer; when ready they hand it
    // to the trading unit.

    void OnRspQryTradingAccount(typename Traits::TradingAccountField *record, RspInfo *info, int requestId,
                                bool isLast) override
    {
        if (!ctpObject)
            return;
        const LOCRequestIds::Answer answering(requestId);
        const bool error = isErrorRspInfo(info);
        const int state = ctpObject->state.load();
        if (record == nullptr || error) {
            LOG(ERROR) << QString("查询资金账户失败");
            if (state == Adapter::StateLoggingIn)
                waitingForAnswer = false;
            else if (state == Adapter::StateReady)
                // Without error information the answer carries no code of
                // its own.
                callBack(&LOCTraderCallbackBase::onRspQryTradingAccount, LOCTradingAccountModel(),
                         info ? info->ErrorID : -1, info ? brokerText(info->ErrorMsg) : QString("服务器端错误"));
            else
                logState("OnRspQryTradingAccount", state);
            return;
        }
        // A record in another currency is not the account's own funds: it
        // is neither kept nor handed on, since an empty record would zero
        // the funds the unit shows.
        const bool counted = !Traits::fundsWithoutCurrencyOnly || record->CurrencyID[0] == 0;
        LOCTradingAccountModel funds;
        if (counted) {
            funds = fundsOf(*record);
            std::lock_guard<std::mutex> lock(dataMutex);
            tradingAccount = funds;
        }
        LOG(DEBUG) << QString("接收到了查询资金账户应答");
        // While logging in, a record in another currency does not end the
        // wait for the account's own one (unless nothing more comes).
        if (state == Adapter::StateLoggingIn && (counted || isLast))
            waitingForAnswer = false;
        else if (state == Adapter::StateReady) {
            if (counted)
                callBack(&LOCTraderCallbackBase::onRspQryTradingAccount, funds, 0, QString());
        } else
            logState("OnRspQryTradingAccount", state);
    }

    void OnRspQryInstrumentMarginRate(typename Traits::InstrumentMarginRateField *record, RspInfo *info,
                                      int requestId, bool) override
    {
        if (!ctpObject)
            return;
        const LOCRequestIds::Answer answering(requestId);
        const bool error = isErrorRspInfo(info);
        const int state = ctpObject->state.load();
        if (record == nullptr || error) {
            LOG(ERROR) << QString("查询保证金率失败");
            if (state == Adapter::StateLoggingIn)
                LOG(ERROR) << QString("在尚在登录时收到了查询保证金率失败的消息");
            else if (state == Adapter::StateReady)
                callBack(&LOCTraderCallbackBase::onRspQryInstrumentMarginRate, LOCInstrumentMarginRateModel(),
                         info ? info->ErrorID : -1, info ? brokerText(info->ErrorMsg) : QString("服务器端错误"));
            else
                logState("OnRspQryInstrumentMarginRate", state);
            return;
        }
        LOCInstrumentMarginRateModel rate;
        rate.instrumentId = instrumentIdOf(*record);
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
            callBack(&LOCTraderCallbackBase::onRspQryInstrumentMarginRate, rate, 0, QString());
        else
            logState("OnRspQryInstrumentMarginRate", state);
    }

    void OnRspQryInstrumentCommissionRate(typename Traits::InstrumentCommissionRateField *record,
                                          RspInfo *info, int requestId, bool) override
    {
        if (!ctpObject)
            return;
        const LOCRequestIds::Answer answering(requestId);
        const bool error = isErrorRspInfo(info);
        const int state = ctpObject->state.load();
        if (record == nullptr || error) {
            LOG(ERROR) << QString("查询手续费率失败");
            if (state == Adapter::StateLoggingIn)
                LOG(ERROR) << QString("在尚在登录时收到了查询手续费率失败的消息");
            else
                callBack(&LOCTraderCallbackBase::OnRspQryInstrumentCommissionRate,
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
        rate.instrumentId = instrumentIdOf(*record);
        LOG(DEBUG) << QString("接收到了查询手续费率的应答");
        if (state == Adapter::StateLoggingIn)
            LOG(ERROR) << QString("在尚在登录时收到了查询手续费率的消息");
        else
            callBack(&LOCTraderCallbackBase::OnRspQryInstrumentCommissionRate, rate, 0, QString());
    }

    void OnRspQryOrder(typename Traits::OrderField *record, RspInfo *info, int, bool isLast) override
    {
        if (!ctpObject)
            return;
        ordersDone = false;
        const int state = ctpObject->state.load();
        if (isErrorRspInfo(info))
            return dropListAnswer(state, rawOrders, &LOCTraderCallbackBase::onRspQryOrder, info, "OnRspQryOrder");
        std::unique_lock<std::mutex> lock(dataMutex);
        if (record)
            rawOrders.push_back(*record);
        if (!isLast)
            return;
        orders.clear();
        for (const typename Traits::OrderField &raw : rawOrders) {
            if (raw.InstrumentID[0] == 0)
                continue;
            LOCOrderModel order = orderOf(raw);
            order.sequence = orders.size() + 1;
            orders.append(order);
        }
        rawOrders.clear();
        LOCCTPAnswerRules::sortOrders(orders);
        rebuildOrderIndex();
        const QList<LOCOrderModel> kept = orders;
        ordersDone = true;
        lock.unlock();
        if (state == Adapter::StateLoggingIn)
            listsAnswered |= OrdersList;
        endListAnswer(state, &LOCTraderCallbackBase::onRspQryOrder, kept, 0, QString(), "OnRspQryOrder");
    }

    void OnRspQryTrade(typename Traits::TradeField *record, RspInfo *info, int, bool isLast) override
    {
        if (!ctpObject)
            return;
        tradesDone = false;
        const int state = ctpObject->state.load();
        if (isErrorRspInfo(info))
            return dropListAnswer(state, rawTrades, &LOCTraderCallbackBase::onRspQryTrade, info, "OnRspQryTrade");
        std::unique_lock<std::mutex> lock(dataMutex);
        if (record && record->InstrumentID[0] != 0)
            rawTrades.push_back(*record);
        if (!isLast)
            return;
        std::sort(rawTrades.begin(), rawTrades.end(),
                  [](const typename Traits::TradeField &a, const typename Traits::TradeField &b) {
                      return LOCCTPAnswerRules::timeLess(idText(a.TradeTime), idText(b.TradeTime));
                  });
        if (!rawTrades.empty()) {
            trades.clear();
            fillKeys.clear();
            for (const typename Traits::TradeField &raw : rawTrades) {
                fillKeys.insert(fillKeyOf(raw));
                LOCTradeModel trade = tradeOf(raw);
                trade.sequence = trades.size();
                trades.append(trade);
            }
        }
        rawTrades.clear();
        const QList<LOCTradeModel> kept = trades;
        tradesDone = true;
        lock.unlock();
        if (state == Adapter::StateLoggingIn)
            listsAnswered |= TradesList;
        endListAnswer(state, &LOCTraderCallbackBase::onRspQryTrade, kept, 0, QString(), "OnRspQryTrade");
    }

    void OnRspQryInvestorPosition(typename Traits::InvestorPositionField *record, RspInfo *info, int requestId,
                                  bool isLast) override
    {
        if (!ctpObject)
            return;
        const LOCRequestIds::Answer answering(requestId);
        const int state = ctpObject->state.load();
        if (isErrorRspInfo(info)) {
            positionsDone = false;
            dropListAnswer(state, rawPositions, &LOCTraderCallbackBase::onRspQryInvestorPosition, info, "OnRspQryInvestorPosition");
            return;
        }
        std::unique_lock<std::mutex> lock(dataMutex);
        if (record && record->InstrumentID[0] != 0) {
            rawPositions.push_back(*record);
            positionsDone = false;
        }
        if (!isLast)
            return;
        // Built outside the lock: the instrument table has its own.
        std::vector<typename Traits::InvestorPositionField> answer;
        answer.swap(rawPositions);
        lock.unlock();
        const QList<LOCInvestorPositionModel> built = positionsOf(answer);
        lock.lock();
        if (state == Adapter::StateLoggingIn) {
            positions = built;
        } else if (state == Adapter::StateReady) {
            for (const LOCInvestorPositionModel &position : built)
                mergeIntoPositions(position);
        }
        positionsDone = true;
        lock.unlock();
        if (state == Adapter::StateLoggingIn)
            listsAnswered |= PositionsList;
        endListAnswer(state, &LOCTraderCallbackBase::onRspQryInvestorPosition, built, 0, QString(),
                      "OnRspQryInvestorPosition");
    }

    // Order flow. Only the ready state lets an answer or a return change
    // anything; during the login a return only postpones the post-login
    // queries.

    void OnRspOrderInsert(typename Traits::InputOrderField *record, RspInfo *info, int, bool) override
    {
        insertRefused(record, info, "OnRspOrderInsert", LOCRtnErrOrderType_RspOrderInsert);
    }

    void OnErrRtnOrderInsert(typename Traits::InputOrderField *record, RspInfo *info) override
    {
        insertRefused(record, info, "OnErrRtnOrderInsert", LOCRtnErrOrderType_ErrRtnOrderInsert);
    }

    void OnRspOrderAction(typename Traits::InputOrderActionField *record, RspInfo *info, int, bool) override
    {
        cancelRefused(record, info, "OnRspOrderAction", LOCRtnErrOrderType_RspOrderAction);
    }

    void OnErrRtnOrderAction(typename Traits::OrderActionField *record, RspInfo *info) override
    {
        cancelRefused(record, info, "OnErrRtnOrderAction", LOCRtnErrOrderType_ErrRtnOrderAction);
    }

    void OnRtnOrder(typename Traits::OrderField *record) override
    {
        if (!ctpObject)
            return;
        if (record == nullptr || record->InstrumentID[0] == 0) {
            LOG(ERROR) << QString("收到的OrderField为nullptr或者对应的合约ID为空");
            return;
        }
        std::lock_guard<std::mutex> returns(returnsMutex);
        const int state = ctpObject->state.load();
        if (state == Adapter::StateLoggingIn) {
            holdDuringLogin(record, nullptr);
            return;
        }
        if (state != Adapter::StateReady) {
            LOG(ERROR) << QString("在未登录状态时进入了onRtnOrder处理，当前状态为:%1").arg(state);
            return;
        }
        orderReturn(*record, AllLists);
    }

    void OnRtnTrade(typename Traits::TradeField *record) override
    {
        if (!ctpObject || record == nullptr)
            return;
        LOG(INFO) << QString("收到的%1: instrument:%2, direction:%3, offset:%7, volume:%4，orderref:%5, ordersysID:%6")
                         .arg(QString(Traits::tradeRecordName), idText(record->InstrumentID),
                              QString(QChar(record->Direction)), QString::number(record->Volume),
                              idText(record->OrderRef), idText(record->OrderSysID), QString(QChar(record->OffsetFlag)));
        std::lock_guard<std::mutex> returns(returnsMutex);
        const int state = ctpObject->state.load();
        if (state == Adapter::StateLoggingIn) {
            LOG(INFO) << QString("收到的%1，账户尚在登录中").arg(QString(Traits::loggingInTradeRecordName));
            holdDuringLogin(nullptr, record);
            return;
        }
        if (record->InstrumentID[0] == 0) {
            LOG(ERROR) << QString("收到了instrumentID为空的成交数据，退出本次处理");
            return;
        }
        if (state != Adapter::StateReady) {
            LOG(ERROR) << QString("在未登录状态时进入了OnRtnTrade处理，当前状态为:%1").arg(state);
            return;
        }
        fillReturn(*record, AllLists);
    }

    // The login's lists, as bits. The lists answered before a return of the
    // login came do not hold it (the broker answered them before its
    // event): once the lists are in it is applied to those, and only those.
    // A return of the ready state is applied to all.
    enum LoginLists { NoLists = 0, PositionsList = 1, OrdersList = 2, TradesList = 4, AllLists = 7 };

    // A fill that came before its order, parked under its order reference,
    // with the lists it is to be applied to.
    struct ParkedFill
    {
        typename Traits::TradeField record;
        int lists;
    };

    // An order or trade return of the login, with the lists it is to be
    // applied to.
    struct HeldReturn
    {
        bool isFill;
        typename Traits::OrderField order;
        typename Traits::TradeField fill;
        int lists;
    };

    // The fills parked under an order's reference that are that order's:
    // those with its exchange order id, and those without one when the
    // order is of this session. The others stay parked. The caller holds
    // dataMutex.
    static void takeParkedFills(std::vector<ParkedFill> &waiting, const QString &sysId, bool ownSession,
                                std::vector<ParkedFill> &taken)
    {
        auto mine = [&](const ParkedFill &fill) {
            const QString fillSysId = idText(fill.record.OrderSysID);
            return fillSysId == sysId || (fillSysId.isEmpty() && ownSession);
        };
        const auto kept = std::stable_partition(waiting.begin(), waiting.end(), [&](const auto &fill) { return !mine(fill); });
        taken.assign(kept, waiting.end());
        waiting.erase(kept, waiting.end());
    }

    // An order return of the ready state, or one kept from the login (lists:
    // the login lists answered before it came; only the order list is
    // looked at). The caller holds returnsMutex.
    void orderReturn(const typename Traits::OrderField &record, int lists)
    {
        const QString orderRef = idText(record.OrderRef);
        const QString key = QString("%1|%2|%3").arg(record.SessionID).arg(record.FrontID).arg(orderRef);
        logOrderReturn(record, key);
        LOCOrderModel order;
        OrderOutcome outcome = OrderUnchanged;
        std::vector<ParkedFill> released;
        {
            std::lock_guard<std::mutex> lock(dataMutex);
            if (lists & OrdersList)
                outcome = bookOrderReturn(record, key, order);
            registerExchangeOrderId(record, key, released);
        }
        reportOrderReturn(outcome, order);
        // Fills that came before their order, in the order they came.
        for (const ParkedFill &fill : released) {
            if constexpr (Traits::heldFillLine != nullptr)
                LOG(ERROR) << QString(Traits::heldFillLine);
            fillReturn(fill.record, fill.lists);
        }
    }

    // A fill of the ready state, or one kept from the login (lists: the login
    // lists answered before it came, which do not hold it). The caller holds
    // returnsMutex.
    void fillReturn(const typename Traits::TradeField &record, int lists)
    {
        BookedFill booked;
        {
            std::lock_guard<std::mutex> lock(dataMutex);
            const QString key = orderKeyOfFill(record);
            if (key.isEmpty()) {
                LOG(INFO) << QString("收到的%1，orderID为空，OrderSysID为%2，orderref为%3")
                                 .arg(QString(Traits::heldTradeRecordName), idText(record.OrderSysID),
                                      idText(record.OrderRef));
                dicOrderRefTrades[idText(record.OrderRef)].push_back(ParkedFill{record, lists});
                return;
            }
            if (!bookFill(record, key, lists, booked))
                return;
        }
        reportFill(booked);
    }

    // One instrument's records of one position direction, in arrival order.
    struct PositionGroup
    {
        QString instrumentId;
        char posiDirection = 0;
        char hedgeFlag = 0;
        std::vector<typename Traits::InvestorPositionField> records;
    };

    // The positions an answer's records make, one per instrument and
    // direction, in the order of their first records.
    QList<LOCInvestorPositionModel> positionsOf(const std::vector<typename Traits::InvestorPositionField> &records) const
    {
        std::vector<PositionGroup> groups;
        for (const typename Traits::InvestorPositionField &record : records) {
            const QString id = instrumentIdOf(record);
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
                if (record.Position - record.TodayPosition > 0 && instrumentIdOf(record) == group.instrumentId) {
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

    // A copy of the first order with that exchange order id; a default order
    // when there is none. The caller holds dataMutex.
    LOCOrderModel findOrderModel(const QString &orderSysId) const
    {
        for (const LOCOrderModel &order : orders) {
            if (order.orderSysId == orderSysId)
                return order;
        }
        return LOCOrderModel();
    }

    // The index of the first position of that direction and instrument; -1.
    // The caller holds dataMutex.
    int indexOfPosition(int direction, const QString &instrumentId) const
    {
        for (int i = 0; i < positions.size(); ++i) {
            if (positions.at(i).direction == direction && positions.at(i).instrumentId == instrumentId)
                return i;
        }
        return -1;
    }

    // The funds of one record.
    static LOCTradingAccountModel fundsOf(const typename Traits::TradingAccountField &record)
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

    LOCOrderModel orderOf(const typename Traits::OrderField &record) const
    {
        LOCOrderModel order;
        const QString orderRef = idText(record.OrderRef);
        order.orderKey = QString("%1|%2|%3").arg(record.SessionID).arg(record.FrontID).arg(orderRef);
        order.instrumentId = instrumentIdOf(record);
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
        order.isOwnSession = record.SessionID == loginSessionId;
        order.orderRef = LOCCTPAnswerRules::orderRefNumber(orderRef);
        order.orderSysId = idText(record.OrderSysID);
        order.contingentCondition = LOCCTPAnswerRules::contingentCondition(record.ContingentCondition);
        order.stopPrice = record.StopPrice;
        order.priceType = LOCCTPAnswerRules::priceType(record.OrderPriceType);
        return order;
    }

    // The fields of a fill record, without its order.
    static LOCTradeModel fillOf(const typename Traits::TradeField &record)
    {
        LOCTradeModel trade;
        trade.tradeIdOfFill = idText(record.TradeID);
        trade.instrumentId = instrumentIdOf(record);
        trade.exchangeCode = LOCCTPAnswerRules::exchangeCode(idText(record.ExchangeID));
        trade.direction = LOCCTPAnswerRules::direction(record.Direction);
        trade.offset = LOCCTPAnswerRules::offset(record.OffsetFlag);
        trade.hedge = LOCCTPAnswerRules::tradeHedge(record.HedgeFlag);
        trade.price = record.Price;
        trade.volume = record.Volume;
        trade.tradeTime = idText(record.TradeTime);
        trade.tradingDay = idText(record.TradingDay);
        trade.orderSysId = idText(record.OrderSysID);
        return trade;
    }

    // A listed fill names its order by the kept order of its exchange id.
    // The caller holds dataMutex.
    LOCTradeModel tradeOf(const typename Traits::TradeField &record) const
    {
        LOCTradeModel trade = fillOf(record);
        const LOCOrderModel order = findOrderModel(trade.orderSysId);
        if (order.orderKey.isEmpty())
            LOG(ERROR) << QString("未能找到%1对应的order").arg(trade.orderSysId);
        trade.orderKey = order.orderKey;
        return trade;
    }

    // The overseas API names an instrument by code and exchange.
    template <class Record>
    static QString instrumentIdOf(const Record &record)
    {
        if constexpr (Traits::instrumentIdWithExchange)
            return QString("%1.%2").arg(idText(record.InstrumentID), idText(record.ExchangeID));
        else
            return idText(record.InstrumentID);
    }

    Adapter *ctpObject;
    typename Traits::RspUserLoginField rspUserLogin;
    typename Traits::SettlementInfoField settlementInfo;
    LOCBrokerTradingParams brokerTradingParams;
    // The statement as the broker sends it (GB18030), gathered during login.
    std::string settlementBytes;
    QString settlementContent;
    bool firstSettlementRecord = true;
    typename Traits::SettlementInfoConfirmField settlementInfoConfirm;
    QList<LOCInvestor> investors;
    // A statement queried in the ready state, gathered the same way.
    std::string querySettlementBytes;
    // Written by the login chain and cleared by a failing post-login thread
    // while late answers may read them.
    std::atomic<int> loginSessionId{0};
    std::atomic<int> loginFrontId{0};
    std::atomic<int> maxOrderRef{0};
    // Guarded by idMutex.
    char loginUserId[16] = {};
    char loginBrokerId[11] = {};
    mutable std::mutex idMutex;
    // Steady-clock ms of the latest order or trade return during login.
    std::atomic<long long> lastRtnTime{-1};
    std::atomic<bool> waitingForAnswer{false};
    QList<LOCInstrumentExchangeRate> exchangeRates;
    std::atomic<bool> exchangeRatesDone{false};
    std::atomic<bool> positionsDone{false};
    std::atomic<bool> ordersDone{false};
    std::atomic<bool> tradesDone{false};
    // Guards the kept funds and lists and the records of the answers in
    // progress below.
    mutable std::mutex dataMutex;
    LOCTradingAccountModel tradingAccount;
    QList<LOCInvestorPositionModel> positions;
    QList<LOCOrderModel> orders;
    QList<LOCTradeModel> trades;
    std::vector<typename Traits::OrderField> rawOrders;
    std::vector<typename Traits::TradeField> rawTrades;
    std::vector<typename Traits::InvestorPositionField> rawPositions;
    // Exchange order id resp. order reference (of this session's orders) ->
    // order key, and the fills that came before their order, by order
    // reference, in arrival order.
    QMap<QString, QString> dicSysidSfrId;
    QMap<QString, QString> dicOrderRefSfrId;
    QMap<QString, std::vector<ParkedFill>> dicOrderRefTrades;
    // Order key -> index of its first entry in orders.
    QHash<QString, int> orderIndex;
    // Exchange, trade id and direction of every fill kept in trades.
    QSet<QString> fillKeys;
    // Set by the first result of a login attempt (one Spi per attempt).
    std::atomic<bool> loginResultDelivered{false};
    // Every order and trade return runs under returnsMutex from start to
    // end, and so does the hand-over to the ready state: a return of the
    // login is either kept in heldReturns and applied by the hand-over, or
    // comes after it. listsAnswered (LoginLists) tells which login lists
    // were answered before a return came; written by the answers, on the
    // API's thread like the returns.
    std::mutex returnsMutex;
    std::vector<HeldReturn> heldReturns;
    std::atomic<int> listsAnswered{NoLists};

protected:
    // Broker texts come in GB18030; identifiers, dates and times are ASCII.
    template <std::size_t N>
    static QString brokerText(const char (&field)[N])
    {
        return QString::fromStdString(BrokerTextCodec::fieldToUtf8(field));
    }

    template <std::size_t N>
    static QString idText(const char (&field)[N])
    {
        return QString::fromUtf8(field, static_cast<int>(strnlen(field, N)));
    }

    QString account() const
    {
        std::lock_guard<std::mutex> lock(idMutex);
        return idText(loginUserId);
    }

private:
    enum OrderOutcome { OrderUnchanged, OrderChanged, OrderCancelled, OrderRejected, OrderAdded };

    // What one fill changed, for its reports.
    struct BookedFill
    {
        LOCTradeModel trade;
        bool tradeBooked = false;
        LOCOrderModel order;
        bool orderMoved = false;
        LOCInvestorPositionModel position;
        LOCPositionModelChangeType change = LOCPositionModelChangeType_Update;
        bool positionMoved = false;
    };

    // A return during the login moves the quiet wait on; once a login list
    // has been answered it is kept for the hand-over to the ready state,
    // with the lists that will then lack it. The caller holds returnsMutex.
    void holdDuringLogin(const typename Traits::OrderField *order, const typename Traits::TradeField *fill)
    {
        lastRtnTime = LOCCTPLoginPacing::monotonicMs();
        const int lists = listsAnswered.load();
        if (lists == NoLists || (fill && fill->InstrumentID[0] == 0))
            return;
        HeldReturn held{};
        held.isFill = fill != nullptr;
        if (fill)
            held.fill = *fill;
        else
            held.order = *order;
        held.lists = lists;
        heldReturns.push_back(held);
    }

    // The returns kept during the login, applied in the order they came
    // once the lists are in. The caller holds returnsMutex.
    void replayHeldReturns()
    {
        std::vector<HeldReturn> held;
        held.swap(heldReturns);
        for (const HeldReturn &r : held) {
            if (r.isFill)
                fillReturn(r.fill, r.lists);
            else
                orderReturn(r.order, r.lists);
        }
    }

    void logOrderReturn(const typename Traits::OrderField &record, const QString &key) const
    {
        LOG(INFO) << QString("%1收到onRtnOrder，状态: %2, 状态文字:%3, 方向:%4, 开平:%5, 价格:%6, 数量:%7, 未成交数量:%8, "
                             "ID:%9, 合约:%10, sysID:%11 ,报单提交状态:%12 ")
                         .arg(QString(Traits::spiClassName), QString(QChar(record.OrderStatus)),
                              brokerText(record.StatusMsg), QString(QChar(record.Direction)),
                              idText(record.CombOffsetFlag), QString::number(record.LimitPrice, 'g', 6),
                              QString::number(record.VolumeTotalOriginal), QString::number(record.VolumeTotal), key)
                         .arg(idText(record.InstrumentID), idText(record.OrderSysID),
                              QString(QChar(record.OrderSubmitStatus)));
    }

    // Updates the kept order of the key, or adds it. The caller holds
    // dataMutex.
    OrderOutcome bookOrderReturn(const typename Traits::OrderField &record, const QString &key, LOCOrderModel &order)
    {
        const QString sysId = idText(record.OrderSysID);
        const int index = indexOfOrder(key);
        if (index < 0) {
            order = newOrderOf(record, key);
            order.sequence = orders.size() + 1;
            appendOrder(order);
            return OrderAdded;
        }
        order = orders.at(index);
        order.insertTime = idText(record.InsertTime);
        if (order.insertTime.isEmpty())
            order.insertTime = currentTime();
        if (!sysId.isEmpty())
            order.orderSysId = sysId;
        // The return is the broker's count of the volumes, but a fill may
        // have come before the return that counts it: what the fills
        // counted stands.
        order.volumeTraded = std::max(record.VolumeTraded, order.volume - order.volumeNotFilled);
        order.volumeRemaining = std::max(0, std::min(record.VolumeTotal, order.volumeNotFilled));
        order.statusMessage = brokerText(record.StatusMsg);
        order.status = returnStatus(record, order.volumeTraded, order.volumeRemaining);
        OrderOutcome outcome = OrderChanged;
        if (record.OrderStatus == '5') {
            order.updateTime = idText(record.CancelTime);
            if (order.updateTime.isEmpty())
                order.updateTime = currentTime();
            outcome = record.OrderSubmitStatus == '4' ? OrderRejected : OrderCancelled;
        }
        orders[index] = order;
        return outcome;
    }

    // The order a first return makes known.
    LOCOrderModel newOrderOf(const typename Traits::OrderField &record, const QString &key) const
    {
        LOCOrderModel order;
        order.orderKey = key;
        order.instrumentId = instrumentIdOf(record);
        order.direction = LOCCTPAnswerRules::direction(record.Direction);
        order.offset = LOCCTPAnswerRules::offset(record.CombOffsetFlag[0]);
        order.hedge = flowHedge(record.CombHedgeFlag[0]);
        order.contingentCondition = LOCCTPAnswerRules::contingentCondition(record.ContingentCondition);
        order.priceType = LOCCTPAnswerRules::priceType(record.OrderPriceType);
        order.limitPrice = record.LimitPrice;
        order.stopPrice = record.StopPrice;
        order.volume = record.VolumeTotalOriginal;
        order.volumeRemaining = record.VolumeTotal;
        order.volumeNotFilled = record.VolumeTotalOriginal;
        order.volumeTraded = record.VolumeTraded;
        takeInsertTime(order, record);
        order.status = returnStatus(record, record.VolumeTraded, record.VolumeTotal);
        order.statusMessage = brokerText(record.StatusMsg);
        order.isOwnSession = record.SessionID == loginSessionId;
        order.orderRef = LOCCTPAnswerRules::orderRefNumber(idText(record.OrderRef));
        order.orderSysId = idText(record.OrderSysID);
        return order;
    }

    // The first return with an exchange order id names the order for its
    // fills, and releases the fills parked for it. The caller holds
    // dataMutex.
    void registerExchangeOrderId(const typename Traits::OrderField &record, const QString &key,
                                 std::vector<ParkedFill> &released)
    {
        const QString sysId = idText(record.OrderSysID);
        if (sysId.isEmpty())
            return;
        if (dicSysidSfrId.contains(sysId)) {
            LOG(DEBUG) << QString("在dicSysidSfrId中已经出现了orderSysID:%1").arg(sysId);
            return;
        }
        // A fill carries no session: its order reference names an order of
        // this session only, as every session numbers its references afresh.
        const QString orderRef = idText(record.OrderRef);
        const bool ownSession = record.SessionID == loginSessionId && record.FrontID == loginFrontId;
        if (ownSession)
            dicOrderRefSfrId.insert(orderRef, key);
        dicSysidSfrId.insert(sysId, key);
        auto waiting = dicOrderRefTrades.find(orderRef);
        if (waiting != dicOrderRefTrades.end())
            takeParkedFills(waiting.value(), sysId, ownSession, released);
    }

    void reportOrderReturn(OrderOutcome outcome, const LOCOrderModel &order)
    {
        LOCTraderCallbackBase *callback = ctpObject->traderCallback.load();
        if (!callback) {
            if (outcome == OrderAdded)
                LOG(ERROR) << QString("在未登录状态时进入了onRtnOrder处理，当前状态为:%1").arg(ctpObject->state.load());
            return;
        }
        switch (outcome) {
        case OrderUnchanged:
            break;
        case OrderChanged:
            callback->onRtnOrder(ctpObject, order, LOCOrderModelChangeType_Update);
            break;
        case OrderCancelled:
            callback->onRtnOrderCancel(ctpObject, order);
            break;
        case OrderRejected:
            callback->onRtnErrOrder(ctpObject, order, LOCRtnErrOrderType_RtnOrder, -1, order.statusMessage);
            break;
        case OrderAdded:
            callback->onRtnOrder(ctpObject, order, LOCOrderModelChangeType_New);
            break;
        }
    }

    // The key of the order a fill belongs to, by its exchange order id, else
    // by its order reference; empty while the order is not known. The
    // caller holds dataMutex.
    QString orderKeyOfFill(const typename Traits::TradeField &record) const
    {
        const QString sysId = idText(record.OrderSysID);
        const QString orderRef = idText(record.OrderRef);
        if (!sysId.isEmpty() && dicSysidSfrId.contains(sysId))
            return dicSysidSfrId.value(sysId);
        if (!orderRef.isEmpty() && dicOrderRefSfrId.contains(orderRef))
            return dicOrderRefSfrId.value(orderRef);
        LOG(INFO) << QString("先来成交再来报单!!!!!!");
        return QString();
    }

    // Books one fill of a known order: in the trade list unless the list
    // holds it already, in the order and position book where lists says
    // they lack it. False for a fill seen before (nothing changes). The
    // caller holds dataMutex.
    bool bookFill(const typename Traits::TradeField &record, const QString &key, int lists, BookedFill &booked)
    {
        const int index = indexOfOrder(key);
        if (index < 0)
            LOG(ERROR) << QString("未能取得orderID为%1对应的LOCOrderModel").arg(key);
        // The order is known from the maps: no search by exchange id.
        booked.trade = fillOf(record);
        booked.trade.sequence = -1;
        const QString fillKey = fillKeyOf(record);
        const bool listed = fillKeys.contains(fillKey);
        if (listed && (lists & TradesList)) {
            LOG(ERROR) << QString("在tradeMap中已经存在tradeID为%1的成交记录").arg(booked.trade.tradeIdOfFill);
            return false;
        }
        if (!listed) {
            if constexpr (Traits::logsFillValid)
                LOG(INFO) << QString("currentTM数据有效");
            fillKeys.insert(fillKey);
            if constexpr (Traits::fillsPrepended)
                trades.prepend(booked.trade);
            else
                trades.append(booked.trade);
            booked.trade.sequence = trades.size();
            booked.tradeBooked = true;
        }
        bool found = false;
        const int multiple =
            MarketInstrumentManager::instance()->getInstrument(booked.trade.instrumentId, &found).volumeMultiple;
        // Without the instrument's reference data the position step is
        // skipped, but the fill still reaches the order and the books.
        if (!found)
            LOG(ERROR) << QString("无法获取合约%1的基本信息").arg(idText(record.InstrumentID));
        // An order that is not known gets no made-up update.
        if (index >= 0) {
            booked.trade.orderKey = key;
            if (lists & OrdersList) {
                booked.order = orders.at(index);
                applyFillToOrder(booked.order, record);
                writeOrderOfKey(index, booked.order);
                booked.orderMoved = true;
            }
        }
        booked.positionMoved =
            found && (lists & PositionsList) && movePositionBook(booked.trade, multiple, booked.position, booked.change);
        return true;
    }

    // Puts the order in place of its first entry, and of the others of its
    // key (a broker may list a key twice). The caller holds dataMutex.
    void writeOrderOfKey(int index, const LOCOrderModel &order)
    {
        orders[index] = order;
        if (orderIndex.size() == orders.size())
            return;
        for (int i = index + 1; i < orders.size(); ++i) {
            if (orders.at(i).orderKey == order.orderKey)
                orders[i] = order;
        }
    }

    // A fill is reported as the position, then the order, then the trade.
    void reportFill(const BookedFill &booked)
    {
        LOCTraderCallbackBase *callback = ctpObject->traderCallback.load();
        if (!callback)
            return;
        if (booked.positionMoved)
            callback->onRtnPosition(ctpObject, booked.position, booked.change);
        if (booked.orderMoved)
            callback->onRtnOrder(ctpObject, booked.order, LOCOrderModelChangeType_Update);
        if (booked.tradeBooked)
            callback->onRtnTrade(ctpObject, booked.trade);
    }

    // Calls the trading unit's callback operation, if a callback is set,
    // with the adapter, the result, the code and the text.
    template <class Result>
    void callBack(void (LOCTraderCallbackBase::*operation)(LOCCTPObjectBase *, Result, int, QString),
                  const Result &result, int errorId, const QString &text)
    {
        if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
            (callback->*operation)(ctpObject, result, errorId, text);
    }

    // A list answer that failed: its records so far do not join the next
    // answer; the unit hears the error with an empty list.
    template <class Raw, class Result>
    void dropListAnswer(int state, std::vector<Raw> &raw,
                        void (LOCTraderCallbackBase::*operation)(LOCCTPObjectBase *, QList<Result>, int, QString),
                        RspInfo *info, const char *answer)
    {
        {
            std::lock_guard<std::mutex> lock(dataMutex);
            raw.clear();
        }
        endListAnswer(state, operation, QList<Result>(), info->ErrorID, brokerText(info->ErrorMsg), answer);
    }

    // The end of a list answer: while logging in it ends the post-login
    // wait, when ready the unit hears it.
    template <class Result>
    void endListAnswer(int state, void (LOCTraderCallbackBase::*operation)(LOCCTPObjectBase *, QList<Result>, int, QString),
                       const QList<Result> &list, int errorId, const QString &text, const char *answer)
    {
        if (state == Adapter::StateLoggingIn)
            waitingForAnswer = false;
        else if (state == Adapter::StateReady)
            callBack(operation, list, errorId, text);
        else
            logState(answer, state);
    }

    void logState(const char *answer, int state) const
    {
        LOG(ERROR) << QString("在非正常状态%1收到了%2响应.账号:%3").arg(state).arg(answer).arg(account());
    }

    // The index of the first order with that key; -1. The caller holds
    // dataMutex.
    int indexOfOrder(const QString &key) const { return orderIndex.value(key, -1); }

    // Orders are only appended or replaced in place between two rebuilds,
    // so an index once taken stays the first of its key.
    void appendOrder(const LOCOrderModel &order)
    {
        orders.append(order);
        if (!orderIndex.contains(order.orderKey))
            orderIndex.insert(order.orderKey, orders.size() - 1);
    }

    void rebuildOrderIndex()
    {
        orderIndex.clear();
        for (int i = orders.size() - 1; i >= 0; --i)
            orderIndex.insert(orders.at(i).orderKey, i);
    }

    static QString currentTime() { return QTime::currentTime().toString("hh:mm:ss"); }

    // The insert date and time a record carries; today and now where it
    // carries none.
    static void takeInsertTime(LOCOrderModel &order, const typename Traits::OrderField &record)
    {
        order.insertDate = idText(record.InsertDate);
        if (order.insertDate.isEmpty())
            order.insertDate = QDate::currentDate().toString("yyyyMMdd");
        order.insertTime = idText(record.InsertTime);
        if (order.insertTime.isEmpty())
            order.insertTime = currentTime();
    }

    // Hedge of an order of the order flow: '1', '2', '3' kept, '5' else.
    static LOCTradeHedgeType flowHedge(char code)
    {
        return code == '1' || code == '2' || code == '3' ? LOCTradeHedgeType(code) : LOCTradeHedgeType_MarketMaker;
    }

    // An order's status by one order return: refusal, cancellation and
    // trigger by their codes, otherwise by its traded and remaining volumes.
    static LOCTradeOrderStatusType returnStatus(const typename Traits::OrderField &record, int traded, int remaining)
    {
        if (record.OrderSubmitStatus == '4')
            return LOCTradeOrderStatusType_Error;
        if (record.OrderStatus == '5')
            return LOCTradeOrderStatusType_Canceled;
        if (record.OrderStatus == 'c')
            return LOCTradeOrderStatusType_Touched;
        if (traded > 0)
            return remaining == 0 ? LOCTradeOrderStatusType_AllTraded : LOCTradeOrderStatusType_PartTraded;
        return LOCTradeOrderStatusType_NoTrade;
    }

    // A fill is the same fill when exchange, trade id and direction agree
    // (trade ids are unique per exchange and side only).
    template <class Record>
    static QString fillKeyOf(const Record &record)
    {
        return QString("%1|%2|%3").arg(idText(record.ExchangeID), idText(record.TradeID), QString(QChar(record.Direction)));
    }

    // An insert or cancel refusal counts only when ready and when it carries
    // an error.
    bool refusalApplies(RspInfo *info, const char *answer) const
    {
        if (!ctpObject)
            return false;
        const int state = ctpObject->state.load();
        if (state != Adapter::StateReady) {
            LOG(ERROR) << QString("在未成功登录时收到了%1，当前状态为:%2").arg(answer).arg(state);
            return false;
        }
        if (!isErrorRspInfo(info)) {
            LOG(ERROR) << QString("%1的pRspInfo应答数据中没有包含错误").arg(answer);
            return false;
        }
        return true;
    }

    template <class Record>
    void insertRefused(Record *record, RspInfo *info, const char *answer, LOCRtnErrOrderType type)
    {
        if (!refusalApplies(info, answer))
            return;
        if (record == nullptr) {
            LOG(ERROR) << QString("%1中没有报单数据").arg(answer);
            return;
        }
        const QString orderRef = idText(record->OrderRef);
        LOCOrderModel order;
        order.orderKey = QString("%1|%2|%3").arg(loginSessionId.load()).arg(loginFrontId.load()).arg(orderRef);
        {
            std::lock_guard<std::mutex> lock(dataMutex);
            if (indexOfOrder(order.orderKey) >= 0)
                return;
            order.instrumentId = instrumentIdOf(*record);
            order.direction = LOCCTPAnswerRules::direction(record->Direction);
            const char offset = record->CombOffsetFlag[0];
            order.offset = type == LOCRtnErrOrderType_RspOrderInsert && offset == '5'
                               ? LOCTradeOffsetType_ForceClose
                               : LOCCTPAnswerRules::offset(offset);
            order.hedge = flowHedge(record->CombHedgeFlag[0]);
            order.contingentCondition = LOCCTPAnswerRules::contingentCondition(record->ContingentCondition);
            order.priceType = LOCCTPAnswerRules::priceType(record->OrderPriceType);
            order.limitPrice = record->LimitPrice;
            order.stopPrice = record->StopPrice;
            order.volume = record->VolumeTotalOriginal;
            order.volumeRemaining = record->VolumeTotalOriginal;
            order.volumeNotFilled = record->VolumeTotalOriginal;
            order.insertTime = currentTime();
            order.status = LOCTradeOrderStatusType_Error;
            order.statusMessage = QString("Error:%1|%2").arg(info->ErrorID).arg(brokerText(info->ErrorMsg));
            order.isOwnSession = true;
            order.orderRef = LOCCTPAnswerRules::orderRefNumber(orderRef);
            order.sequence = orders.size() + 1;
            appendOrder(order);
        }
        if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
            callback->onRtnErrOrder(ctpObject, order, type, info->ErrorID, brokerText(info->ErrorMsg));
    }

    template <class Record>
    void cancelRefused(Record *record, RspInfo *info, const char *answer, LOCRtnErrOrderType type)
    {
        if (!refusalApplies(info, answer))
            return;
        const QString key = record ? QString("%1|%2|%3").arg(record->SessionID).arg(record->FrontID).arg(idText(record->OrderRef))
                                   : QString("0|0|");
        LOCOrderModel order;
        {
            std::lock_guard<std::mutex> lock(dataMutex);
            const int index = indexOfOrder(key);
            if (index < 0) {
                LOG(ERROR) << QString("%1中未能找到对应的orderID:%2").arg(answer, key);
                return;
            }
            order = orders.at(index);
        }
        if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
            callback->onRtnErrCancel(ctpObject, order, type, info->ErrorID, brokerText(info->ErrorMsg));
    }

    void applyFillToOrder(LOCOrderModel &order, const typename Traits::TradeField &record) const
    {
        order.updateTime = idText(record.TradeTime);
        const int filledBefore = order.volume - order.volumeNotFilled;
        const double amount = static_cast<double>(record.Volume) * record.Price;
        if (filledBefore + record.Volume != 0)
            order.tradedAveragePrice =
                (filledBefore * order.tradedAveragePrice + amount) / (filledBefore + record.Volume);
        order.volumeNotFilled -= record.Volume;
        // Counted from the fills: the order return that counts this fill
        // may come after it.
        order.volumeTraded = std::max(order.volumeTraded, order.volume - order.volumeNotFilled);
        order.volumeRemaining = std::max(0, std::min(order.volumeRemaining, order.volumeNotFilled));
        if (order.status != LOCTradeOrderStatusType_Canceled && order.status != LOCTradeOrderStatusType_Error) {
            if (order.volumeRemaining != 0) {
                order.status = LOCTradeOrderStatusType_PartTraded;
                order.statusMessage = QString("部分成交");
            } else {
                order.status = LOCTradeOrderStatusType_AllTraded;
                order.statusMessage = QString("全部成交");
            }
        }
    }

    // Moves the book by one fill; false when a closing fill finds nothing to
    // close. The caller holds dataMutex.
    bool movePositionBook(const LOCTradeModel &trade, int multiple, LOCInvestorPositionModel &p,
                          LOCPositionModelChangeType &change)
    {
        const double m = multiple;
        const int volume = trade.volume;
        if (trade.offset == LOCTradeOffsetType_Open) {
            const int index = indexOfPosition(trade.direction, trade.instrumentId);
            p = index >= 0 ? positions.at(index) : LOCInvestorPositionModel();
            p.instrumentId = trade.instrumentId;
            p.direction = trade.direction;
            p.hedge = trade.hedge;
            const double amount = volume * trade.price;
            p.openAveragePrice = (p.position * p.openAveragePrice + amount) / (p.position + volume);
            p.todayAveragePrice = (p.todayVolume * p.todayAveragePrice + amount) / (p.todayVolume + volume);
            p.todayVolume += volume;
            p.position += volume;
            p.positionCost += m * amount;
            p.openCost += m * amount;
            if (index >= 0) {
                positions[index] = p;
                change = LOCPositionModelChangeType_Update;
            } else {
                positions.append(p);
                change = LOCPositionModelChangeType_New;
            }
            return true;
        }
        const LOCTradeDirectionType closed =
            trade.direction == LOCTradeDirectionType_Sell ? LOCTradeDirectionType_Buy : LOCTradeDirectionType_Sell;
        const int index = indexOfPosition(closed, trade.instrumentId);
        if (index < 0) {
            LOG(ERROR) << QString("无法获取合约:%1-%2").arg(trade.instrumentId).arg(static_cast<int>(closed));
            return false;
        }
        p = positions.at(index);
        if (trade.offset == LOCTradeOffsetType_CloseToday) {
            p.openCost -= p.openAveragePrice * volume * m;
            p.positionCost -= p.todayAveragePrice * volume * m;
            p.todayVolume -= volume;
        } else {
            const int n = std::min(p.yesterdayVolume, volume);
            if (p.yesterdayVolume > 0) {
                p.yesterdayVolume -= n;
                p.positionCost -= p.yesterdayAveragePrice * n * m;
                p.openCost -= p.openAveragePrice * n * m;
            }
            const int r = volume - std::max(n, 0);
            if (r > 0) {
                p.todayVolume -= r;
                p.positionCost -= p.todayAveragePrice * r * m;
                p.openCost -= p.openAveragePrice * r * m;
            }
        }
        p.position -= volume;
        if (p.position == 0) {
            positions.removeAt(index);
            change = LOCPositionModelChangeType_Remove;
        } else {
            positions[index] = p;
            change = LOCPositionModelChangeType_Update;
        }
        return true;
    }

    // A refreshed position updates its kept entry; one the book lacks is
    // taken in, as the broker's list is the truth. The caller holds
    // dataMutex.
    void mergeIntoPositions(const LOCInvestorPositionModel &position)
    {
        const int index = indexOfPosition(position.direction, position.instrumentId);
        if (index < 0) {
            LOG(ERROR) << QString("查询到了原来没有的持仓，加入持仓：%1 %2 %3")
                              .arg(position.instrumentId)
                              .arg(static_cast<int>(position.direction))
                              .arg(position.position);
            positions.append(position);
            return;
        }
        LOCInvestorPositionModel &kept = positions[index];
        kept.openAveragePrice = position.openAveragePrice;
        kept.todayAveragePrice = position.todayAveragePrice;
        kept.yesterdayAveragePrice = position.yesterdayAveragePrice;
        kept.position = position.position;
        kept.todayVolume = position.todayVolume;
        kept.yesterdayVolume = position.yesterdayVolume;
        kept.closeProfit = position.closeProfit;
        kept.positionProfit = position.positionProfit;
        kept.positionCost = position.positionCost;
        kept.openCost = position.openCost;
        kept.commission = position.commission;
        kept.margin = position.margin;
    }

    // Hands the attempt's one result to the unit, then ends its wait; a
    // later result of the same attempt is only logged.
    void deliverLoginResult(const LOCLoginAccountInfo &info, int errorId)
    {
        if (loginResultDelivered.exchange(true)) {
            LOG(ERROR) << QString("登录结果已经返回，忽略之后的结果:%1.账号:%2").arg(info.result).arg(account());
            return;
        }
        if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
            callback->onRspUserLogin(ctpObject, loginSessionId.load(), loginFrontId.load(), maxOrderRef.load(), info,
                                     errorId);
        ctpObject->loginResult = info.result;
        ctpObject->releaseLoginPermit();
    }

    static int keptOr(char code, const char *kept, char otherwise)
    {
        return code != 0 && std::strchr(kept, code) ? code : otherwise;
    }

    // Read as C's atoi reads it: leading white space, an optional sign, then
    // the digits up to the first other character ("  -12ab" is -12; no
    // digits is 0). A number outside int, where atoi is undefined, is 0.
    template <std::size_t N>
    static int leadingNumber(const char (&field)[N])
    {
        std::size_t i = 0;
        while (i < N && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r')))
            ++i;
        bool negative = false;
        if (i < N && (field[i] == '+' || field[i] == '-'))
            negative = field[i++] == '-';
        long long value = 0;
        for (; i < N && field[i] >= '0' && field[i] <= '9'; ++i) {
            value = value * 10 + (field[i] - '0');
            if (value > static_cast<long long>(INT32_MAX) + 1)
                return 0;
        }
        value = negative ? -value : value;
        return value > INT32_MAX ? 0 : static_cast<int>(value);
    }

    static LOCSettlementInfoConfirm confirmOf(const typename Traits::SettlementInfoConfirmField &record)
    {
        LOCSettlementInfoConfirm confirm;
        confirm.brokerId = idText(record.BrokerID);
        confirm.investorId = idText(record.InvestorID);
        confirm.confirmDate = idText(record.ConfirmDate);
        confirm.confirmTime = idText(record.ConfirmTime);
        return confirm;
    }

    void clearRecords()
    {
        std::memset(&rspUserLogin, 0, sizeof rspUserLogin);
        std::memset(&settlementInfo, 0, sizeof settlementInfo);
        std::memset(&settlementInfoConfirm, 0, sizeof settlementInfoConfirm);
        std::lock_guard<std::mutex> lock(idMutex);
        std::memset(loginUserId, 0, sizeof loginUserId);
        std::memset(loginBrokerId, 0, sizeof loginBrokerId);
    }

    void clearFunds()
    {
        LOCTradingAccountModel cleared;
        cleared.accountId = tradingAccount.accountId;
        tradingAccount = cleared;
    }

    bool inLoginState(const char *answer) const
    {
        const int state = ctpObject->state.load();
        if (state == Adapter::StateLoggingIn)
            return true;
        LOG(ERROR) << QString("在非正常状态%1收到了%2响应.账号:%3").arg(state).arg(answer).arg(account());
        return false;
    }

    void chainFailure(int code, int errorId)
    {
        if (ctpObject->apiCreated.load())
            ctpObject->stopRequested = true;
        clearSPI();
        ctpObject->state = Adapter::StateFailed;
        notifyLoginResult(code, errorId);
    }

    // One list query of the post-login sequence: sent (by name, not through
    // the virtual table, which the adapter's destructor may be changing),
    // then polled until its last answer. False, with the attempt ended with
    // the code, when the answer did not come.
    template <class Request>
    bool queryList(std::atomic<bool> &done, Request request, int code, const char *failure)
    {
        waitingForAnswer = true;
        done = false;
        request();
        poll();
        if (done.load())
            return true;
        failureEnding(code, failure);
        return false;
    }

    void failureEnding(int code, const char *text)
    {
        LOG(ERROR) << QString(text);
        clearSPI();
        ctpObject->state = Adapter::StateFailed;
        notifyLoginResult(code, -1);
    }

    bool stopTest(bool logged = Traits::postLoginEndLines)
    {
        if (!ctpObject->stopRequested.load())
            return false;
        if (logged)
            LOG(INFO) << QString("提早结束账户的登录后数据查询:%1").arg(account());
        clearSPI();
        ctpObject->state = Adapter::StateDisconnected;
        notifyLoginResult(10, -1);
        return true;
    }

    static LOCCTPLoginPacing::Values pacing() { return LOCCTPLoginPacing::forVendor(Traits::quietMs, Traits::pollMs); }

    bool pauseAndStopTest(bool logged = Traits::postLoginEndLines)
    {
        LOCCTPLoginPacing::sleepMs(pacing().pauseMs);
        return stopTest(logged && Traits::postLoginEndLines);
    }

    // Sleeps until no order or trade return came for quietMs. Bounded, so
    // that a broker that never falls silent cannot hold the login forever,
    // and cut short by a stop request, which the caller then handles.
    void quietWait(int quietMs)
    {
        for (int round = 0; round < LOCCTPLoginPacing::kMaxQuietRounds; ++round) {
            lastRtnTime = LOCCTPLoginPacing::monotonicMs();
            LOCCTPLoginPacing::sleepMs(quietMs);
            if (ctpObject->stopRequested.load()
                || LOCCTPLoginPacing::monotonicMs() - lastRtnTime.load() >= quietMs)
                return;
        }
        LOG(ERROR) << QString("等待成交回报静止超时，继续登录:%1").arg(account());
    }

    // The wait some vendors make on the callback thread before the next
    // request of the chain. False, with the attempt ended as stopped, when
    // the adapter was told to stop meanwhile.
    bool chainQuietWait()
    {
        if constexpr (Traits::chainQuietMs > 0) {
            quietWait(LOCCTPLoginPacing::forVendor(Traits::chainQuietMs, Traits::pollMs).quietMs);
            if (ctpObject->stopRequested.load()) {
                notifyLoginResult(10, -1);
                return false;
            }
        }
        return true;
    }

    void poll()
    {
        const LOCCTPLoginPacing::Values values = pacing();
        for (int i = 0; i < values.polls && waitingForAnswer.load(); ++i)
            LOCCTPLoginPacing::sleepMs(values.pollMs);
    }
};
