#pragma once

#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/EngineInbox.h"
#include "localCondOrder/manager/RollOverAccountLinks.h"
#include "localCondOrder/manager/RollOverLegs.h"
#include "localCondOrder/manager/RollOverOrders.h"
#include "localCondOrder/manager/RollOverQuoteBook.h"
#include "localCondOrder/manager/RollOverState.h"
#include "manager/market/IQuoteDataListener.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradeOffsetType.h"
#include "model/PositionStrategyModel.h"
#include "util/ThreadedManager.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTime>

#include <atomic>
#include <functional>
#include <mutex>

class QTimerEvent;
template <class T>
class SingletonHolder;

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
// (OrderReturnNews), whatever a replay brings after it. A cancel the client
// only inferred, because the broker's order list lacked the order, proves
// nothing left the market: its untraded lots are neither chased nor closed
// again but given up, and the roll-over pauses for the trader. On SHFE and
// INE each slice is sized from the lots still closable after the working
// closes, the roll-over's own ones just sent included.
//
// Threads: instance() and init() on the GUI thread. Every handler, the tick
// and every change of the roll-overs run on the engine's own thread, which
// alone touches them. The trader-data notifications (GUI thread) are handed
// over as copies, queued in the order raised: the GUI thread never waits for
// the engine; quotes (market-data thread) are handed over queued. The
// dialog's add is a request answered by signalPositionStrategyAdded (on the
// engine's thread, queued to the dialog's). Accounts are read as copies from
// TraderDataManager, reference data through its managers' locked getters.
// A quote registration waits for the market-data server with the thread's
// events running, so it is a task of its own, never part of a walk of the
// roll-overs. Pacing and chasing use the monotonic clock; only the user's
// start time is compared with the time of day.
//
// The engine holds its thread, the registry of roll-overs (adding, pausing,
// resuming, deleting, the start check, the timed start, completion) and the
// named operations; behind them, each concern is a part of its own: the
// quotes of the running roll-overs and their registration
// (RollOverQuoteBook), what it knows of its accounts' links
// (RollOverAccountLinks), how far each roll-over's legs have come
// (RollOverLegs), and their orders, placed, chased and followed through
// every report (RollOverOrders).
class LocalPositionStrategyManager : public ThreadedManager,
                                     public ITraderDataSingleAccountListener,
                                     public IQuoteDataListener
{
    Q_OBJECT

public:
    using QuoteRegistrar = RollOverQuoteBook::Registrar;
    using OrderInsert = RollOverOrders::OrderInsert;
    using OrderAction = RollOverOrders::OrderAction;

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

    static constexpr int firstOrderSequence = RollOverOrders::firstOrderSequence;
    static constexpr int tickIntervalMs = 1000;
    // An open order working longer than this is chased.
    static constexpr qint64 chaseAfterMs = RollOverOrders::chaseAfterMs;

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
    // Adds the roll-over on the engine's thread, answered by
    // signalPositionStrategyAdded with the number returned; 0, and never
    // answered, when the engine takes no more (its thread has stopped).
    quint64 addPositionStrategy(const PositionStrategyModel &model);
    // Runs the work on the engine's thread and waits for it (at once when
    // called there): a look at the engine from a thread it never waits for,
    // never the GUI thread's (tests).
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
    // The answer to addPositionStrategy's request: the record as the engine
    // added it, with its id, state and memo.
    void signalPositionStrategyAdded(quint64 request, PositionStrategyModel model);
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

    void startTick();
    void doSimpleQuoteChanged(InstrumentQuoteModel quote);
    void doOrderChanged(QString tradeId, QList<LOCOrderModel> reported, int changeType);
    // The whole order list of a login: each roll-over's orders of that
    // account carry on from it (RollOverOrders::reconcile).
    void reconcile(const QString &tradeId, const QList<LOCOrderModel> &listed);
    void doTradeChanged(QString tradeId, QList<LOCTradeModel> trades, int changeType);
    void doOrderError(QString tradeId, int errorId, QString errorMsg, LOCOrderModel order);
    void doUpdatePositionStrategy(qlonglong id, bool pause);
    void doDeletePositionStrategy(qlonglong id);

    void doAddPositionStrategy(PositionStrategyModel &model);
    bool checkStrategyStartable(PositionStrategyModel &model);
    void checkQuoteRegist();
    bool StopAllPositionStrategy();
    RollOverOrders::Placement doOrder(PositionStrategyModel &model, LOCTradeOffsetType offset, int volume,
                                      int chaseCount);
    void updateTradedBasis(PositionStrategyModel &model);

    void announce(const PositionStrategyModel &model);
    // Ends the roll-over when every lot is rolled or given up.
    bool finishIfDone(PositionStrategyModel &model);
    // The roll-over of that id, null when none.
    PositionStrategyModel *find(int id);
    RollOverOrders::Setup ordersSetup();

    TraderDataManager &traderData() const { return m_services.traderDataManager(); }

    Services m_services;
    EngineInbox inbox{this};
    QList<PositionStrategyModel> strategies;
    std::mutex mutex;
    int nextStrategyId = 0;
    int timerId = -1;
    // Contract -> places in strategies of the roll-overs by basis on it, in
    // order of addition: a quote weighs only these.
    QHash<QString, QList<int>> basisRollOvers;
    bool initialised = false;
    // Written by the thread that stops the engine, read by the engine's.
    std::atomic<bool> listening{false};
    bool stopped = false;
    // The number of the last request to add (any thread).
    std::atomic<quint64> lastAddRequest{0};
    RollOverQuoteBook quoteBook;
    RollOverAccountLinks links;
    RollOverLegs legs;
    RollOverOrders orders;
};
