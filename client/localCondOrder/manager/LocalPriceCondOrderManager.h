#pragma once

#include "db/StoreRetryPace.h"
#include "localCondOrder/manager/AutoStopOrderPlanner.h"
#include "localCondOrder/manager/AutoStopSettlement.h"
#include "localCondOrder/manager/CondOrderFiringStep.h"
#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/EngineInbox.h"
#include "localCondOrder/manager/EngineOrderReports.h"
#include "localCondOrder/manager/PriceCondAutoStopFirings.h"
#include "localCondOrder/manager/PriceCondCancelFirst.h"
#include "localCondOrder/manager/PriceCondPairsInFlight.h"
#include "localCondOrder/manager/PriceCondQuoteRegistration.h"
#include "localCondOrder/manager/PriceCondRowNotes.h"
#include "localCondOrder/manager/PriceCondWorkingList.h"
#include "localctp/localunit/LOCCallbackWrapper.h"
#include "manager/market/IQuoteDataListener.h"
#include "manager/market/MarketManager.h"
#include "manager/market/QuoteRegistType.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"
#include "model/LocalCondOrderState.h"
#include "model/LocalPriceCondOrderModel.h"
#include "model/OrderModelChangeType.h"
#include "model/QuoteServerStatusModel.h"
#include "util/ThreadedManager.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVector>

#include <functional>
#include <optional>

class LOCTradeProcessManager;
class MarketInstrumentManager;
class MarketProductManager;
class QTimer;
class TraderDataManager;
template <class T>
class SingletonHolder;

// Engine of the price-conditional orders ("价格条件单"): keeps every working
// order (plain conditional orders and the stop-loss / take-profit orders of
// positions), stores them in the LocalPriceCond table, keeps the quote
// registration equal to their instruments, evaluates every quote, fires the
// orders whose condition held, trims automatic stop orders to a shrinking
// position and expires orders when the trading day changes: a day order with
// its account's day, the orders of an expired instrument with the market's
// (CondOrderDays). A day order whose account's day moved on before a
// notice came to say so expires as it would fire.
//
// Threads: instance() and init() run on the GUI thread; after init every slot
// runs on the engine's own thread, one at a time, so the working list needs
// no lock. onSimpleQuotePushed runs on the market-data thread (or on a
// registering thread) and only hands the quote over. Producers on other
// threads emit the signals, which hand their arguments to the engine's thread
// in emission order; deleteLocalPriceCondOrderModelbyIns blocks its caller
// until the engine has trimmed. Accounts are read through TraderDataManager's
// copying operations, reference data through the managers' locked getters,
// and the database through the engine thread's own connection. A quote
// registration waits for the market-data server with the thread's events
// running, so it is a task of its own, never part of a change of an order.
//
// The orders one quote fires go through the firing step together
// (CondOrderFiringStep: marked in flight in one transaction, then sent, and
// followed until settled, with its one rule for a mark that cannot be
// stored): a quote that crosses a hundred triggers pays for the database
// once, not a hundred times, and sends the hundredth order right after the
// first. An order is shown triggered once the trade engine accepted the
// request (a refusal there leaves it working) and stays followed until the
// broker took the order (the other half of its stop pair is deleted then)
// or refused it: a refused order returns to working with its pair, says why
// in the log view and a notice, and is evaluated again; a refusal for want
// of funds, or repeated refusals in a row, pause it with the reason on its
// row until the trader resumes it (an automatic stop paused so works again
// when its position changes and its stops are rebuilt, which the log view
// and its row say; one loaded paused is said at the start). An automatic
// stop of an earlier trading day works on: it closes the lots held where
// they are (CondOrderFiringStep), and the first login's settle sets it
// against the position. While a request is
// in flight neither the order nor the other half of its pair is evaluated,
// changed or deleted. A refusal of the checks before firing shows on the
// order's row and once per reason in the log view.
//
// A start that cannot read the stored orders loads them once a later try
// reads them (CondOrderStoredRead); until then the trader's adds, changes
// and deletions are refused with words, and the automatic stops' trims,
// rebuilds and new stops are kept and done once they are loaded.
class LocalPriceCondOrderManager : public ThreadedManager,
                                   public IQuoteDataListener,
                                   private CondOrderFiringStep<LocalPriceCondOrderModel>::Owner
{
    Q_OBJECT

public:
    using QuoteRegistrar = PriceCondQuoteRegistration::Registrar;
    using OrderInsert = CondOrderManagers::SendOrder;
    using OrderAction = CondOrderManagers::SendCancel;

    // What the engine works with. Empty members are the process-wide
    // managers; tests give their own.
    struct Services {
        MarketInstrumentManager *instruments = nullptr;
        MarketProductManager *products = nullptr;
        TraderDataManager *traders = nullptr;
        // Source of the order, cancel and error reports a cancel-first
        // order waits for; its reqOrderInsert / reqOrderAction unless
        // insert / cancel are given.
        LOCTradeProcessManager *tradeEngine = nullptr;
        // Source of the market's trading-day reports and, unless registrar /
        // tradingDay are given, of registrations and the market's trading
        // day (which expires the orders of expired instruments, and stands
        // in for an account's day not known yet).
        MarketManager *market = nullptr;
        QuoteRegistrar registrar;
        std::function<QString()> tradingDay;
        // The trading day an account's orders belong to and expire by, and
        // its firings and the lists of its orders are dated by: its broker's
        // (LOCTradeProcessManager::tradingDayOf of tradeEngine unless
        // given), 0 while not known (CondOrderDays).
        std::function<int(const QString &tradeId)> brokerDay;
        OrderInsert insert;
        OrderAction cancel;
        std::function<bool()> loggedIn;
        // Whether another engine (a strategy, a roll-over) sent that order
        // of the account: the cancel-first rule leaves it alone.
        std::function<bool(const QString &tradeId, int orderRef)> ownedElsewhere;
        // How long an order whose same-side working orders are cancelled
        // first waits for their cancellation before it is sent anyway.
        int cancelWaitMs = 3000;
        // Milliseconds of a steady clock, which paces the tries of a
        // database that refuses writes (StoreRetryPace); the process's
        // steady clock unless given.
        std::function<qint64()> steadyMs;
        StoreRetryPace::Pauses storeRetry;

        // The process-wide managers for what was not given (at init, on
        // the GUI thread).
        void resolve();
        MarketInstrumentManager &instrumentTable() const;
        MarketProductManager &productTable() const;
        TraderDataManager &traderData() const;
    };

    static LocalPriceCondOrderManager *instance();

    explicit LocalPriceCondOrderManager(Services services);
    // Stops the engine's thread; an engine given its own market-data source
    // or registrar deregisters from it.
    ~LocalPriceCondOrderManager() override;

    // Once: connects the signals and starts the engine's thread.
    void init();
    void startPriceCondOrderThread();
    void updateLocalPriceCondOrderModel(LocalPriceCondOrderModel model);
    // Blocks until the engine's thread has trimmed (called from another
    // thread; on the engine's own thread it trims at once), or has kept the
    // trim for once the stored orders are read, when the start could not.
    void deleteLocalPriceCondOrderModelbyIns(QString accountId, QString instrumentId, int volume,
                                             LOCTradeHedgeType hedge, LOCTradeDirectionType direction);
    // Makes the automatic stop orders (isStopLossProfit 1) of that account,
    // instrument and closing direction the wanted ones, in one step on the
    // engine's thread; blocks like the trim. A working order of the same
    // offset and side (stop-loss or take-profit) is rewritten in place
    // rather than deleted and inserted anew, so rebuilding the stops of a
    // changed position leaves no dead rows behind, and a moving stop keeps
    // its watermark and never moves back. Orders left over are deleted,
    // wanted orders without a match added. A stop of the side on its way
    // is left to its firing and dropped should it come back: the wanted
    // stops stand for its lots. Each wanted order stored (rewritten or
    // added) is announced in announce's words (when given); the others the
    // database refused, which the log view and a notice say. Returns the
    // wanted orders stored. While the stored orders are not read the
    // change waits for the read (announced when done) and none is stored
    // now.
    using Announce = std::function<QString(const LocalPriceCondOrderModel &order)>;
    QList<LocalPriceCondOrderModel> replaceAutoStopOrders(QString accountId, QString instrumentId,
                                                          LOCTradeDirectionType direction,
                                                          QList<LocalPriceCondOrderModel> wanted, Announce announce = {});
    // After a login of the account (or once the settings read late): its
    // stored automatic stop orders set against the positions the login's
    // lists hold (AutoStopSettlement::settle, the account's trading day its
    // broker's), each change a line in the log view; on the engine's
    // thread, after the changes handed over before, without waiting; never
    // before the start tried the stored orders, and after their read when
    // the start could not read them.
    void settleAutoStopOrders(AutoStopSettlement::Login login, Announce announce);
    // The account's trading day moved on to day: its automatic close-today
    // stops of an earlier day become close-yesterday stops
    // (AutoStopSettlement::roll); without waiting.
    void rollAutoStopOrders(QString accountId, int day);

    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override;

signals:
    void signalStartPriceCondOrder();
    void signalInstrumentSimpleQuoteReceived(InstrumentQuoteModel quote);
    void signalInitTableWidget(QList<LocalPriceCondOrderModel> orders);
    void signalAddPriceCondOrder(LocalPriceCondOrderModel order);
    void signalAddLocalPriceCondOrderModel(LocalPriceCondOrderModel order);
    // Adds the orders of one trader action (one per account chosen) in
    // their order: once the database refused one, the rest are refused with
    // the same words, without a wait of their own.
    void signalAddLocalPriceCondOrderModels(QList<LocalPriceCondOrderModel> orders);
    // Adds the order as signalAddLocalPriceCondOrderModel does, and says
    // announced in the log view once the order is stored, never before.
    void signalAddAnnouncedPriceCondOrderModel(LocalPriceCondOrderModel order, QString announced);
    void signalUpdatePriceCondOrder(LocalPriceCondOrderModel order);
    void signalUpdateLocalPriceCondOrderModel(LocalPriceCondOrderModel order);
    void signalDeletePriceCondOrder(int id);
    // The trader's deletion of the order could not be done; why says so.
    void signalDeletePriceCondOrderRefused(int id, QString why);
    void signalDeleteLocalPriceCondOrderModel(int id);
    // Has no receiver: the day change expires the orders.
    void signalClearOutofDataLocalPriceCondOrderModel();
    void signaldeleteLocalPriceCondOrderModelbyIns(QString accountId, QString instrumentId, int volume,
                                                   LOCTradeHedgeType hedge, LOCTradeDirectionType direction);
    void signalStatePriceCondOrder(int id, LocalCondOrderState state, QString text);
    // Whether the stored orders are not loaded (the start could not read
    // them, or the notes of the last run: CondOrderFiringStep): true at such
    // a start, why: what the list shows beside "未加载"; false once loaded.
    void signalStoredOrdersUnread(bool unread, QString why);

public slots:
    void slotStartPriceCondOrder();
    void addLocalPriceCondOrderModelSlot(LocalPriceCondOrderModel order);
    void addLocalPriceCondOrderModelsSlot(QList<LocalPriceCondOrderModel> orders);
    void updateLocalPriceCondOrderModelSlot(LocalPriceCondOrderModel order);
    // The trader's deletion, answered either way: signalDeletePriceCondOrder
    // or signalDeletePriceCondOrderRefused.
    void deleteLocalPriceCondOrderModelSlot(int id);
    void clearOutofdateLocalPriceCondOrderModelSlot(QuoteServerStatusModel status);
    void deleteLocalPriceCondOrderModelbyInsSlot(QString accountId, QString instrumentId, int volume,
                                                 LOCTradeHedgeType hedge, LOCTradeDirectionType direction);
    void slotInstrumentSimpleQuoteReceived(InstrumentQuoteModel quote);

    // Reports of the trade engine: they end a cancel-first order's wait and
    // settle the fate of the requests in flight; a login's order list
    // settles what is still open.
    void slotLOCTraderOrderUpdate(QString tradeId, LOCOrderModel order, OrderModelChangeType changeType);
    void slotLOCTraderOrderAction(QString tradeId, LOCOrderModel order);
    void slotLOCTraderOrderError(QString tradeId, LOCRtnErrOrderType errType, int errorId, QString errorMsg,
                                 LOCOrderModel order);
    void slotLOCTraderOrderInit(QString tradeId, QList<LOCOrderModel> orders);
    // The account's trading day moved on: its day orders of the day before
    // expire.
    void slotLOCTraderTradingDayChanged(QString tradeId);

protected:
    // Ends the cancel-first waits' timers, which belong to the engine's thread.
    void ownThreadFinishing() override;

private:
    friend class SingletonHolder<LocalPriceCondOrderManager>;

    using FiringStep = CondOrderFiringStep<LocalPriceCondOrderModel>;

    LocalPriceCondOrderManager();

    // A change of the automatic stop orders, planned of the working list
    // when it runs (after the read of the stored orders, when the start
    // could not read them): deletions, rewrites, additions (announced in
    // announce's words once stored) and its lines in the log view. The
    // orders it stored.
    using AutoStopPlan = std::function<AutoStopOrderPlanner::Replacement()>;
    QList<LocalPriceCondOrderModel> applyAutoStops(const AutoStopPlan &plan, const Announce &announce);
    // The rewrites of a plan, each stored; the orders stored.
    QList<LocalPriceCondOrderModel> rewriteAutoStops(const AutoStopOrderPlanner::Replacement &change,
                                                     const Announce &announce);
    // The working automatic stops a firing holds.
    AutoStopOrderPlanner::Busy busyStops() const;
    // An automatic stop back from its firing (why) whose position's stops
    // were made anew meanwhile: deleted with the other half of its pair
    // rather than armed beside the new ones; false when it was not such a
    // stop.
    bool dropSuperseded(const LocalPriceCondOrderModel &order, const QString &why);
    // Stores the order and works it; false (the trader told) when the
    // database refused it. announced goes to the log view once it is stored.
    // actionRefused (when given): what held the database at an earlier
    // order of the same action, which refuses this one at once; set when
    // the database refuses this one.
    bool add(LocalPriceCondOrderModel order, const QString &announced, QString *actionRefused = nullptr);
    // The change of a working order; false when it is not working or the
    // database refused it (logged).
    bool update(const LocalPriceCondOrderModel &order);

    // Producers' requests, the market's and the trade engine's reports,
    // through the inbox.
    void connectRequests();
    // The stored working orders, and those whose request was on its way at
    // the last exit (held until the account's orders settle them).
    void initSetPriceCondOrderList(QList<LocalPriceCondOrderModel> stored,
                                   const QList<LocalPriceCondOrderModel> &inFlight);
    // Makes the priced order a firing, its cancels sent first when asked;
    // one ready to leave joins readyToSend.
    void localPriceCondOrderReqOrderInsert(const QString &account, int customNo, LocalPriceCondOrderModel order,
                                           const InstrumentQuoteModel &quote);
    // What the firing step settles (CondOrderFiringStep::Owner).
    void firingAccepted(const LocalPriceCondOrderModel &order) override;
    void firingNotSent(const LocalPriceCondOrderModel &order, const QString &why) override;
    // The other half of its stop pair is deleted.
    void firingTaken(const LocalPriceCondOrderModel &order) override;
    void firingReturned(const LocalPriceCondOrderModel &order, const QString &memo) override;
    // An automatic stop whose position's stops were made anew meanwhile
    // (dropSuperseded).
    bool firingSuperseded(const LocalPriceCondOrderModel &order, const QString &why) override;
    // The other half of its stop pair is paused for the trader.
    void firingUnknowable(const LocalPriceCondOrderModel &order) override;
    void firingEnded(const LocalPriceCondOrderModel &order) override;
    bool deleteNotedHalf(const LocalPriceCondOrderModel &order, int partnerId) override;
    void storedRead(const QList<LocalPriceCondOrderModel> &stored,
                    const QList<LocalPriceCondOrderModel> &inFlight) override;
    bool inFlight(int id) const;
    // Evaluation step of one working order (a moved stop stored and
    // shown); true when it is to fire.
    bool conditionHolds(LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote,
                        const InstrumentModel &instrument);
    // Removes the working entry at index and releases its instrument.
    void takeOut(int index);
    // Deletes the working order: the trader's delete (takenPartner 0)
    // leaves it working when the database refuses (false); the engine's
    // own, of the other half of a pair whose partner takenPartner the
    // broker took, takes it out all the same, its row kept and written
    // again.
    bool remove(int id, int takenPartner);
    // Expires the working orders (of the account, or of all when empty) that
    // have expired, and those of the ids.
    void expireOrders(int marketDay, const QString &account);
    void expire(const QSet<int> &ids);

    // Whether the destructor ends the registrations: only at a market-data
    // source the creator gave.
    const bool deregisterAtEnd;
    bool initialized = false;
    // The working list: every loaded or added order that has not fired,
    // expired or been deleted (paused ones too), with its indexes.
    PriceCondWorkingList working;
    int orderSequence = 30000;

    Services services;
    // What other threads hand to the engine's thread.
    EngineInbox inbox{this};
    // The trade engine's reports, ended first when the engine goes.
    EngineOrderReports reports;
    PriceCondPairsInFlight firingPairs;
    // Firings of the quote under evaluation whose requests may leave.
    QVector<FiringStep::Request> readyToSend;
    FiringStep firing;
    PriceCondCancelFirst cancelFirst;
    PriceCondQuoteRegistration registration;
    PriceCondRowNotes notes;
    // The automatic stops on their way (engine thread).
    PriceCondAutoStopFirings autoStopFirings;
    // The automatic stops paused because a login's list lacked their
    // position (AutoStopSettlement), until it holds it again or they go.
    QSet<int> pausedForAbsence;
    // Whether the start has tried the stored orders; the settles of
    // automatic stops handed over before wait for it (a settle of no
    // orders would make stops beside the stored ones).
    bool startTried = false;
    QList<std::function<void()>> settlesBeforeStart;
};
