#pragma once

#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCCTPObjectBase.h"
#include "localctp/localunit/LOCCallbackWrapper.h"
#include "localctp/localunit/LOCPositionValuation.h"
#include "localctp/localunit/LOCQueryLane.h"
#include "localctp/localunit/LOCQuerySchedule.h"
#include "localctp/localunit/LOCStaleFigures.h"
#include "localctp/localunit/LOCTradeCommandQueue.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "localctp/localunit/LOCTradingDayKeeper.h"
#include "manager/market/IQuoteDataListener.h"
#include "model/AccountLedger.h"
#include "model/AccountModel.h"
#include "model/BrokerModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestor.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>

class LOCTradeProcessManager;
class MarketSnapshotMessageBase;

// Serves one trading account: its thread connects the account's broker
// adapter, waits for the login and then executes the account's command queue
// until it is told to stop. Requests arrive from the manager's thread (the
// GUI thread or the delayed-order thread), answers from the broker API's
// threads; both become commands on the queue.
//
// Threads: created, given its account, started, stopped and deleted on the
// GUI thread; run(), the main loop and every execution operation on its own
// thread, but for an order or a cancel that finds the thread idle (nothing
// queued, the spacing passed): its requester's thread carries it out at
// once, holding the queue's turn, instead of waking the unit's thread for
// it. Requests wait in two lanes the turn holder keeps: orders, cancels and
// the statement confirmation at the kind's order spacing, queries one at a
// time at the unit's query schedule (LOCQueryLane, LOCQuerySchedule), which
// the adapter's login queries kept before; the thread waits for the next
// of them in popCommand, applying answers and returns meanwhile, and never
// sleeps holding the turn. The shared single words are atomics. The adapter is held by shared
// pointers: whoever calls into it (the unit's thread, disconnectCTPObject)
// holds a reference, so a release on one thread never frees it under the
// other. No wait of the unit's thread is uninterruptible: resetUnit(true)
// asks the thread to stop and waits for it instead of killing it, so no lock
// is ever left taken.
class LOCTradeProcessUnit : public QThread, public LOCTraderCallbackBase, public IQuoteDataListener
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

    // The adapter kind of a server category (compared exactly); 0 when the
    // category is not one the unit knows.
    static int kindOfServerCategory(const QString &serverCategory);
    // Per kind (0 when the kind is unknown): how long the login may take and
    // how far apart orders and queries reach the adapter.
    static int loginWaitMsOf(int kind);
    static int orderInsertIntervalOf(int kind);
    static int queryIntervalOf(int kind);
    // Whether orders wait for the user's settlement confirmation after a
    // login. tradingDay (yyyyMMdd) is the account's own, the day its login's
    // lists are of (the ledger's): a confirmation of an earlier day is not
    // today's. The market server's day is not the broker's (it has none
    // before its first heartbeat, and runs ahead in a night session before
    // the broker's day changes). An unknown day (0) judges a statement
    // unconfirmed.
    static bool settlementConfirmRequiredFor(int kind, const LOCSettlementInfoConfirm &confirm,
                                             const QString &settlementContent, int tradingDay);
    // The text signalled for a refused login of that result code.
    static QString loginFailureText(int loginResult);

    explicit LOCTradeProcessUnit(LOCTradeProcessManager *manager);
    ~LOCTradeProcessUnit() override;

    // Life cycle (GUI thread).
    bool setCTPLoginInfo(const AccountModel &account);
    bool startProcessUnit();
    bool disconnectCTPObject();
    // Tears the login cycle down. With terminateThread, a thread that may
    // still be connecting, logging in or looping is asked to stop and waited
    // for (threadPhase 4 afterwards). Every request still queued or pending
    // completes with -1.
    void resetUnit(bool terminateThread);
    void notifyUnitStatus(int state);
    int getQueryInterval();
    int getOrderInsertInterval();

    // Command queue (any thread pushes; the unit's thread pops). Once the
    // login cycle has ended the queue takes nothing more: a request pushed
    // then completes with -1 at once, anything else is freed; false then.
    bool pushCommand(LOCTradeCommandBase *command, bool front);
    bool popCommand(LOCTradeCommandBase *&out);
    QList<LOCTradeCommandBase *> pendingCommands() const;

    // Requests (the manager's thread). False when refused; the callback then
    // ran already.
    bool reqSettlementInfoConfirm(LOCTradeCommandCallback callback);
    bool reqQryInstrumentMarginRate(const QString &instrumentId, LOCTradeHedgeType hedge,
                                    LOCTradeCommandCallback callback);
    bool reqQryInstrumentCommissionRate(const QString &instrumentId, LOCTradeCommandCallback callback);
    bool reqQryDayOrMonthSettlementInfo(const QString &tradingDay, LOCTradeCommandCallback callback);
    bool reqOrderInsert(const QString &instrumentId, LOCTradeDirectionType direction,
                        LOCTradeOffsetType offset, double price, int volume, int orderRef,
                        LOCTradeOrderPriceType priceType, LOCTradeHedgeType hedge,
                        LOCTradeCommandCallback callback);
    bool reqOrderAction(const QString &orderKey, LOCTradeCommandCallback callback);
    // The key the broker's returns give an order of this login with that
    // reference (the session, front and reference it is sent with). Any
    // thread, once the unit runs.
    QString orderKeyOf(int orderRef) const;

    // Broker answers (the broker API's threads).
    void onRspUserLogin(LOCCTPObjectBase *ctpObject, int sessionId, int frontId, int maxOrderRef,
                        LOCLoginAccountInfo info, int errorId) override;
    void onFrontDisconnected(LOCCTPObjectBase *ctpObject, int reason) override;
    void onRspSettlementInfoConfirm(LOCCTPObjectBase *ctpObject, LOCSettlementInfoConfirm confirm,
                                    int errorId, QString errorMsg) override;
    void onRspQrySettlementInfo(LOCCTPObjectBase *ctpObject, LOCSettlementInfo info, int errorId,
                                QString errorMsg) override;
    void onRspQryTradingAccount(LOCCTPObjectBase *ctpObject, LOCTradingAccountModel tradingAccount,
                                int errorId, QString errorMsg) override;
    void onRspQryInvestorPosition(LOCCTPObjectBase *ctpObject,
                                  QList<LOCInvestorPositionModel> positions, int errorId,
                                  QString errorMsg) override;
    void onRspQryInstrumentMarginRate(LOCCTPObjectBase *ctpObject,
                                      LOCInstrumentMarginRateModel marginRate, int errorId,
                                      QString errorMsg) override;
    void OnRspQryInstrumentCommissionRate(LOCCTPObjectBase *ctpObject,
                                          LOCInstrumentCommissionRateModel commissionRate,
                                          int errorId, QString errorMsg) override;
    void onRtnErrOrder(LOCCTPObjectBase *ctpObject, const LOCOrderModel order,
                       LOCRtnErrOrderType errType, int errorId, QString errorMsg) override;
    void onRtnOrderCancel(LOCCTPObjectBase *ctpObject, const LOCOrderModel order) override;
    void onRtnOrder(LOCCTPObjectBase *ctpObject, const LOCOrderModel order,
                    LOCOrderModelChangeType changeType) override;
    void onRtnPosition(LOCCTPObjectBase *ctpObject, const LOCInvestorPositionModel position,
                       LOCPositionModelChangeType changeType) override;
    void onRtnTrade(LOCCTPObjectBase *ctpObject, const LOCTradeModel trade) override;
    void onRtnErrCancel(LOCCTPObjectBase *ctpObject, const LOCOrderModel order,
                        LOCRtnErrOrderType errType, int errorId, QString errorMsg) override;
    void onRspQryOrder(LOCCTPObjectBase *ctpObject, QList<LOCOrderModel> orders, int errorId,
                       QString errorMsg) override;
    void onTradingDayChanged(LOCCTPObjectBase *ctpObject, QString tradingDay) override;
    // The market-data side's trading day (yyyyMMdd) moved on (the GUI
    // thread): a prompt to ask the broker whether the account's day did.
    void marketDayMoved(const QString &tradingDay);

    // Quotes of the registered instruments (the market-data thread).
    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override;

    // Valuation from quotes. The quote slot and the refresh timer run on the
    // thread owning the unit object (the GUI thread), the registration and
    // the snapshot valuation on the unit's thread; every one of them reads
    // and writes the books, the quote cache and the registrations only under
    // the book's lock (LOCAccountBook::locked), and calls out (registrations, HTTP, signals) without it.
    // (Re)starts the 3000 ms report of changed funds and positions.
    void startRefreshAccountAndPositionTimer();
    // Values every position once from the quote snapshot, and the
    // instruments the snapshot leaves out from the backup snapshot.
    void forceRefreshPositionProfits();
    // Aligns the quote registrations with the position book; false when
    // the market-data connection was not ready as the main loop started.
    bool updateQuoteRegist();
    QStringList quoteRegistrationsCopy() const;

    // The account's book (LOCAccountBook): the unit's thread writes it,
    // other threads read copies.
    QList<LOCOrderModel> ordersCopy() const { return book.ordersCopy(); }
    QList<LOCInvestorPositionModel> positionsCopy() const { return book.positionsCopy(); }
    QList<LOCTradeModel> tradesCopy() const { return book.tradesCopy(); }
    LOCTradingAccountModel tradingAccountCopy() const { return book.fundsCopy(); }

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

    // Microseconds of the query schedule's clock (steady) of the last order,
    // cancel or confirmation sent; -1 before the first. Like the lanes and
    // slots below, used by whoever holds the queue's turn. A wall-clock step
    // must not stall the account's orders.
    qint64 lastOrderRequestUs = -1;
    // Orders, cancels and confirmations waiting for the order spacing, in
    // the order they came; owned.
    std::deque<LOCTradeCommandBase *> heldOrders;
    // The unit's one query schedule, shared with its adapter's login; and
    // the queries that wait for it.
    const std::shared_ptr<LOCQuerySchedule> querySchedule = std::make_shared<LOCQuerySchedule>();
    LOCQueryLane queryLane{*querySchedule};
    // The query waiting for its answer, and the settlement confirmation
    // waiting for the broker's; owned.
    LOCTradeCommandBase *m_currentProcessQueryCommand = nullptr;
    LOCTradeCommandBase *m_pendingConfirmCommand = nullptr;

    // The login's session and front: written by onRspUserLogin while the
    // unit's thread waits for the login, read by the requesters' threads for
    // the keys of their orders.
    std::atomic<int> sessionId{0};
    std::atomic<int> frontId{0};
    // "session|front|" of the login's orders: written with them, before the
    // unit runs, and kept (one login per unit).
    QString orderKeyPrefix;
    // Written by onRspUserLogin while the unit's thread waits for the
    // login, then by the unit's thread.
    int maxOrderRef = 0;
    // The account's orders, fills, positions and funds: the lists a login
    // brings, then every report, fill and answer, applied by the account's
    // ledger's rules.
    LOCAccountBook book;
    // The account's trading day and its doors (declared after the book it
    // rolls).
    LOCTradingDayKeeper dayKeeper{book};
    QList<LOCInstrumentExchangeRate> exchangeRates;
    QString settlementContent;
    LOCSettlementInfoConfirm settlementInfoConfirm;
    QList<LOCInvestor> investors;
    int brokerTradingParams[4] = {0, 0, 0, 0};
    // Set when the positions were revalued or changed, or the funds
    // recalculated, since the last report.
    std::atomic<bool> positionsDirty{false};
    std::atomic<bool> accountDirty{false};
    // Instruments registered with the market-data manager for quotes; an
    // instrument held long and short stands in it twice. Under the book's
    // lock once the unit runs.
    QStringList quoteRegistrations;
    // Status of the market-data connection as the main loop started.
    std::atomic<int> marketStatus{0};
    // Queries go one at a time, at the front's own spacing when it states
    // one, otherwise at the longer of the kind's query spacing and
    // queryGapMs (the allowance a front is assumed to have); an answer later
    // than queryAnswerTimeoutMs is given up (a query of the login, and a
    // funds or position query of the unit's own, is asked again). Tests and
    // benchmarks set them before the start.
    std::atomic<int> queryGapMs{LOCQuerySchedule::kAssumedFrontSpacingMs};
    std::atomic<int> queryAnswerTimeoutMs{LOCQuerySchedule::kAnswerTimeoutMs};

signals:
    void signalSimpleQuoteChanged(InstrumentQuoteModel quote);

public slots:
    void slotSimpleQuoteChanged(InstrumentQuoteModel quote);

protected:
    void run() override;
    void timerEvent(QTimerEvent *event) override;

private:
    bool checkCTPObjectData();
    bool createCTPObject();
    void releaseCTPObject();
    bool connectCTPObject();
    bool waitCTPLogin();
    std::shared_ptr<LOCCTPObjectBase> currentCTPObject() const;

    void mainLoop();
    // A popped command: a request joins its lane, anything else is applied.
    void routeCommand(LOCTradeCommandBase *command);
    // Sends what the lanes let go now: the orders whose spacing has passed,
    // and the next query when the query schedule gives the turn.
    void sendDueRequests();
    void sendDueQuery();
    // The schedule's spacing and answer timeout from the kind's values and
    // the fields tests set.
    void configureQuerySchedule();
    // A query of the unit's own for a lane entry.
    static LOCTradeCommandBase *ownQueryOf(const LOCQueryLane::Entry &entry);
    // Gives up a query unanswered too long.
    void expireQuery(qint64 nowUs);
    // Takes the answer of a query off the lane; error when the broker
    // refused it (a funds or position query of the unit's own is asked again).
    void queryAnswered(int requestType, int requestId, bool error);
    // Hands a request to the adapter (or completes it as refused); what
    // became of it.
    LOCRequestOutcome executeRequest(LOCTradeCommandBase *command);
    // Stamps the order, cancel or confirmation just made as sent; returns
    // its outcome.
    LOCRequestOutcome requestSent(const LOCRequestOutcome &outcome);
    bool beginRequest(LOCTradeCommandBase *command, const char *stateText,
                      std::shared_ptr<LOCCTPObjectBase> &adapter);
    LOCRequestOutcome processReqOrderInsert(LOCTradeCommandBase *command);
    // An order reference as it is sent: 12 digits, zero-padded.
    static QString referenceOf(int orderRef);
    // Counts the booked orders into an info line.
    void logOrderStatistics();
    LOCRequestOutcome processReqOrderAction(LOCTradeCommandBase *command);
    LOCRequestOutcome processReqSettlementInfoConfirm(LOCTradeCommandBase *command);
    LOCRequestOutcome processReqQryTradingAccount(LOCTradeCommandBase *command);
    LOCRequestOutcome processReqQryInstrumentMarginRate(LOCTradeCommandBase *command);
    LOCRequestOutcome processReqQryInvestorPosition(LOCTradeCommandBase *command);
    LOCRequestOutcome processReqQryInstrumentCommissionRate(LOCTradeCommandBase *command);
    LOCRequestOutcome processReqQryDayOrMonthSettlementInfo(LOCTradeCommandBase *command);
    // The request id of the statement the unit asked for itself after a
    // new trading day (the turn holder's); 0 for none.
    int ownStatementRequestId = 0;
    // Whether the funds and the positions are the broker's figures of the
    // account's day (the turn holder's).
    LOCStaleFigures staleFigures;
    LOCRequestOutcome sendQuery(LOCTradeCommandBase *command, const char *stateText, const char *refusalText,
                                const char *startText, bool logPending,
                                const std::function<LOCRequestOutcome(LOCCTPObjectBase &)> &send);

    // Answers and returns: true when the command was one (it is taken care
    // of then); false leaves an unknown command to the caller.
    bool dispatchAnswer(LOCTradeCommandBase *command);
    bool processOnRspSettlementInfoConfirm(LOCTradeCommandBase *command);
    bool processOnRspQryTradingAccount(LOCTradeCommandBase *command);
    bool processOnRspQrySettlementInfo(LOCTradeCommandBase *command);
    bool processOnRspQryInstrumentMarginRate(LOCTradeCommandBase *command);
    bool processOnRspQryInvestorPosition(LOCTradeCommandBase *command);
    bool processOnRspQryInstrumentCommissionRate(LOCTradeCommandBase *command);
    bool processOnRtnErrOrder(LOCTradeCommandBase *command);
    bool processOnRtnOrderCancel(LOCTradeCommandBase *command);
    bool processOnRtnOrder(LOCTradeCommandBase *command);
    bool processOnRtnPosition(LOCTradeCommandBase *command);
    bool processOnRtnTrade(LOCTradeCommandBase *command);
    bool processOnRtnErrCancel(LOCTradeCommandBase *command);
    // The account's ledger (LOCTradeUnitLedger.cpp): what a login brings it,
    // and a later trading day met while logged in.
    void takeLoginIntoLedger(const LOCLoginAccountInfo &info);
    void tellLoginDay();
    // The login's fills told with its lists, once: those counted before.
    QList<LOCTradeModel> takeKnownLoginFills();
    void tellFreshLoginFills();
    bool processOnTradingDay(LOCTradeCommandBase *command);
    // Queues an answer: at the front, or behind a change of the day the
    // adapter told before it, whose day it is of.
    void pushAnswer(LOCTradeCommandBase *command);
    // Everything that follows a new trading day of the account, in one
    // place (LOCTradeProcessUnitFollowUps.cpp): the one "day changed"
    // event (with the book as the roll left it), the broker's figures of
    // the day asked for, the statement judged again.
    void dayChanged(const QString &tradingDay, const QStringList &instruments, const LOCNewDayBook &rolled);
    void judgeStatementAgain(int tradingDay);
    // A refused cancel the broker answered "order not found": its order
    // list is asked for, which ends the orders the broker no longer knows.
    void followCancelRefusal(int errorId, const QString &errorMsg);
    LOCRequestOutcome processReqQryOrder(LOCTradeCommandBase *command);
    bool processOnRspQryOrder(LOCTradeCommandBase *command);
    void endOrdersTheBrokerLacks(const QList<LOCOrderModel> &listed);
    // A funds or position answer the adapter could not take: asked again
    // at a growing pause, said once; and one taken again.
    void figuresNotTaken(LOCStaleFigures::Figure figure);
    void figuresTaken(LOCStaleFigures::Figure figure);
    // Money moved: the funds are to be asked again (once, however often,
    // until the query goes).
    void noteMoneyMoved();
    // How long the main loop may wait for a command before a held order or
    // query may go, or the query in flight times out.
    std::chrono::microseconds commandWait() const;
    // The steps of a position return: a key new to the book (queried again
    // for its margin), one the book holds (queried unless a query waits
    // already), one the book loses.
    void addReturnedPosition(const LOCInvestorPositionModel &position);
    void mergeReturnedPosition(const LOCInvestorPositionModel &position, int index);
    void removePositionAt(int index);
    void revalueOptionPosition(const QString &instrumentId);
    void queryPositionOf(const QString &instrumentId);
    // Funds from the positions; marks them for the next report.
    void recalculateTradingAccount();
    // Revalues the instrument's positions at its cached price (only an
    // option with optionsOnly); false without a cached price or position.
    bool revaluePosition(const QString &instrumentId, bool optionsOnly);
    // Values the quotes of one snapshot answer; true when a position was.
    bool valueSnapshotQuotes(const MarketSnapshotMessageBase &answer, bool backup);

    // Completes a request with the code (0 leaves the result) through its
    // wrapper; a command the unit built itself is freed instead.
    static void completeCommand(LOCTradeCommandBase *command, int result);
    // Makes the request the one waiting in that slot; a request it replaces
    // completes with -1.
    static void setPending(LOCTradeCommandBase *&slot, LOCTradeCommandBase *command);
    // Takes the request out of its slot when the answer is its own: the same
    // broker request id, or, where either id is unknown, the same request
    // type (and, when the answer names one, the same instrument); null
    // otherwise. So a late answer never completes a newer request.
    static LOCTradeCommandBase *takePending(LOCTradeCommandBase *&slot, int requestType,
                                            const LOCTradeCommandBase &answer, const QString &instrumentId);
    // Attaches the answer to its request and completes it with the result;
    // frees the answer when no request waits for it.
    template <class Request, class Answer>
    void handOverAnswer(LOCTradeCommandBase *&slot, Answer *answer, int requestType, const QString &instrumentId,
                        int result = LOCTradeCommandResult_Success);
    // Queues a request of the manager's thread; refused (and completed with
    // -1, logged with the state text) when the login cycle has ended.
    bool queueRequest(LOCTradeCommandBase *command, const char *stateText);
    // An order or a cancel that finds the unit's thread idle, nothing queued
    // and its spacing passed goes to the adapter from the requester's thread
    // at once; true when it went that way.
    bool executedAtOnce(LOCTradeCommandBase *command);
    // A margin or commission rate answer: no book changes, it only
    // completes the waiting request.
    template <class Request, class Answer>
    bool processRateAnswer(Answer *answer, int requestType, const QString &instrumentId, const char *errorText,
                           const char *idleText);
    // Whether the manager's signals may be raised now.
    bool signalsAllowed() const;
    void releaseAllQuoteRegist();
    void clearBooks();
    // Waits until the thread has ended (at once when it never started).
    void waitForRunEnd();

    std::shared_ptr<LOCCTPObjectBase> ctpObjects[7];
    // Guards only the adapter pointers.
    mutable std::mutex unitMutex;
    // Guards the login texts and the account copies against the manager's
    // thread reading them while a cycle ends.
    mutable std::mutex loginDataMutex;
    // What the login brought the account's ledger: its fills no unit told
    // before, to be told once the login's lists are, and whether its day is
    // a later one. Written by onRspUserLogin while the unit's thread waits
    // for the login.
    QList<LOCTradeModel> knownLoginFills;
    QList<LOCTradeModel> freshLoginFills;
    bool loginDayChanged = false;
    LOCPositionValuation valuation;
    LOCTradeCommandQueue commandQueue;
    // Set by resetUnit(true): every wait of the unit's thread ends early.
    std::atomic<bool> stopRequested{false};
};
