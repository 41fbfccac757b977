#pragma once

#include "localctp/api/BrokerTextCodec.h"
#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "model/LOCBrokerTradingParams.h"
#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestor.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCLoginAccountInfo.h"
#include "model/LOCOrderModel.h"
#include "model/LOCSettlementInfo.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"

#include <QList>
#include <QString>

#include <easylogging++.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

// The callback object of one vendor API, written once for the family; Traits
// as for LOCCTPAdapter, plus the vendor's Spi base and record types
// (RspInfoField, RspAuthenticateField, RspUserLoginField, InvestorField,
// SettlementInfoField, SettlementInfoConfirmField, BrokerTradingParamsField),
// queriesInstruments (the post-login sequence starts with the instrument
// query) and logsLoginOnInvestor, and the vendor's texts of the login chain.
//
// The login chain: front connected -> authenticate -> login -> investor ->
// broker trading parameters -> settlement statement -> its confirmation ->
// post-login thread (instruments, funds, positions, orders, trades), ending
// in one notifyLoginResult per attempt.
//
// Threads: every callback runs on the vendor API's own thread, one at a time;
// afterProcessSettlementInfo runs on the adapter's post-login thread and
// shares only the atomics below with the callbacks, whose handlers store
// their data before they set a done flag or lower waitingForAnswer.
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
        // The error is logged also when the record is missing.
        const bool error = isErrorRspInfo(info);
        if (record == nullptr || error) {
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
        const bool error = isErrorRspInfo(info);
        if (record == nullptr || error) {
            LOG(ERROR) << QString(Traits::loginFailed);
            // An answer without error information has no ErrorID to pass on.
            chainFailure(4, info ? info->ErrorID : -1);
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
        std::memcpy(loginUserId, record->UserID, sizeof loginUserId);
        loginUserId[sizeof loginUserId - 1] = 0;
        std::memcpy(loginBrokerId, record->BrokerID, sizeof loginBrokerId);
        loginBrokerId[sizeof loginBrokerId - 1] = 0;
        ctpObject->Adapter::reqQryInvestor();
    }

    void OnRspQryInvestor(typename Traits::InvestorField *record, RspInfo *info, int, bool isLast) override
    {
        if (!ctpObject)
            return;
        if (Traits::logsLoginOnInvestor)
            LOG(DEBUG) << QString(Traits::loggedIn);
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
        if (isLast)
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
        LOG(INFO) << QString("启动账户的登录后数据查询:%1").arg(account());
        ctpObject->startPostLoginThread(account(), [this] { afterProcessSettlementInfo(); });
    }

    void OnRspSettlementInfoConfirm(typename Traits::SettlementInfoConfirmField *record, RspInfo *info,
                                    int, bool) override
    {
        if (!ctpObject)
            return;
        const int state = ctpObject->state.load();
        const bool error = isErrorRspInfo(info);
        const bool failed = record == nullptr || error;
        if (state == Adapter::StateLoggingIn) {
            LOG(ERROR) << QString("在登陆中状态时收到了OnRspSettlementInfoConfirm响应.程序出错？.账号:%1").arg(account());
            if (failed)
                chainFailure(5, -1);
        } else if (state == Adapter::StateReady) {
            LOCTraderCallbackBase *callback = ctpObject->traderCallback.load();
            if (!callback)
                return;
            if (!failed)
                callback->onRspSettlementInfoConfirm(ctpObject, confirmOf(*record), 0, QString());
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
        clearFunds();
        positions.clear();
        orders.clear();
        trades.clear();
        positionsDone = false;
        ordersDone = false;
        tradesDone = false;
    }

    // The post-login query sequence; runs on the post-login thread.
    void afterProcessSettlementInfo()
    {
        if (stopTest())
            return;
        // Wait until the broker has sent no order or trade return for 500 ms.
        do {
            lastRtnTime = monotonicMs();
            std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
        } while (monotonicMs() - lastRtnTime.load() < kQuietMs);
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
        clearFunds();
        waitingForAnswer = true;
        ctpObject->Adapter::reqQryTradingAccount(QString());
        poll();
        if (tradingAccount.tradingDay.isEmpty() || waitingForAnswer.load())
            return failureEnding(6, "由于初始化时查询账户出现了错误，退出登录处理");
        if (pauseAndStopTest())
            return;
        waitingForAnswer = true;
        positionsDone = false;
        ctpObject->Adapter::reqQryInvestorPosition(QString());
        poll();
        if (!positionsDone.load())
            return failureEnding(7, "由于初始化时查询持仓出现了错误，退出登录处理");
        if (pauseAndStopTest())
            return;
        waitingForAnswer = true;
        ordersDone = false;
        ctpObject->Adapter::reqQryOrder(QString());
        poll();
        if (!ordersDone.load())
            return failureEnding(8, "由于初始化时查询挂单出现了错误，退出登录处理");
        if (pauseAndStopTest())
            return;
        waitingForAnswer = true;
        tradesDone = false;
        ctpObject->Adapter::reqQryTrade(QString());
        poll();
        if (!tradesDone.load())
            return failureEnding(9, "由于初始化时查询成交出现了错误，退出登录处理");
        if (stopTest())
            return;
        LOG(INFO) << QString("账户的登录后数据查询完成:%1").arg(account());
        ctpObject->state = Adapter::StateReady;
        notifyLoginResult(1, -1);
    }

    // Ends a login attempt: the unit hears the outcome, then its wait ends.
    void notifyLoginResult(int code, int errorId)
    {
        if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load()) {
            LOCLoginAccountInfo info;
            info.result = code;
            if (code == 1) {
                info.tradingAccount = tradingAccount;
                info.positions = positions;
                info.orders = orders;
                info.trades = trades;
                info.exchangeRates = exchangeRates;
                info.settlementContent = settlementContent;
                info.settlementInfoConfirm = confirmOf(settlementInfoConfirm);
                info.investors = investors;
                info.brokerTradingParams = brokerTradingParams;
            }
            callback->onRspUserLogin(ctpObject, loginSessionId, loginFrontId, maxOrderRef, info, errorId);
        }
        ctpObject->loginResult = code;
        ctpObject->releaseLoginPermit();
    }

    // A copy of the first order with that exchange order id; a default order
    // when there is none.
    LOCOrderModel findOrderModel(const QString &orderSysId) const
    {
        for (const LOCOrderModel &order : orders) {
            if (order.orderSysId == orderSysId)
                return order;
        }
        return LOCOrderModel();
    }

    // The index of the first position of that direction and instrument; -1.
    int indexOfPosition(int direction, const QString &instrumentId) const
    {
        for (int i = 0; i < positions.size(); ++i) {
            if (positions.at(i).direction == direction && positions.at(i).instrumentId == instrumentId)
                return i;
        }
        return -1;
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
    int loginSessionId = 0;
    int loginFrontId = 0;
    int maxOrderRef = 0;
    char loginUserId[16] = {};
    char loginBrokerId[11] = {};
    // Steady-clock ms of the latest order or trade return during login.
    std::atomic<qint64> lastRtnTime{-1};
    std::atomic<bool> waitingForAnswer{false};
    LOCTradingAccountModel tradingAccount;
    QList<LOCInstrumentExchangeRate> exchangeRates;
    std::atomic<bool> exchangeRatesDone{false};
    QList<LOCInvestorPositionModel> positions;
    std::atomic<bool> positionsDone{false};
    QList<LOCOrderModel> orders;
    std::atomic<bool> ordersDone{false};
    QList<LOCTradeModel> trades;
    std::atomic<bool> tradesDone{false};

    static qint64 monotonicMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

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

    QString account() const { return idText(loginUserId); }

private:
    static constexpr int kQuietMs = 500;
    static constexpr int kPollMs = 166;
    static constexpr int kPolls = 15;

    static int keptOr(char code, const char *kept, char otherwise)
    {
        return code != 0 && std::strchr(kept, code) ? code : otherwise;
    }

    // "000123" is 123; no leading digits is 0.
    template <std::size_t N>
    static int leadingNumber(const char (&field)[N])
    {
        long long value = 0;
        for (std::size_t i = 0; i < N && field[i] >= '0' && field[i] <= '9'; ++i) {
            value = value * 10 + (field[i] - '0');
            if (value > INT32_MAX)
                return 0;
        }
        return static_cast<int>(value);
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

    void failureEnding(int code, const char *text)
    {
        LOG(ERROR) << QString(text);
        clearSPI();
        ctpObject->state = Adapter::StateFailed;
        notifyLoginResult(code, -1);
    }

    bool stopTest()
    {
        if (!ctpObject->stopRequested.load())
            return false;
        LOG(INFO) << QString("提早结束账户的登录后数据查询:%1").arg(account());
        clearSPI();
        ctpObject->state = Adapter::StateDisconnected;
        notifyLoginResult(10, -1);
        return true;
    }

    bool pauseAndStopTest()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
        return stopTest();
    }

    void poll()
    {
        for (int i = 0; i < kPolls && waitingForAnswer.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
};
