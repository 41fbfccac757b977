#pragma once

#include "db/StoreRetryPace.h"
#include "localCondOrder/manager/CondOrderFiringStep.h"
#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/EngineInbox.h"
#include "localCondOrder/manager/EngineOrderReports.h"
#include "localCondOrder/manager/FetchThreads.h"
#include "localCondOrder/manager/TimeCondLoginDoor.h"
#include "localCondOrder/manager/TimeCondMissedWindow.h"
#include "localctp/localunit/LOCCallbackWrapper.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/LOCTradeOrderPriceType.h"
#include "model/LocalCondOrderState.h"
#include "model/LocalTimeCondOrderModel.h"
#include "util/ThreadedManager.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QTime>
#include <QVector>

#include <functional>
#include <optional>

class QTimerEvent;

// Engine of the time-conditional orders: the waiting orders of table
// LocalTimeCond, checked every 15 s, at the engine's start and when an
// account may send after its login; an order whose time has come is priced
// (its own price, or a fresh quote snapshot by its price rule) and sent
// through the trade engine, and day orders expire at 16:30, or at a check
// after their account's trading day moved on.
//
// Threads: instance() and init() on the GUI thread; everything else - the
// start, add, change and delete requests (through the inbox), the check timer,
// the snapshot answers, the order insertions and their completion callbacks -
// on the manager's own thread, which alone touches the working list. The
// snapshot requests (synchronous HTTP, up to two of 40 s) run on a pool
// thread, so no other order waits for them; their answers come back through
// the inbox. Accounts, reference data and quotes are read through the
// owners' thread-safe accessors (copies); the database through this thread's
// own connection. An order that cannot be priced or sent stays waiting and is
// tried again at the next check.
//
// A fired order goes through the firing step (CondOrderFiringStep: marked in
// flight before its request leaves, with its one rule for a mark that cannot
// be stored, and followed until settled). It is shown triggered once the
// trade engine accepted the request (a refusal there leaves it waiting) and
// followed until the broker took the order or refused it: a refused order
// waits again, and its row, the log view and a notice say why; a refusal for
// want of funds, or repeated refusals in a row, pause it until the trader
// resumes it. A paused order is never due.
//
// A time order goes out only within a window after its due time
// (heldFiringWindowMs), or after the trader started it when that is later:
// one found due past it (a start after its time, a firing an exit cut, a
// market closed at its time, a snapshot answered late) is paused, the
// reason on its row and in the log view, and goes out only once the trader
// starts it. The reason an order is held back is stored with it, so a
// start shows it again. An order whose trigger time cannot be read is never
// due: it is refused at entry, and one found stored is told at the start.
//
// A start that cannot read the stored orders loads them once a later try
// reads them (CondOrderStoredRead); until then the trader's adds, changes
// and deletions are refused with words.
class LocalTimeCondOrderManager : public ThreadedManager,
                                  private CondOrderFiringStep<LocalTimeCondOrderModel>::Owner
{
    Q_OBJECT

public:
    // One snapshot answer: the result code (0 success) and its entries.
    struct SnapshotReply
    {
        int result = -1;
        QVector<QPair<QString, InstrumentQuoteModel>> quotes;
    };
    // (instrument id, overseas, backup service) -> the snapshot answer.
    using SnapshotFetch = std::function<SnapshotReply(const QString &, bool, bool)>;

    // What the engine reads and calls outside itself. Members left empty are
    // the process-wide managers, the local clock, the market-data HTTP API,
    // the market server's trading day (which expires the orders of expired
    // instruments, and stands in for an account's day not known yet; an
    // order's own day, the end of a day order, its firings and the lists of
    // a login go by the account's broker's day, CondOrderManagers::accountDay
    // and CondOrderDays) and, as the login gate, the trading login the shell
    // reports (TradingLoginState).
    using OrderInsert = CondOrderManagers::SendOrder;

    struct Services : CondOrderManagers
    {
        // The trade engine's order insertion unless given.
        OrderInsert insert;
        std::function<QDateTime()> clock;
        std::function<bool()> loggedIn;
        std::function<QString()> tradingDay;
        SnapshotFetch fetchSnapshot;
        // Runs a snapshot fetch away from the engine's thread: on a thread
        // of its own (FetchThreads) unless given.
        std::function<void(std::function<void()>)> runFetch;
        // The pace of the tries of a database that refuses writes, in the
        // milliseconds of clock (StoreRetryPace).
        StoreRetryPace::Pauses storeRetry;
    };

    // The current (or, with backup, the backup) snapshot of the instrument
    // from the market-data HTTP API under the process-wide manager's
    // session: the default fetchSnapshot.
    static SnapshotReply fetchSnapshotFromMarket(const QString &instrumentId, bool outer, bool backup);
    // Whether the reply answered with the instrument's quote.
    static bool isUsableSnapshot(const SnapshotReply &reply, const QString &instrumentId);

    static constexpr int checkIntervalMs = 15000;
    // How long after its due time (or after the trader started it, when
    // later) a time order may still go out: four checks. Later it would be
    // another trade than the one the trader timed (an order for 09:30 going
    // out at 14:00 once the disk has room, or at the next start), so it is
    // paused for the trader, the reason on its row, and goes out only when
    // the trader starts it. An opening order held back for a mark its
    // database refused is paused by the same window.
    static constexpr int heldFiringWindowMs = 60000;
    static constexpr int firstOrderSequence = 40000;

    static LocalTimeCondOrderManager *instance();

    // Tests build their own with their own services; the client uses instance().
    LocalTimeCondOrderManager();
    explicit LocalTimeCondOrderManager(Services services);
    // Stops the manager's thread first: no slot may run while the members go.
    ~LocalTimeCondOrderManager() override;

    // Once: wires the request signals, starts the manager's thread and
    // listens for the accounts' logins.
    void init();
    // Stops listening for the logins first: at exit the trader data goes
    // before this engine.
    void stopOwnThread() override;

    // The price a fired order goes out at by its price rule, from the
    // snapshot quote and the product tick; none when the quote lacks it.
    static std::optional<double> firingPrice(const LocalTimeCondOrderModel &order, const InstrumentQuoteModel &quote,
                                             float tick);

signals:
    void signalStartTimeCondOrder();
    void signalInitTableWidget(QList<LocalTimeCondOrderModel> orders);
    void signalAddTimeCondOrder(LocalTimeCondOrderModel order);
    void signalAddLocalTimeCondOrderModel(LocalTimeCondOrderModel order);
    // Adds the orders of one trader action (one per account chosen) in
    // their order: once the database refused one, the rest are refused with
    // the same words, without a wait of their own.
    void signalAddLocalTimeCondOrderModels(QList<LocalTimeCondOrderModel> orders);
    void signalUpdateTimeCondOrder(LocalTimeCondOrderModel order);
    void signalUpdateLocalTimeCondOrderModel(LocalTimeCondOrderModel order);
    void signalDeleteLocalTimeCondOrderModel(int id);
    // The answers to the trader's deletion: the order is gone, or it could
    // not be deleted and why says so.
    void signalDeleteTimeCondOrder(int id);
    void signalDeleteTimeCondOrderRefused(int id, QString why);
    // The order is now triggered (1), expired (2), working again (0) or
    // paused (3); text: why it was held back, when it was.
    void signalStateTimeCondOrder(int id, LocalCondOrderState state, QString text);
    // Whether the stored orders are not loaded (the start could not read
    // them, or the notes of the last run: CondOrderFiringStep): true at such
    // a start, why: what the list shows beside "未加载"; false once loaded.
    void signalStoredOrdersUnread(bool unread, QString why);
    void signalStartlocalTimeCondOrderReqOrderInsert(QString tradeId, int customNo, int position,
                                                     LocalTimeCondOrderModel order, InstrumentQuoteModel quote);

public slots:
    void slotStartTimeCondOrder();
    void addLocalTimeCondOrderModelSlot(LocalTimeCondOrderModel order);
    void addLocalTimeCondOrderModelsSlot(QList<LocalTimeCondOrderModel> orders);
    void updateLocalTimeCondOrderModelSlot(LocalTimeCondOrderModel order);
    // The trader's deletion, answered either way: signalDeleteTimeCondOrder
    // or signalDeleteTimeCondOrderRefused.
    void deleteLocalTimeCondOrderModelSlot(int id);
    // One check: fires the due orders and expires day orders at 16:30; does
    // nothing while nobody is logged in. The timer runs it every 15 s.
    void checkTimeCondOrders();
    // Prices a fired order from the snapshot quote and sends it.
    void localTimeCondOrderReqOrderInsertA(QString tradeId, int customNo, int position,
                                           LocalTimeCondOrderModel order, InstrumentQuoteModel quote);
    // Reports of the trade engine that settle the fate of the requests in
    // flight; a login's order list settles what is still open.
    void slotLOCTraderOrderUpdate(QString tradeId, LOCOrderModel order);
    void slotLOCTraderOrderError(QString tradeId, LOCRtnErrOrderType errType, int errorId, QString errorMsg,
                                 LOCOrderModel order);
    void slotLOCTraderOrderInit(QString tradeId, QList<LOCOrderModel> list);

protected:
    void timerEvent(QTimerEvent *event) override;
    // Ends the check timer, which belongs to the manager's thread.
    void ownThreadFinishing() override;

private:
    // Stores the order and works it (the trader told when the database
    // refused it); actionRefused as LocalPriceCondOrderManager::add's.
    void add(LocalTimeCondOrderModel order, QString *actionRefused);
    using FiringStep = CondOrderFiringStep<LocalTimeCondOrderModel>;

    void startTimeCondOrderTimer();
    // The stored waiting orders, and those whose request was on its way at
    // the last exit (held until the account's orders settle them).
    void initSetTimeCondOrderList(const QList<LocalTimeCondOrderModel> &stored,
                                  const QList<LocalTimeCondOrderModel> &inFlight);
    // The instrument and product checks before an order is fired; false
    // (logged) leaves it waiting. The account is checked when it is sent.
    bool mayFire(const LocalTimeCondOrderModel &order);
    // Whether the instrument's product trades now, as the firing check reads
    // it: the weekend break holds only for a market that does not.
    bool productTrading(const QString &instrumentId) const;
    void fire(const LocalTimeCondOrderModel &order, int position, const QDateTime &tickTime);
    void localTimeCondOrderReqOrderInsert(const QString &tradeId, int customNo, int position,
                                          const LocalTimeCondOrderModel &order);
    // Fetches the snapshot away from this thread; the answer comes back as
    // snapshotAnswered.
    void getInstrumentSnapShot(const QString &tradeId, int customNo, int position,
                               const LocalTimeCondOrderModel &order);
    // The current snapshot's quote, or the backup's when the current one is
    // not usable; none when neither is (logged). Runs on the fetching thread.
    static std::optional<InstrumentQuoteModel> usableSnapshot(const SnapshotFetch &fetch, const QString &instrumentId);
    // Prices and sends the order with the quote; without one it waits.
    void snapshotAnswered(const QString &tradeId, int customNo, int position, const LocalTimeCondOrderModel &order,
                          const std::optional<InstrumentQuoteModel> &quote);
    // The price put on the tick, the account checks and the insertion
    // request; false when the account may not send it or the price is none.
    bool send(int customNo, const LocalTimeCondOrderModel &order, double formedPrice);
    // What the firing step settles (CondOrderFiringStep::Owner); an order
    // not sent stays in the working list for the next check, and time
    // orders come in no pairs.
    // Shows the order triggered and takes it out of the working list.
    void firingAccepted(const LocalTimeCondOrderModel &order) override;
    void firingReturned(const LocalTimeCondOrderModel &order, const QString &memo) override;
    void firingEnded(const LocalTimeCondOrderModel &order) override;
    void storedRead(const QList<LocalTimeCondOrderModel> &stored,
                    const QList<LocalTimeCondOrderModel> &inFlight) override;
    // The order's time of day; invalid when it cannot be read.
    static QTime triggerOf(const LocalTimeCondOrderModel &order);
    // When the order fell due, read at the moment at; invalid when it is
    // not due then (TimeCondDueRule::fellDueAt).
    QDateTime fellDueAt(const LocalTimeCondOrderModel &order, const QTime &trigger, const QDateTime &at) const;
    // The working order at index, due since fellDue, is paused for the
    // trader when found at the moment at past its window
    // (heldFiringWindowMs); true when it was.
    bool pauseIfLate(int index, const QDateTime &fellDue, const QDateTime &at);
    // Pauses the working order at index, found at now past the window that
    // began at from (its due time, or the trader's start): the reason on its
    // row, and in the log view with that moment.
    void pauseLate(int index, bool sinceStart, const QDateTime &from, const QDateTime &now);
    void clearOutofdateTimeCondOrder(const QTime &tickTime);
    // Expires the day orders whose account's trading day moved on since the
    // day they were made on (CondOrderDays).
    void expireDayOrdersOfEarlierDays();
    // Expires the waiting orders (not those on their way) that are over.
    void expireWhere(const std::function<bool(const LocalTimeCondOrderModel &)> &over);
    int indexOfOrder(int id) const;
    // Takes the order at index out of the working list.
    void takeOut(int index);

    Services m_services;
    bool initialised = false;
    int timerId = -1;
    QList<LocalTimeCondOrderModel> orders;
    // The orders whose snapshot is being fetched.
    QSet<int> m_fetching;
    int orderSequence = firstOrderSequence;
    // What the checks within each order's window saw of its market.
    TimeCondMissedWindow m_missed{heldFiringWindowMs};
    // When the trader started a paused order: its window runs from then
    // until it leaves the engine.
    QHash<int, QDateTime> m_startedAt;
    // Requests of other threads, handed to the manager's thread.
    EngineInbox inbox{this};
    // The trade engine's order reports, ended first when the engine goes.
    EngineOrderReports m_reports;
    FiringStep m_firing;
    // Checks the orders when an account may send after its login.
    TimeCondLoginDoor m_loginDoor;
    // Last: the fetches still running are waited for (a bounded while)
    // before the rest of the engine goes; one left running then only finds
    // the inbox closed.
    FetchThreads m_fetchThreads;
};
