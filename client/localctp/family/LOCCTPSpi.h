#pragma once

#include "localctp/api/BrokerTextCodec.h"
#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/family/LOCCTPAnswerRules.h"
#include "localctp/family/LOCCTPLoginPacing.h"
#include "localctp/localunit/LOCListedFills.h"
#include "localctp/localunit/LOCQuerySchedule.h"
#include "localctp/localunit/LOCRequestIds.h"
#include "localctp/localunit/LOCReturnsBook.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "manager/market/MarketInstrumentManager.h"
#include "model/AccountLedger.h"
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
#include "model/PriceText.h"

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
#include <utility>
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
// "code.exchange"), accountCurrency (the currency of the account's own funds
// record), the post-login quiet period quietMs,
// and the vendor's texts of the login chain.
//
// The members are defined in five headers included at the end:
// LOCCTPSpiLoginChain.h (the login chain on the API's thread, the answers of
// the login's queries and the hand-over to the ready state),
// LOCCTPSpiLoginQueries.h (the login thread's queries and endings),
// LOCCTPSpiListAnswers.h (funds, rates and the order, trade and position
// lists), LOCCTPSpiOrderBook.h (order and trade returns and refusals, which
// move the book, LOCReturnsBook) and LOCCTPSpiTradingDay.h (the day of the
// book, a login's and a later one).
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
// lock the thread then reads it. The kept funds, positions, orders and
// trades are the book's, under its own lock, which is never held while the
// trading unit's callback runs.
// ctpObject is cleared by the adapter only after it has detached the Spi from
// the API and joined the login thread. Until then the adapter may already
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

    // The login chain.
    void OnFrontConnected() override;
    void OnFrontDisconnected(int reason) override;
    void OnRspAuthenticate(typename Traits::RspAuthenticateField *record, RspInfo *info, int, bool) override;
    void OnRspUserLogin(typename Traits::RspUserLoginField *record, RspInfo *info, int, bool) override;
    void OnRspQryInvestor(typename Traits::InvestorField *record, RspInfo *info, int, bool isLast) override;
    void OnRspQryBrokerTradingParams(typename Traits::BrokerTradingParamsField *record, RspInfo *info, int,
                                     bool isLast) override;
    void OnRspQrySettlementInfo(typename Traits::SettlementInfoField *record, RspInfo *info, int requestId,
                                bool isLast) override;
    void OnRspQrySettlementInfoConfirm(typename Traits::SettlementInfoConfirmField *record, RspInfo *info, int,
                                       bool isLast) override;
    void OnRspSettlementInfoConfirm(typename Traits::SettlementInfoConfirmField *record, RspInfo *info,
                                    int requestId, bool) override;
    void clearSPI();
    // The login thread: the chain's queries, then the post-login ones.
    void runLogin();
    // The wait some vendors make before the broker parameters and before
    // the confirmation query; false, the attempt ended as stopped, when the
    // adapter was told to stop meanwhile.
    bool chainQuietWait();
    void afterProcessSettlementInfo();
    LOCLoginAccountInfo enterReadyState();
    void notifyLoginResult(int code, int errorId);
    LOCLoginAccountInfo loginAccountInfo();

    // False for no error information or ErrorID 0; otherwise logs the error.
    bool isErrorRspInfo(RspInfo *info) const
    {
        if (info == nullptr || info->ErrorID == 0)
            return false;
        LOG(ERROR) << QString("返回错误.ErrorID=%1, ErrorMsg=%2").arg(info->ErrorID).arg(brokerText(info->ErrorMsg));
        return true;
    }

    // The list answers. In the logging-in state they keep their result for
    // the login thread and hand it the answer; when ready they hand it to
    // the trading unit.
    void OnRspQryTradingAccount(typename Traits::TradingAccountField *record, RspInfo *info, int requestId,
                                bool isLast) override;
    void OnRspQryInstrumentMarginRate(typename Traits::InstrumentMarginRateField *record, RspInfo *info,
                                      int requestId, bool) override;
    void OnRspQryInstrumentCommissionRate(typename Traits::InstrumentCommissionRateField *record, RspInfo *info,
                                          int requestId, bool) override;
    void OnRspQryOrder(typename Traits::OrderField *record, RspInfo *info, int, bool isLast) override;
    void OnRspQryTrade(typename Traits::TradeField *record, RspInfo *info, int, bool isLast) override;
    void OnRspQryInvestorPosition(typename Traits::InvestorPositionField *record, RspInfo *info, int requestId,
                                  bool isLast) override;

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
    static QList<LOCReturnsBook::ListedPosition> listedPositionsOf(
        const std::vector<typename Traits::InvestorPositionField> &records);
    static LOCTradingAccountModel fundsOf(const typename Traits::TradingAccountField &record);
    LOCOrderModel orderOf(const typename Traits::OrderField &record) const;

    // The order flow. Only the ready state lets an answer or a return change
    // anything; during the login a return only postpones the post-login
    // queries.
    void OnRspOrderInsert(typename Traits::InputOrderField *record, RspInfo *info, int requestId, bool) override;
    void OnErrRtnOrderInsert(typename Traits::InputOrderField *record, RspInfo *info) override;
    void OnRspOrderAction(typename Traits::InputOrderActionField *record, RspInfo *info, int, bool) override;
    void OnErrRtnOrderAction(typename Traits::OrderActionField *record, RspInfo *info) override;
    void OnRtnOrder(typename Traits::OrderField *record) override;
    void OnRtnTrade(typename Traits::TradeField *record) override;
    // An insert about to go out (any thread the adapter sends on): a front
    // that refuses it by an error answer without the record still names the
    // order by the request id.
    void rememberInsert(int requestId, const typename Traits::InputOrderField &record);

    // The login's lists, as bits (LOCReturnsBook::LoginLists).
    static constexpr int NoLists = LOCReturnsBook::NoLists;
    static constexpr int PositionsList = LOCReturnsBook::PositionsList;
    static constexpr int OrdersList = LOCReturnsBook::OrdersList;
    static constexpr int TradesList = LOCReturnsBook::TradesList;
    static constexpr int AllLists = LOCReturnsBook::AllLists;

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

    static void takeParkedFills(std::vector<ParkedFill> &waiting, const QString &exchangeOrderId, bool ownSession,
                                std::vector<ParkedFill> &taken);
    // A record of the ready state dated dayText (a return, or the funds or
    // a position answer): false for one of a day before the book's (books
    // that are gone); one of a later day rolls the book to it first and
    // tells the unit. The caller holds returnsMutex (LOCCTPSpiTradingDay.h).
    bool takeBrokerDay(const QString &dayText);
    // The day the login's lists are of, its lists made those of that day;
    // at the hand-over to the ready state. The caller holds returnsMutex.
    int settleLoginDay();
    void orderReturn(const typename Traits::OrderField &record, int lists);
    void fillReturn(const typename Traits::TradeField &record, int lists);
    static LOCTradeModel fillOf(const typename Traits::TradeField &record);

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
    // Written by the login chain and cleared by a failing login thread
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
    QList<LOCInstrumentExchangeRate> exchangeRates;
    // The API's thread only: the login thread was started; the request ids
    // whose answers the investor list and the statement gather (an answer
    // asked again starts anew).
    bool loginThreadStarted = false;
    int investorsAnswerId = 0;
    int statementAnswerId = 0;
    // A confirmation answer during the login: failed (the login thread ends
    // the attempt with 5), or, for a vendor that runs the chain again from
    // the statement, the statement is to be asked again.
    std::atomic<bool> chainFailed{false};
    std::atomic<bool> statementAgain{false};
    // The account's funds, positions, orders and fills.
    LOCReturnsBook book{LOCReturnsBook::Options{Adapter::kFillDates, Traits::rollsTradingDay, Traits::fillsPrepended,
                                                Traits::logsFillValid}};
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
    // Exchange and its order id (LOCListedFills::exchangeOrderId) resp.
    // order reference (of this session's orders) -> order key, and the fills
    // that came before their order, by order reference, in arrival order;
    // guarded by returnsMutex.
    QMap<QString, QString> dicSysidSfrId;
    QMap<QString, QString> dicOrderRefSfrId;
    QMap<QString, std::vector<ParkedFill>> dicOrderRefTrades;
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
    // An answer of a login query, for the login thread that waits for it;
    // error when the broker answered with an error.
    void loginAnswer(int requestId, bool error);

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

    // Taken before a LOG statement, never inside one: the logger holds its
    // lock while the statement is built, and returns log while holding
    // locks of ours, so taking idMutex there would order the two both ways.
    QString account() const
    {
        std::lock_guard<std::mutex> lock(idMutex);
        return idText(loginUserId);
    }

private:
    // The insert sent with that request id, while the ring still holds it.
    bool rememberedInsert(int requestId, typename Traits::InputOrderField &record);

    // The latest inserts by request id, in slots of a ring: refusals come
    // back within moments of the request.
    static constexpr int insertRingSlots = 64;
    std::mutex insertRingMutex;
    std::vector<std::pair<int, typename Traits::InputOrderField>> insertRing;

    // Steps of the login chain.
    void holdDuringLogin(const typename Traits::OrderField *order, const typename Traits::TradeField *fill);
    void replayHeldReturns();
    void deliverLoginResult(LOCLoginAccountInfo &&info, int errorId);
    void clearRecords();
    bool inLoginState(const char *answer) const;
    void chainFailure(int code, int errorId);
    void startLoginThread();
    // How often a login query is asked before the login gives up: a front
    // that answers none of five is not taking this login.
    static constexpr int kLoginQueryTries = 5;
    enum LoginQueryEnd { LoginQueryAnswered, LoginQueryFailed, LoginQueryStopped };
    // A query of the login (the login thread), asked until answered.
    template <class Request>
    LoginQueryEnd askDuringLogin(const char *name, Request request);
    // A query of the chain, resp. of the post-login part: false once the
    // attempt has ended (failed with the code, or stopped).
    template <class Request>
    bool chainStep(const char *name, Request request, int code);
    template <class Request>
    bool listStep(const char *name, Request request, int code, const char *failure);
    void failureEnding(int code, const char *text);
    void stopEnding(bool logged);
    bool stopTest(bool logged = Traits::postLoginEndLines);
    void quietWait(int quietMs);
    static int loginQuietMs() { return LOCCTPLoginPacing::quietMsOf(Traits::quietMs); }
    template <std::size_t N>
    static int leadingNumber(const char (&field)[N]);

    static int keptOr(char code, const char *kept, char otherwise)
    {
        return code != 0 && std::strchr(kept, code) ? code : otherwise;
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

    // Steps of the list answers.
    template <class Raw>
    void startListAnswer(std::vector<Raw> &raw, int &gatheredId, int requestId);
    template <class Raw, class Result>
    void dropListAnswer(int state, std::vector<Raw> &raw, int requestId,
                        void (LOCTraderCallbackBase::*operation)(LOCCTPObjectBase *, QList<Result>, int, QString),
                        RspInfo *info, const char *answer);
    template <class Result>
    void endListAnswer(int state, int requestId,
                       void (LOCTraderCallbackBase::*operation)(LOCCTPObjectBase *, QList<Result>, int, QString),
                       const QList<Result> &list, int errorId, const QString &text, const char *answer);

    // Steps of the order flow.
    void logOrderReturn(const typename Traits::OrderField &record, const QString &key) const;
    LOCReturnsBook::OrderReturn orderReturnOf(const typename Traits::OrderField &record, const QString &key) const;
    void registerExchangeOrderId(const typename Traits::OrderField &record, const QString &key,
                                 std::vector<ParkedFill> &released);
    void reportOrderReturn(LOCReturnsBook::OrderOutcome outcome, const LOCOrderModel &order);
    QString orderKeyOfFill(const typename Traits::TradeField &record) const;
    void reportFill(const LOCReturnsBook::BookedFill &booked);
    template <class Record>
    static int dayOfRecords(const std::vector<Record> &records);
    static void takeInsertTime(LOCOrderModel &order, const typename Traits::OrderField &record);
    bool refusalApplies(RspInfo *info, const char *answer) const;
    template <class Record>
    void insertRefused(Record *record, RspInfo *info, const char *answer, LOCRtnErrOrderType type);
    template <class Record>
    void cancelRefused(Record *record, RspInfo *info, const char *answer, LOCRtnErrOrderType type);

    static QString currentTime() { return QTime::currentTime().toString("hh:mm:ss"); }

    // Hedge of an order of the order flow: '1', '2', '3' kept, '5' else.
    static LOCTradeHedgeType flowHedge(char code)
    {
        return code == '1' || code == '2' || code == '3' ? LOCTradeHedgeType(code) : LOCTradeHedgeType_MarketMaker;
    }

    template <class Record>
    static QString exchangeOrderIdOf(const Record &record)
    {
        return LOCListedFills::exchangeOrderId(idText(record.ExchangeID), idText(record.OrderSysID));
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

    void logState(const char *answer, int state) const
    {
        const QString accountId = account();
        LOG(ERROR) << QString("在非正常状态%1收到了%2响应.账号:%3").arg(state).arg(answer).arg(accountId);
    }
};

#include "localctp/family/LOCCTPSpiListAnswers.h"
#include "localctp/family/LOCCTPSpiLoginChain.h"
#include "localctp/family/LOCCTPSpiLoginQueries.h"
#include "localctp/family/LOCCTPSpiOrderBook.h"
#include "localctp/family/LOCCTPSpiTradingDay.h"
