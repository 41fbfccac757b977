#pragma once

#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCQuerySchedule.h"
#include "localctp/localunit/LOCTradeCommandQueue.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "localctp/localunit/LOCTradingDayKeeper.h"
#include "localctp/localunit/LOCUnitAdapterLink.h"
#include "localctp/localunit/LOCUnitAnnouncer.h"
#include "localctp/localunit/LOCUnitBrokerReceiver.h"
#include "localctp/localunit/LOCUnitCommandSink.h"
#include "localctp/localunit/LOCUnitFollowUps.h"
#include "localctp/localunit/LOCUnitLedger.h"
#include "localctp/localunit/LOCUnitLifecycle.h"
#include "localctp/localunit/LOCUnitLoginIntake.h"
#include "localctp/localunit/LOCUnitLoginTexts.h"
#include "localctp/localunit/LOCUnitOutside.h"
#include "localctp/localunit/LOCUnitPacing.h"
#include "localctp/localunit/LOCUnitQueryAnswers.h"
#include "localctp/localunit/LOCUnitRequestIntake.h"
#include "localctp/localunit/LOCUnitRequestSender.h"
#include "localctp/localunit/LOCUnitRequestsInFlight.h"
#include "localctp/localunit/LOCUnitReturns.h"
#include "localctp/localunit/LOCUnitSession.h"
#include "localctp/localunit/LOCUnitStatementKeeper.h"
#include "localctp/localunit/LOCUnitStates.h"
#include "localctp/localunit/LOCUnitValuation.h"
#include "localctp/localunit/LOCValuationReports.h"
#include "manager/market/IQuoteDataListener.h"
#include "model/AccountModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"

#include <QList>
#include <QString>
#include <QThread>

#include <memory>

class LOCTradeProcessManager;

// Serves one trading account: its thread connects the account's broker
// adapter, waits for the login and then executes the account's command queue
// until it is told to stop. Requests arrive from the manager's thread (the
// GUI thread or the delayed-order thread), answers from the broker API's
// threads; both become commands on the queue.
//
// A façade over the parts that each own one concern: the adapter
// (LOCUnitAdapterLink), the broker's answers and returns received
// (LOCUnitBrokerReceiver, which the adapter is handed), the login taken in
// (LOCUnitLoginIntake), the requests taken (LOCUnitRequestIntake) and sent
// (LOCUnitRequestSender, which keeps the query lane; their answers awaited
// in LOCUnitRequestsInFlight), the answers (LOCUnitQueryAnswers) and the
// returns (LOCUnitReturns) announced as the account's book (LOCAccountBook)
// took them, the statement (LOCUnitStatementKeeper), the trading day
// (LOCTradingDayKeeper), what follows an event (LOCUnitFollowUps) and the
// valuation from quotes (LOCUnitValuation). The unit keeps the life cycle,
// the thread, the queue and the parts, and wires them; the facts several
// parts read each sit in a holder of their own (LOCUnitLifecycle,
// LOCUnitLoginTexts, LOCUnitSession, LOCUnitPacing, LOCUnitLedger) and each
// has one writer (docs/account-books.md), the manager's signals in
// LOCUnitAnnouncer. Each part is handed, when it is made, only the holders
// and the narrow interfaces of the parts it calls (LOCUnitQueryLane,
// LOCValuationNews), and what it reaches beyond the engine
// (LOCUnitOutside); none reaches another through the unit.
//
// Threads: created, given its account, started, stopped and deleted on the
// GUI thread; run(), the main loop and every execution operation on its own
// thread, but for an order or a cancel that finds the thread idle (nothing
// queued, the spacing passed): its requester's thread carries it out at
// once, holding the queue's turn, instead of waking the unit's thread for
// it. Requests wait in two lanes the turn holder keeps: orders, cancels and
// the statement confirmation at the kind's order spacing, queries one at a
// time at the unit's query schedule (LOCWaitingQueries, LOCQuerySchedule),
// which the adapter's login queries kept before; the thread waits for the
// next of them in popCommand, applying answers and returns meanwhile, and
// never sleeps holding the turn. The shared single words are atomics. The
// adapter is held by shared pointers: whoever calls into it (the unit's thread, disconnectCTPObject)
// holds a reference, so a release on one thread never frees it under the
// other. No wait of the unit's thread is uninterruptible: resetUnit(true)
// asks the thread to stop and waits for it instead of killing it, so no lock
// is ever left taken.
class LOCTradeProcessUnit : public QThread,
                            public LOCUnitStates,
                            private LOCUnitCommandSink,
                            public IQuoteDataListener,
                            private LOCValuationReports
{
    Q_OBJECT

public:
    explicit LOCTradeProcessUnit(LOCTradeProcessManager *manager);
    ~LOCTradeProcessUnit() override;

    // Life cycle (GUI thread).
    bool setCTPLoginInfo(const AccountModel &account);
    // Whether a login of the account ran before, as the unit this one
    // replaces leaves it: its texts then say "重连", and the unit check
    // makes it again once its link drops. Before the start.
    void takeLoginHistory(bool loggedInBefore);
    // The trader logged the account out: the unit is not made again by
    // itself, and the account reads as logged out once it is stopped.
    void forgetLoginHistory();
    bool startProcessUnit();
    bool disconnectCTPObject() { return link.disconnectCTPObject(); }
    // Tears the login cycle down. With terminateThread, a thread that may
    // still be connecting, logging in or looping is asked to stop and waited
    // for (threadPhase 4 afterwards). Every request still queued or pending
    // completes with -1.
    void resetUnit(bool terminateThread);
    void notifyUnitStatus(int state);
    // The manager stops the unit: no connect, the loop exits at its next
    // look, the refresh timer stops.
    void askToStop();

    // Command queue (any thread pushes; the unit's thread pops). Once the
    // login cycle has ended the queue takes nothing more: a request pushed
    // then completes with -1 at once, anything else is freed; false then.
    bool pushCommand(LOCTradeCommandBase *command, bool front) override;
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
    QString orderKeyOf(int orderRef) const { return m_session.orderKeyOf(orderRef); }

    // Quotes of the registered instruments (the market-data thread): valued
    // on the thread owning the unit object (LOCUnitValuation).
    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override;
    // (Re)starts the 3000 ms report of changed funds and positions, and
    // stops it (GUI thread).
    void startRefreshAccountAndPositionTimer();
    void stopRefreshAccountAndPositionTimer();
    int refreshTimerId() const { return m_refreshTimerId; }

    // The account's book (LOCAccountBook): the adapter writes it, any thread
    // reads copies.
    QList<LOCOrderModel> ordersCopy() const { return m_book.ordersCopy(); }
    QList<LOCInvestorPositionModel> positionsCopy() const { return m_book.positionsCopy(); }
    QList<LOCTradeModel> tradesCopy() const { return m_book.tradesCopy(); }
    LOCTradingAccountModel tradingAccountCopy() const { return m_book.fundsCopy(); }
    // The orders and the positions as the broker holds them, which a new
    // close is checked against (LOCAccountBook::holdingsCopy).
    LOCAccountBook::Holdings holdingsCopy() const { return m_book.holdingsCopy(); }
    // The account's name, read under the login texts' lock.
    QString accountName() const { return m_texts.accountName(); }

    // The facts the manager and every other caller read: where the cycle
    // stands, what the unit logs in with, the login's session, the
    // statement. Only the unit's own steps and parts write them.
    const LOCUnitLifecycle &lifecycle() const { return m_lifecycle; }
    const LOCUnitLoginTexts &loginTexts() const { return m_texts; }
    const LOCUnitSession &session() const { return m_session; }
    const LOCUnitStatement &statement() const { return statementKeeper.statement(); }
    // What tests and benchmarks set up or stand in for (no engine code
    // writes through them): the pacing, shortened before the start; the
    // book and its valuation, which they fill as the adapter and the quotes
    // would.
    LOCUnitPacing &pacing() { return m_pacing; }
    LOCAccountBook &book() { return m_book; }
    LOCUnitValuation &valuation() { return m_valuation; }
    // Where the adapter reports answers and returns: tests and benchmarks
    // stand in for an adapter through it, and the manager hands it the
    // market-data side's day.
    LOCUnitBrokerReceiver &receiver() { return m_receiver; }

signals:
    void signalSimpleQuoteChanged(InstrumentQuoteModel quote);

public slots:
    void slotSimpleQuoteChanged(InstrumentQuoteModel quote);

protected:
    void run() override;
    void timerEvent(QTimerEvent *event) override;

private:
    // Tests and benchmarks that stand in for the unit's own thread (a state
    // its cycle reaches, a login it took) write the cycle and the login
    // texts through it (tests/support/LOCUnitStandIn.h).
    friend struct LOCUnitStandIn;

    void mainLoop();
    // A popped command: a request joins its lane, anything else is applied.
    void routeCommand(LOCTradeCommandBase *command);
    // Waits until the thread has ended (at once when it never started).
    void waitForRunEnd();
    // The valuation's report of changed funds and positions.
    void reportFunds() override;
    void reportPositions() override;

    LOCTradeProcessManager *const manager;
    // The user's log view and the market-data side, as the manager hands
    // them to its units.
    const LOCUnitOutside outside;
    LOCUnitLifecycle m_lifecycle;
    LOCUnitLoginTexts m_texts;
    LOCUnitPacing m_pacing;
    LOCUnitSession m_session;
    const LOCUnitAnnouncer announcer{manager, m_texts};
    // The account's one book: its orders, fills, positions and funds, which
    // the adapter is handed before it connects and applies the login's
    // lists, the returns and the answers to; the unit announces what it did
    // and values it.
    const std::shared_ptr<LOCAccountBook> sharedBook = std::make_shared<LOCAccountBook>();
    LOCAccountBook &m_book = *sharedBook;
    // The account's ledger, which the book is given too.
    LOCUnitLedger m_ledger;
    // The unit's one query schedule, shared with its adapter's login.
    const std::shared_ptr<LOCQuerySchedule> querySchedule = std::make_shared<LOCQuerySchedule>();
    LOCTradeCommandQueue commandQueue;

    // The parts (declared after the facts they use; a part handed one
    // declared after it only keeps the reference until it is made).
    LOCUnitValuation m_valuation{m_book, outside.market, *this, *this};
    LOCUnitRequestsInFlight inFlight;
    // Before the parts that ask its query lane: a part is handed an
    // interface only of a part already made.
    LOCUnitRequestSender sender{
        {m_lifecycle, m_pacing, commandQueue, link, inFlight, *querySchedule, dayKeeper, followUps, m_book}};
    LOCUnitStatementKeeper statementKeeper{{m_lifecycle, m_texts, sender, announcer}};
    LOCUnitFollowUps followUps{
        {m_lifecycle, m_texts, statementKeeper, sender, m_valuation, announcer, outside.userLog, dayKeeper}};
    // The account's trading day and its doors.
    LOCTradingDayKeeper dayKeeper{m_book, m_ledger, followUps};
    LOCUnitBrokerReceiver m_receiver{{m_lifecycle, *this, login, dayKeeper}};
    LOCUnitAdapterLink link{{m_lifecycle, m_texts, m_pacing, m_receiver, querySchedule, sharedBook}};
    LOCUnitRequestIntake requestIntake{{m_lifecycle, statementKeeper.statement(), m_texts, m_book, sender, *this}};
    LOCUnitLoginIntake login{
        {m_lifecycle, m_texts, m_session, statementKeeper, m_book, m_ledger, m_valuation, announcer, outside.userLog,
         followUps, dayKeeper}};
    LOCUnitQueryAnswers answers{
        {m_lifecycle, inFlight, sender, statementKeeper, m_book, m_valuation, announcer, followUps, dayKeeper}};
    LOCUnitReturns returns{{m_lifecycle, m_texts, m_book, m_ledger, m_valuation, announcer, outside.userLog, followUps}};
    // GUI thread only.
    int m_refreshTimerId = -1;
};
