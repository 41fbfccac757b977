#pragma once

#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/EngineInbox.h"
#include "localCondOrder/manager/RollOverClosePlanner.h"
#include "localctp/localunit/LOCCallbackWrapper.h"
#include "manager/market/IQuoteDataListener.h"
#include "manager/market/MarketManager.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"
#include "model/PositionStrategyModel.h"
#include "util/ThreadedManager.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class QTimerEvent;
template <class T>
class SingletonHolder;

// States of a roll-over (PositionStrategyModel::state).
enum PositionStrategyState : int {
    PositionStrategyState_NotStarted = 0,
    PositionStrategyState_Running = 1,
    PositionStrategyState_Paused = 2,
    PositionStrategyState_Completed = 3,
    PositionStrategyState_Stopped = 4,
};

// Engine of the position roll-overs ("移仓换月"): closes a held position in
// one contract and opens the same lots in another, directly in slices paced
// by its 1000 ms tick, or whenever the quotes show the basis the user asked
// for. Every close fill is answered by an open order, which is chased (cancelled
// and sent again a few ticks beyond the counter price) while it works longer
// than 3 s, up to the roll-over's chase limit. Roll-overs live in memory only.
//
// Beyond the plain rules, a roll-over never leaves the trader closed on the
// old contract without reopening on the new one: close fills that arrive while
// it is paused are remembered and their open legs sent on resume; a refused
// close slice or open leg (refused here, by the trade engine or by the broker)
// is tried again at the next tick, and once a leg's refusals in a row (an
// order of the leg the broker took ends the row) exceed the chase limit the
// lots are given up: the roll-over then ends stopped with the reason in its
// memo, never completed, and given-up lots never count as done. An account
// whose link is down, or whose statement awaits confirmation, and a product
// in a break refuse nothing: the legs wait for them, and the order list of
// the account's next login tells what became of the orders sent before (the
// lots closed meanwhile are opened as if their fills had come live). Every
// report of an order moves its lots once: only the first final status counts
// (OrderReturnNews), whatever a replay brings after it. On SHFE and INE each
// slice is sized from the lots still closable after the working closes, the
// roll-over's own ones just sent included.
//
// Threads: instance() and init() on the GUI thread. Every handler, the tick
// and every change of the roll-overs run on the engine's own thread, which
// alone touches them. The trader-data notifications (GUI thread) are handed
// over blocking, so the GUI thread waits until the engine has taken them;
// quotes (market-data thread) are handed over queued. Adding through
// signalAddPositionStrategy blocks the emitting thread until the engine has
// filled in the caller's record. Accounts are read as copies from
// TraderDataManager, reference data through its managers' locked getters.
// A quote registration waits for the market-data server with the thread's
// events running, so it is a task of its own, never part of a walk of the
// roll-overs. Pacing and chasing use the monotonic clock; only the user's
// start time is compared with the time of day.
class LocalPositionStrategyManager : public ThreadedManager,
                                     public ITraderDataSingleAccountListener,
                                     public IQuoteDataListener
{
    Q_OBJECT

public:
    // (listener, ids to add with a snapshot, ids to remove, answer callback).
    using QuoteRegistrar =
        std::function<bool(IQuoteDataListener *, QStringList, QStringList, MarketManager::RegistCallback)>;
    using OrderInsert = std::function<void(const QString &tradeId, const QString &instrumentId,
                                           LOCTradeDirectionType, LOCTradeOffsetType, double price, int volume,
                                           int orderRef, LOCTradeOrderPriceType, LOCTradeHedgeType,
                                           LOCTradeCommandCallback)>;
    using OrderAction = std::function<void(const QString &tradeId, const QString &orderKey,
                                           LOCTradeCommandCallback)>;

    // What the engine reads and calls outside itself; members left empty are
    // the process-wide managers, the market-data manager, the trade engine's
    // requests, the local time of day and the steady clock.
    struct Services : CondOrderManagers
    {
        QuoteRegistrar registrar;
        OrderInsert insert;
        OrderAction cancel;
        std::function<QTime()> timeOfDay;
        // Milliseconds on a clock that never goes back.
        std::function<qint64()> monotonicMs;
    };

    static constexpr int firstOrderSequence = 20000;
    static constexpr int tickIntervalMs = 1000;
    // An open order working longer than this is chased.
    static constexpr qint64 chaseAfterMs = 3000;

    static LocalPositionStrategyManager *instance();

    LocalPositionStrategyManager();
    explicit LocalPositionStrategyManager(Services services);
    // Stops the thread, then every roll-over that has not ended.
    ~LocalPositionStrategyManager() override;

    // Once: connects the signals, listens to the trader data, starts the thread.
    void init();
    // Stops listening to the trader data and ends the tick before the thread.
    void stopOwnThread() override;

    // A copy of every roll-over, in order of addition; on the engine's thread.
    QList<PositionStrategyModel> positionStrategies() const { return strategies; }
    // Runs the work on the engine's thread and waits for it (at once when
    // called there).
    void runOnEngine(std::function<void()> work);

    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override;
    void traderStatusChanged(TraderData *data, TraderStatus status) override;
    void settlementInfoConfirmChanged(TraderData *data, const LOCSettlementInfoConfirm &confirm,
                                      bool unconfirmed) override;
    void orderChanged(TraderData *data, const QList<LOCOrderModel> &orders,
                      TraderDataManagerTypes::OrderChangeType type) override;
    void orderError(TraderData *data, TradeOrderErrorSourceType source, int errorId, QString errorMsg,
                    const LOCOrderModel &order) override;
    void orderAction(TraderData *data, const LOCOrderModel &order) override;
    void tradeChanged(TraderData *data, const QList<LOCTradeModel> &trades,
                      TraderDataManagerTypes::TradeChangeType type) override;

signals:
    void signalStartPositionStrategyThread();
    void signalSimpleQuoteChanged(InstrumentQuoteModel quote);
    // The account is named by its trade id: the trader-data record itself
    // belongs to the GUI thread.
    void signalOrderChanged(QString tradeId, QList<LOCOrderModel> orders, int changeType);
    void signalTradeChanged(QString tradeId, QList<LOCTradeModel> trades, int changeType);
    void signalOrderError(QString tradeId, int errorId, QString errorMsg, LOCOrderModel order);
    // Blocks the emitting thread until the engine has added the record; the
    // caller's record then carries its id, state and memo.
    void signalAddPositionStrategy(PositionStrategyModel &model);
    void signalUpdatePositionStrategy(qlonglong id, bool pause);
    void signalDeletePositionStrategy(qlonglong id);
    void signalInitTableWidget(QList<PositionStrategyModel> models);
    void signalAddTableWidget(PositionStrategyModel model);
    void signalUpdateTableWidget(PositionStrategyModel model);

public slots:
    // The 1000 ms tick: timed starts, completion, chasing, direct slices and
    // the retries of refused legs. The timer calls it; tests call it too.
    void onTick();

protected:
    void timerEvent(QTimerEvent *event) override;
    void ownThreadFinishing() override;

private:
    friend class SingletonHolder<LocalPositionStrategyManager>;

    static bool hasEnded(const PositionStrategyModel &model);
    // To the program log and the log view.
    static void logError(const QString &text);
    static void logInfoShown(const QString &text);

    // One order the engine sent, by custom number.
    struct SentOrder
    {
        int strategyId = 0;
        bool open = false;
        LOCTradeOffsetType offset = LOCTradeOffsetType_Open;
        int volume = 0;
        int chaseCount = 0;
        qint64 sentMs = 0;
        // The trading day of the account's login it was sent under.
        int sentDay = 0;
        // A refusal of this order was booked already (or its lots were
        // settled otherwise): no report of it moves them again.
        bool refused = false;
    };

    // What the engine keeps of one roll-over beside its record.
    struct Progress
    {
        // Closed lots whose open order is still to be sent, and the chase
        // count to send them with.
        int openDue = 0;
        int openDueChase = 1;
        // Refusals of each leg since the broker last took an order of it.
        int closeRefusals = 0;
        int openRefusals = 0;
        // A leg refused since the last tick waits for the next one.
        bool closeWaits = false;
        bool openWaits = false;
        // The reason on the row of the latest refusal, and its leg, until
        // an order of that leg is taken.
        QString refusalMemo;
        bool refusalOfOpen = false;
        // No close order is sent any more; the lots still held stay held.
        bool closeGivenUp = false;
        // Lots that will not be rolled.
        int givenUp = 0;
        qint64 lastCloseMs = -1;
    };

    enum class Placement { Sent, Refused, NotYet };

    void startTick();
    void doSimpleQuoteChanged(InstrumentQuoteModel quote);
    void doOrderChanged(QString tradeId, QList<LOCOrderModel> orders, int changeType);
    static bool booksOrders(const PositionStrategyModel &model);
    // The account an order of the roll-over was sent for.
    QString accountOf(const PositionStrategyModel &model, int customNo) const;
    // One report of one of the roll-over's orders, live or from a login's list.
    void applyOrderUpdate(PositionStrategyModel &model, int customNo, const QString &tradeId,
                          const LOCOrderModel &order);
    void onOrderError(PositionStrategyModel &model, int customNo, const LOCOrderModel &order);
    void onOpenCancelled(PositionStrategyModel &model, int customNo, const LOCOrderModel &order);
    void onCloseCancelled(PositionStrategyModel &model, const LOCOrderModel &order);
    void noteStatus(const QString &tradeId, TraderStatus status);
    // The whole order list of a login: each roll-over's orders of that account
    // carry on from what the broker reports of them (filled, cancelled, still
    // working); one sent before the link was lost that the broker never got
    // is sent again, one of another trading day is never sent again
    // (RollOverReconciler).
    void reconcile(const QString &tradeId, const QList<LOCOrderModel> &listed);
    void orderLost(PositionStrategyModel &model, int customNo);
    // An order whose fate no list will tell (sent on another trading day and
    // missing from this day's list): its lots are given up, not sent again,
    // and the roll-over pauses until the trader has looked.
    void orderUnknowable(PositionStrategyModel &model, int customNo);
    void doTradeChanged(QString tradeId, QList<LOCTradeModel> trades, int changeType);
    void doOrderError(QString tradeId, int errorId, QString errorMsg, LOCOrderModel order);
    void doUpdatePositionStrategy(qlonglong id, bool pause);
    void doDeletePositionStrategy(qlonglong id);

    void doAddPositionStrategy(PositionStrategyModel &model);
    bool checkStrategyStartable(PositionStrategyModel &model);
    void checkQuoteRegist();
    bool StopAllPositionStrategy();
    Placement doOrder(PositionStrategyModel &model, LOCTradeOffsetType offset, int volume, int chaseCount);
    // The orders of a close slice (RollOverClosePlanner).
    QList<RollOverClosePlanner::Piece> closePieces(const PositionStrategyModel &model, int volume) const;
    // One order after the engines' order check.
    Placement placeOne(PositionStrategyModel &model, LOCTradeOffsetType offset, LOCTradeDirectionType direction,
                       int volume, int chaseCount, bool split);
    // A leg the order check stopped: it waits for an account that is not
    // back yet, else it is refused.
    Placement refusedBy(PositionStrategyModel &model, const EngineOrderCheck::Verdict &verdict,
                        const EngineOrderCheck::Order &request, const QString &accountName, int chaseCount);
    void updateTradedBasis(PositionStrategyModel &model);

    void reportStart(const PositionStrategyModel &model, bool timed);
    void announce(const PositionStrategyModel &model);
    // Ends the roll-over when every lot is rolled or given up.
    bool finishIfDone(PositionStrategyModel &model);
    void sendDueOpen(PositionStrategyModel &model);
    // The broker took an order of the leg: its refusals are no longer in a row.
    void legAccepted(PositionStrategyModel &model, bool open);
    void refused(PositionStrategyModel &model, bool open, int volume, int chaseCount, const QString &reason);
    // Lots of an order that will not work any more: a close's go back to be
    // sent again (or are given up once closing has been), an open's are no
    // longer ordered.
    void releaseLots(PositionStrategyModel &model, bool open, int lots);
    void onInsertAnswered(int customNo, int result);
    void cancelOrder(const LOCOrderModel &order);
    int indexOf(int id) const;
    qint64 nowMs() const { return m_services.monotonicMs(); }

    TraderDataManager &traderData() const { return m_services.traderDataManager(); }
    MarketInstrumentManager &instrumentTable() const { return m_services.instrumentManager(); }

    Services m_services;
    EngineInbox inbox{this};
    int orderSequence = firstOrderSequence;
    // Custom number -> chase count of every open order sent with one.
    QMap<qint64, int> chaseCounts;
    QList<PositionStrategyModel> strategies;
    std::mutex mutex;
    int nextStrategyId = 0;
    int timerId = -1;
    QMap<QString, InstrumentQuoteModel> quotes;
    // The contracts registered with the market-data source, as the
    // registration tasks that ran left them.
    QSet<QString> registeredIds;
    QHash<int, SentOrder> sentOrders;
    QHash<int, Progress> progress;
    // Contract -> places in strategies of the roll-overs by basis on it, in
    // order of addition: a quote weighs only these.
    QHash<QString, QList<int>> basisRollOvers;
    // Trade id -> when the account last left the normal status (monotonic ms).
    QHash<QString, qint64> offlineSinceMs;
    // Accounts that left the normal status and whose login has not yet said
    // whether the statement awaits confirmation: until it has, the trader
    // data's flag is the one of the earlier login.
    QSet<QString> awaitingConfirm;
    bool initialised = false;
    // Written by the thread that stops the engine, read by the engine's.
    std::atomic<bool> listening{false};
    bool stopped = false;
};
