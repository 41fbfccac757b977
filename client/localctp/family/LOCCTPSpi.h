#pragma once

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/family/LOCCTPSpiFields.h"
#include "localctp/family/LOCCTPSpiListAnswers.h"
#include "localctp/family/LOCCTPSpiLoginChain.h"
#include "localctp/family/LOCCTPSpiLoginThread.h"
#include "localctp/family/LOCCTPSpiRefusals.h"
#include "localctp/family/LOCCTPSpiReturns.h"
#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"

#include <QString>

#include <easylogging++.h>

#include <atomic>
#include <cstring>
#include <mutex>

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
// "code.exchange"), accountCurrency (the currency of the account's own funds
// record), the post-login quiet period quietMs,
// and the vendor's texts of the login chain.
//
// The Spi passes each callback on to the part that owns its concern, each a
// class of its own header: LOCCTPSpiLoginChain (the login chain on the API's
// thread and the answers of the login's queries), LOCCTPSpiLoginThread (the
// login thread's queries and every ending, the hand-over to the ready state
// among them), LOCCTPSpiListAnswers (funds, rates and the order, trade and
// position lists), LOCCTPSpiReturns (order and trade returns, the key maps
// and the parked fills, and the door of a later trading day) and
// LOCCTPSpiRefusals (insert and cancel refusals). The Spi keeps no book: it
// applies what the broker sends to the account's one book (LOCAccountBook),
// which the trading unit owns and hands to the adapter before it connects,
// in the order the broker sent it, and tells the unit what the book did.
// It keeps what its parts share: the adapter, the login's session and
// account (under idMutex); returnsMutex is the returns', rawMutex the list
// answers'.
//
// The login chain: front connected -> authenticate -> login -> the login
// thread's queries: investor -> broker trading parameters -> settlement
// statement -> its confirmation -> instruments, funds, positions, orders,
// trades, ending in one notifyLoginResult per attempt. The queries keep the
// unit's query schedule (LOCQuerySchedule) and are asked again, a bounded
// number of times, while they do not get their answers.
//
// Threads: every callback runs on the vendor API's own thread, one at a time;
// runLogin and afterProcessSettlementInfo run on the adapter's login thread,
// which waits at the query schedule for each answer: a handler stores its
// data before it hands the answer to the schedule (loginAnswer), under whose
// lock the thread then reads it. The book has its own lock, which is never
// held while the trading unit's callback runs.
// ctpObject is cleared by the adapter only after it has detached the Spi from
// the API and joined the login thread. Until then the adapter may already
// be inside its destructor, so the Spi calls the adapter's requests by name,
// never through its virtual table.
template <class Traits>
class LOCCTPSpi : public Traits::SpiBase, protected LOCCTPSpiFields
{
public:
    using Adapter = LOCCTPAdapter<Traits>;
    using RspInfo = typename Traits::RspInfoField;

    explicit LOCCTPSpi(Adapter *adapter)
        : ctpObject(adapter), bookHeld(adapter->accountBook()), book(*bookHeld)
    {
    }

    // The login chain.
    void OnFrontConnected() override { chain.OnFrontConnected(); }
    void OnFrontDisconnected(int reason) override { chain.OnFrontDisconnected(reason); }
    void OnRspAuthenticate(typename Traits::RspAuthenticateField *record, RspInfo *info, int, bool) override
    {
        chain.OnRspAuthenticate(record, info);
    }
    void OnRspUserLogin(typename Traits::RspUserLoginField *record, RspInfo *info, int, bool) override
    {
        chain.OnRspUserLogin(record, info);
    }
    void OnRspQryInvestor(typename Traits::InvestorField *record, RspInfo *info, int requestId, bool isLast) override
    {
        chain.OnRspQryInvestor(record, info, requestId, isLast);
    }
    void OnRspQryBrokerTradingParams(typename Traits::BrokerTradingParamsField *record, RspInfo *info, int requestId,
                                     bool isLast) override
    {
        chain.OnRspQryBrokerTradingParams(record, info, requestId, isLast);
    }
    void OnRspQrySettlementInfo(typename Traits::SettlementInfoField *record, RspInfo *info, int requestId,
                                bool isLast) override
    {
        chain.OnRspQrySettlementInfo(record, info, requestId, isLast);
    }
    void OnRspQrySettlementInfoConfirm(typename Traits::SettlementInfoConfirmField *record, RspInfo *info,
                                       int requestId, bool isLast) override
    {
        chain.OnRspQrySettlementInfoConfirm(record, info, requestId, isLast);
    }
    void OnRspSettlementInfoConfirm(typename Traits::SettlementInfoConfirmField *record, RspInfo *info,
                                    int requestId, bool) override
    {
        chain.OnRspSettlementInfoConfirm(record, info, requestId);
    }
    // The reset at the start of every failure or stop ending.
    void clearSPI();

    // The list answers.
    void OnRspQryTradingAccount(typename Traits::TradingAccountField *record, RspInfo *info, int requestId,
                                bool isLast) override
    {
        listAnswers.OnRspQryTradingAccount(record, info, requestId, isLast);
    }
    void OnRspQryInstrumentMarginRate(typename Traits::InstrumentMarginRateField *record, RspInfo *info,
                                      int requestId, bool) override
    {
        listAnswers.OnRspQryInstrumentMarginRate(record, info, requestId);
    }
    void OnRspQryInstrumentCommissionRate(typename Traits::InstrumentCommissionRateField *record, RspInfo *info,
                                          int requestId, bool) override
    {
        listAnswers.OnRspQryInstrumentCommissionRate(record, info, requestId);
    }
    void OnRspQryOrder(typename Traits::OrderField *record, RspInfo *info, int requestId, bool isLast) override
    {
        listAnswers.OnRspQryOrder(record, info, requestId, isLast);
    }
    void OnRspQryTrade(typename Traits::TradeField *record, RspInfo *info, int requestId, bool isLast) override
    {
        listAnswers.OnRspQryTrade(record, info, requestId, isLast);
    }
    void OnRspQryInvestorPosition(typename Traits::InvestorPositionField *record, RspInfo *info, int requestId,
                                  bool isLast) override
    {
        listAnswers.OnRspQryInvestorPosition(record, info, requestId, isLast);
    }

    // The order flow.
    void OnRspOrderInsert(typename Traits::InputOrderField *record, RspInfo *info, int requestId, bool) override
    {
        refusals.OnRspOrderInsert(record, info, requestId);
    }
    void OnErrRtnOrderInsert(typename Traits::InputOrderField *record, RspInfo *info) override
    {
        refusals.OnErrRtnOrderInsert(record, info);
    }
    void OnRspOrderAction(typename Traits::InputOrderActionField *record, RspInfo *info, int, bool) override
    {
        refusals.OnRspOrderAction(record, info);
    }
    void OnErrRtnOrderAction(typename Traits::OrderActionField *record, RspInfo *info) override
    {
        refusals.OnErrRtnOrderAction(record, info);
    }
    void OnRtnOrder(typename Traits::OrderField *record) override { returns.OnRtnOrder(record); }
    void OnRtnTrade(typename Traits::TradeField *record) override { returns.OnRtnTrade(record); }

    Adapter *ctpObject;
    // Written by the login chain and cleared by a failing login thread
    // while late answers may read them.
    std::atomic<int> loginSessionId{0};
    std::atomic<int> loginFrontId{0};
    std::atomic<int> maxOrderRef{0};
    // Guarded by idMutex.
    char loginUserId[16] = {};
    char loginBrokerId[11] = {};
    mutable std::mutex idMutex;
    // The account's book, the unit's: held here too, as a late callback of
    // the API may outlive the unit.
    std::shared_ptr<LOCAccountBook> bookHeld;
    LOCAccountBook &book;
    LOCCTPSpiLoginChain<Traits> chain{*this};
    LOCCTPSpiLoginThread<Traits> loginThread{*this};
    LOCCTPSpiListAnswers<Traits> listAnswers{*this};
    LOCCTPSpiReturns<Traits> returns{*this};
    LOCCTPSpiRefusals<Traits> refusals{*this};

protected:
    // An answer of a login query, for the login thread that waits for it;
    // error when the broker answered with an error.
    void loginAnswer(int requestId, bool error) { ctpObject->querySchedule()->answered(0, requestId, error); }

    // Taken before a LOG statement, never inside one: the logger holds its
    // lock while the statement is built, and returns log while holding
    // locks of ours, so taking idMutex there would order the two both ways.
    QString account() const
    {
        std::lock_guard<std::mutex> lock(idMutex);
        return idText(loginUserId);
    }

private:
    friend class LOCCTPSpiLoginChain<Traits>;
    friend class LOCCTPSpiLoginThread<Traits>;
    friend class LOCCTPSpiListAnswers<Traits>;
    friend class LOCCTPSpiReturns<Traits>;
    friend class LOCCTPSpiRefusals<Traits>;

    // Calls the trading unit's callback operation, if a callback is set,
    // with the adapter, the result, the code and the text.
    template <class Result>
    void callBack(void (LOCTraderCallbackBase::*operation)(LOCCTPObjectBase *, Result, int, QString),
                  const Result &result, int errorId, const QString &text)
    {
        if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
            (callback->*operation)(ctpObject, result, errorId, text);
    }

    void logState(const char *answer, int state) const
    {
        const QString accountId = account();
        LOG(ERROR) << QString("在非正常状态%1收到了%2响应.账号:%3").arg(state).arg(answer).arg(accountId);
    }
};

template <class Traits>
void LOCCTPSpi<Traits>::clearSPI()
{
    LOG(DEBUG) << QString("开始清理处理");
    ctpObject->state = Adapter::StateIdle;
    chain.clear();
    {
        std::lock_guard<std::mutex> lock(idMutex);
        std::memset(loginUserId, 0, sizeof loginUserId);
        std::memset(loginBrokerId, 0, sizeof loginBrokerId);
    }
    loginSessionId = 0;
    loginFrontId = 0;
    maxOrderRef = 0;
    loginThread.lastRtnTime = -1;
    book.clear();
    listAnswers.clear();
    returns.clear();
}
