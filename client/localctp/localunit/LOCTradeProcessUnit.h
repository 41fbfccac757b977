#pragma once

#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCCTPObjectBase.h"
#include "localctp/localunit/LOCCallbackWrapper.h"
#include "localctp/localunit/LOCQuerySchedule.h"
#include "localctp/localunit/LOCTradeCommandQueue.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "localctp/localunit/LOCTradingDayKeeper.h"
#include "localctp/localunit/LOCUnitAdapterLink.h"
#include "localctp/localunit/LOCUnitBrokerReceiver.h"
#include "localctp/localunit/LOCUnitFollowUps.h"
#include "localctp/localunit/LOCUnitLoginIntake.h"
#include "localctp/localunit/LOCUnitQueryAnswers.h"
#include "localctp/localunit/LOCUnitRequestIntake.h"
#include "localctp/localunit/LOCUnitRequestSender.h"
#include "localctp/localunit/LOCUnitRequestsInFlight.h"
#include "localctp/localunit/LOCUnitReturns.h"
#include "localctp/localunit/LOCUnitValuation.h"
#include "localctp/localunit/LOCValuationReports.h"
#include "manager/market/IQuoteDataListener.h"
#include "model/AccountLedger.h"
#include "model/AccountModel.h"
#include "model/BrokerModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCInvestor.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

class LOCTradeProcessManager;

// Serves one trading account: its thread connects the account's broker
// adapter, waits for the login and then executes the account's command queue
// until it is told to stop. Requests arrive from the manager's thread (the
// GUI thread or the delayed-order thread), answers from the broker API's
// threads; both become commands on the queue.
//
// A façade over the parts that each own one concern: the adapter
// (LOCUnitAdapterLink), the broker's answers and returns received
// (LOCUnitBrokerReceiver, a base: the adapter calls the unit itself), the
// login taken in (LOCUnitLoginIntake), the requests taken
// (LOCUnitRequestIntake) and sent (LOCUnitRequestSender, their answers
// awaited in LOCUnitRequestsInFlight), the answers (LOCUnitQueryAnswers) and
// the returns (LOCUnitReturns) announced as the account's book
// (LOCAccountBook) took them, the trading day (LOCTradingDayKeeper), what follows an
// event (LOCUnitFollowUps) and the valuation from quotes
// (LOCUnitValuation). The unit keeps the life cycle, the thread, the queue
// and the facts several parts share.
//
// Threads: created, given its account, started, stopped and deleted on the
// GUI thread; run(), the main loop and every execution operation on its own
// thread, but for an order or a cancel that finds the thread idle (nothing
// queued, the spacing passed): its requester's thread carries it out at
// once, holding the queue's turn, instead of waking the unit's thread for
// it. Requests wait in two lanes the turn holder keeps: orders, cancels and
// the statement confirmation at the kind's order spacing, queries one at a
// time at the unit's query schedule (LOCWaitingQueries, LOCQuerySchedule), which
// the adapter's login queries kept before; the thread waits for the next
// of them in popCommand, applying answers and returns meanwhile, and never
// sleeps holding the turn. The shared single words are atomics. The adapter is held by shared
// pointers: whoever calls into it (the unit's thread, disconnectCTPObject)
// holds a reference, so a release on one thread never frees it under the
// other. No wait of the unit's thread is uninterruptible: resetUnit(true)
// asks the thread to stop and waits for it instead of killing it, so no lock
// is ever left taken.
class LOCTradeProcessUnit : public QThread,
                            public LOCUnitBrokerReceiver,
                            public IQuoteDataListener,
                            private LOCValuationReports
{
    Q_OBJECT

public:
    enum UnitState {
        UnitState_Idle = 0,
        UnitState_Connecting = 1,
        UnitState_LoggingIn = 2,
        UnitState_Running = 3,
        UnitState_Disconnecting = 4,
        UnitState_Disconnected = 5,
    };

    enum ThreadPhase {
        ThreadPhase_NotStarted = 0,
        ThreadPhase_RunEntered = 1,
        ThreadPhase_LoggedIn = 2,
        ThreadPhase_RunFinished = 3,
        ThreadPhase_Stopped = 4,
    };

    explicit LOCTradeProcessUnit(LOCTradeProcessManager *manager);
    ~LOCTradeProcessUnit() override;

    // Life cycle (GUI thread).
    bool setCTPLoginInfo(const AccountModel &account);
    bool startProcessUnit();
    bool disconnectCTPObject() { return link.disconnectCTPObject(); }
    // Tears the login cycle down. With terminateThread, a thread that may
    // still be connecting, logging in or looping is asked to stop and waited
    // for (threadPhase 4 afterwards). Every request still queued or pending
    // completes with -1.
    void resetUnit(bool terminateThread);
    void notifyUnitStatus(int state);

    // Command queue (any thread pushes; the unit's thread pops). Once the
    // login cycle has ended the queue takes nothing more: a request pushed
    // then completes with -1 at once, anything else is freed; false then.
    bool pushCommand(LOCTradeCommandBase *command, bool front);
    bool popCommand(LOCTradeCommandBase *&out);
    QList<LOCTradeCommandBase *> pendingCommands() const;

    // Requests (the manager's thread; LOCUnitRequestIntake). False when
    // refused; the callback then ran already.
    bool reqSettlementInfoConfirm(LOCTradeCommandCallback callback)
    {
        return requestIntake.reqSettlementInfoConfirm(std::move(callback));
    }
    bool reqQryInstrumentMarginRate(const QString &instrumentId, LOCTradeHedgeType hedge,
                                    LOCTradeCommandCallback callback)
    {
        return requestIntake.reqQryInstrumentMarginRate(instrumentId, hedge, std::move(callback));
    }
    bool reqQryInstrumentCommissionRate(const QString &instrumentId, LOCTradeCommandCallback callback)
    {
        return requestIntake.reqQryInstrumentCommissionRate(instrumentId, std::move(callback));
    }
    bool reqQryDayOrMonthSettlementInfo(const QString &tradingDay, LOCTradeCommandCallback callback)
    {
        return requestIntake.reqQryDayOrMonthSettlementInfo(tradingDay, std::move(callback));
    }
    bool reqOrderInsert(const QString &instrumentId, LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                        double price, int volume, int orderRef, LOCTradeOrderPriceType priceType,
                        LOCTradeHedgeType hedge, LOCTradeCommandCallback callback)
    {
        return requestIntake.reqOrderInsert(instrumentId, direction, offset, price, volume, orderRef, priceType, hedge,
                                   std::move(callback));
    }
    bool reqOrderAction(const QString &orderKey, LOCTradeCommandCallback callback)
    {
        return requestIntake.reqOrderAction(orderKey, std::move(callback));
    }
    // The key the broker's returns give an order of this login with that
    // reference (the session, front and reference it is sent with). Any
    // thread, once the unit runs.
    QString orderKeyOf(int orderRef) const;

    // Quotes of the registered instruments (the market-data thread): valued
    // on the thread owning the unit object (LOCUnitValuation).
    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override;
    // (Re)starts the 3000 ms report of changed funds and positions (GUI
    // thread).
    void startRefreshAccountAndPositionTimer();

    // The account's book (LOCAccountBook): the adapter writes it, any thread
    // reads copies.
    QList<LOCOrderModel> ordersCopy() const { return book.ordersCopy(); }
    QList<LOCInvestorPositionModel> positionsCopy() const { return book.positionsCopy(); }
    QList<LOCTradeModel> tradesCopy() const { return book.tradesCopy(); }
    LOCTradingAccountModel tradingAccountCopy() const { return book.fundsCopy(); }
    // The account's name, read under the login texts' lock.
    QString accountName() const;
    // Whether the manager's signals may be raised now.
    bool signalsAllowed() const;

    std::atomic<int> ctpObjectType{0};
    std::atomic<int> unitState{UnitState_Idle};
    LOCTradeProcessManager *const manager;
    // Written before the unit is listed by the manager and then only with
    // the same text: read freely from every thread.
    QString tradeID;
    AccountModel accountModel;
    BrokerModel brokerModel;
    QString userId, password, brokerCode, authCode, appId, userProductInfo;
    QStringList tradeFronts;

    std::atomic<bool> exitRequested{false};
    std::atomic<bool> connectRequested{false};
    std::atomic<bool> reconnecting{false};
    std::atomic<bool> loggedIn{false};
    std::atomic<bool> settlementConfirmRequired{false};
    std::atomic<int> threadPhase{ThreadPhase_NotStarted};
    std::atomic<int> loginResult{0};
    // How long run() waits for the login, and how far apart requests reach
    // the adapter: the kind's values, set with the account; tests and
    // benchmarks shorten them before the start.
    std::atomic<int> loginWaitMs{0};
    std::atomic<int> orderInsertIntervalMs{0};
    std::atomic<int> queryIntervalMs{0};
    // GUI thread only.
    int refreshTimerId = -1;

    // The login's session and front: written by the login's answer while
    // the unit's thread waits for the login, read by the requesters' threads
    // for the keys of their orders.
    std::atomic<int> sessionId{0};
    std::atomic<int> frontId{0};
    // "session|front|" of the login's orders: written with them, before the
    // unit runs, and kept (one login per unit).
    QString orderKeyPrefix;
    // Written by the login's answer while the unit's thread waits for the
    // login, then by the unit's thread.
    int maxOrderRef = 0;
    // The account's one book: its orders, fills, positions and funds, which
    // the adapter is handed before it connects and applies the login's
    // lists, the returns and the answers to; the unit announces what it did
    // and values it.
    const std::shared_ptr<LOCAccountBook> sharedBook = std::make_shared<LOCAccountBook>();
    LOCAccountBook &book = *sharedBook;
    // What follows an event of the account, the day's change among them.
    LOCUnitFollowUps followUps{*this};
    // The account's trading day and its doors (declared after the book it
    // rolls and the follow-ups it tells the change).
    LOCTradingDayKeeper dayKeeper{book, followUps};
    // The statement of the login or of the day, its confirmation, and the
    // investors: written by the login's answer, then by the unit's thread.
    QString settlementContent;
    LOCSettlementInfoConfirm settlementInfoConfirm;
    QList<LOCInvestor> investors;
    // Queries go one at a time, at the front's own spacing when it states
    // one, otherwise at the longer of the kind's query spacing and
    // queryGapMs (the allowance a front is assumed to have); an answer later
    // than queryAnswerTimeoutMs is given up (a query of the login, and a
    // funds or position query of the unit's own, is asked again). Tests and
    // benchmarks set them before the start.
    std::atomic<int> queryGapMs{LOCQuerySchedule::kAssumedFrontSpacingMs};
    std::atomic<int> queryAnswerTimeoutMs{LOCQuerySchedule::kAnswerTimeoutMs};

    // The parts (declared after the facts they use).
    LOCUnitAdapterLink link{*this};
    LOCUnitRequestsInFlight inFlight;
    LOCUnitRequestSender sender{*this};
    LOCUnitRequestIntake requestIntake{*this};
    LOCUnitLoginIntake login{*this};
    LOCUnitQueryAnswers answers{*this};
    LOCUnitReturns returns{*this};
    LOCUnitValuation valuation{book, *this, *this};

signals:
    void signalSimpleQuoteChanged(InstrumentQuoteModel quote);

public slots:
    void slotSimpleQuoteChanged(InstrumentQuoteModel quote);

protected:
    void run() override;
    void timerEvent(QTimerEvent *event) override;

private:
    friend class LOCUnitAdapterLink;
    friend class LOCUnitRequestIntake;
    friend class LOCUnitRequestSender;

    void mainLoop();
    // A popped command: a request joins its lane, anything else is applied.
    void routeCommand(LOCTradeCommandBase *command);
    // Waits until the thread has ended (at once when it never started).
    void waitForRunEnd();
    // The valuation's report of changed funds and positions.
    void reportFunds() override;
    void reportPositions() override;

    // Guards the login texts and the account copies against the manager's
    // thread reading them while a cycle ends.
    mutable std::mutex loginDataMutex;
    LOCTradeCommandQueue commandQueue;
    // Set by resetUnit(true): every wait of the unit's thread ends early.
    std::atomic<bool> stopRequested{false};
};
