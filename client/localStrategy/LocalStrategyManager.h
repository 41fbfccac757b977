#pragma once

#include "localStrategy/BaseStrategy.h"
#include "localStrategy/IStrategyContext.h"
#include "manager/trade/EngineOrderCheck.h"
#include "manager/market/IQuoteDataListener.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "model/StrategyModel.h"
#include "model/StrategyStatus.h"
#include "util/ThreadedManager.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class LOCTradeProcessManager;
class TraderDataManager;

// The engine of the algorithmic strategies: creates each strategy from an
// order template and a type, registers the quotes the running strategies
// need, forwards the account's orders and fills to them, checks and places
// every order they ask for, and reports their records to the list.
//
// Threads: the manager lives on its own thread, where every do* slot and
// the 2000 ms table timer run. The trader-data notifications arrive on the
// GUI thread and the quote pushes on the market-data thread; both are
// handed on as queued signals carrying copies (orders and fills with texts
// of their own, UnsharedCopy). placeOrder, getLatestQuote,
// findAccount and cancelOrder run on the calling strategy's thread: the
// registry, the order owners and the quote map are guarded by mutexes of
// their own, and placeOrder calls the trader-data manager and the trade engine
// (both callable from any thread) directly, so no strategy step ever waits
// for the manager's thread.
//
// The trade engine tells each account's new trading day once; the manager
// hands it to the account's strategies behind every order report of the day
// before, with the keys of those orders and whether the account stayed
// logged in from its last login's lists to the change (the notifications of
// the GUI thread tell both, in their order), which is what a strategy needs
// to end its orders of that day (BaseStrategy::doTradingDayChanged). A
// login's list of the same day that lacks orders the account reported on it
// is told to the strategies too (BaseStrategy::doOrdersUnlisted).
//
// An account that logs out (its unit stopped by the trader, which no unit
// check starts again) or is removed takes its strategies with it: the table
// timer's first turn after that tells each of them (running, paused or still
// following its orders), and the turn after lets go of those whose threads
// ended, so the manager holds a strategy no more than two turns (4 seconds)
// after its account's logout; a link the broker dropped keeps them. The
// list keeps the row of every strategy let go, as its last update left it.
class LocalStrategyManager : public ThreadedManager,
                             public ITraderDataSingleAccountListener,
                             public IQuoteDataListener,
                             public IStrategyContext
{
    Q_OBJECT

public:
    // The neighbours the manager uses; empty ones are the process-wide
    // managers. Tests give their own.
    struct Services
    {
        TraderDataManager *traderData = nullptr;
        LOCTradeProcessManager *engine = nullptr;
        std::function<std::optional<InstrumentModel>(const QString &instrumentId)> findInstrument;
        std::function<std::optional<ProductModel>(const InstrumentModel &instrument)> findProduct;
        // Registers the listener's simple quotes for newIds (with a snapshot),
        // removes them for staleIds and hands the stored quotes of keptIds again.
        std::function<void(IQuoteDataListener *listener, const QStringList &newIds, const QStringList &staleIds,
                           const QStringList &keptIds)>
            registerQuotes;
        // Places a checked order (the trade engine's order insertion): the
        // key its returns will carry, empty when it was refused at once.
        std::function<QString(const strategyOrder &order, LOCTradeCommandCallback callback)> placeOrder;
        // Cancels an order (the trade engine's order action).
        std::function<void(const QString &tradeId, const QString &orderKey, LOCTradeCommandCallback callback)>
            cancelOrder;
        BaseStrategy::RandomSource randomSource;
        // The trading day an account's broker gave; the trade engine's ledger's
        // (LOCTradeProcessManager::tradingDayOf) unless given.
        std::function<int(const QString &tradeId)> brokerDay;
        // Whether the trader logged the account out: its unit stopped and is
        // not to be started again; the trade engine's unless given.
        std::function<bool(const QString &tradeId)> loggedOut;
        // Without, the manager and its strategies stay on the creating thread
        // and the tests drive them.
        bool ownThreads = true;
    };

    static LocalStrategyManager *instance();
    // Whether the trade engine has the account logged out
    // (LOCTradeProcessManager::loggedOut). Any thread.
    static bool loggedOutAt(LOCTradeProcessManager &engine, const QString &tradeId);

    LocalStrategyManager();
    explicit LocalStrategyManager(Services services);
    ~LocalStrategyManager() override;

    // Once at start-up: connections, listener registration, own thread.
    void init();
    // Stops every strategy and ends their threads, then the manager's own.
    void stopOwnThread() override;
    // Any thread; the work happens in doAddStrategy.
    void addStrategy(StrategyModel model);
    // Copies of every record in the registry, in id order.
    QList<StrategyModel> strategyModels() const;
    // The strategy registered under the id, or null; for the list's tests.
    BaseStrategy *strategyById(int id) const;
    // The quotes held, by instrument (the running strategies' instruments).
    QStringList heldQuoteIds() const;
    // One turn of the 2000 ms table timer, on the manager's thread: tells
    // the strategies whose account logged out or went, reports the records
    // that changed, and lets go of the strategies whose threads ended.
    void tableTurn();

    InstrumentQuoteModel getLatestQuote(const QString &instrumentId) override;
    std::optional<TraderData> findAccount(const QString &tradeId) override;
    // The checks of one order a strategy asks for, and its placement; runs
    // on the strategy's thread inside its step.
    QString placeOrder(int strategyId, const strategyOrder &order, Send send) override;
    void cancelOrder(const QString &tradeId, const QString &orderKey, LOCTradeCommandCallback callback) override;

    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override;

    void orderChanged(TraderData *data, const QList<LOCOrderModel> &orders,
                      TraderDataManagerTypes::OrderChangeType changeType) override;
    void orderError(TraderData *data, TradeOrderErrorSourceType source, int errorId, QString errorMsg,
                    const LOCOrderModel &order) override;
    void orderAction(TraderData *data, const LOCOrderModel &order) override;
    void tradeChanged(TraderData *data, const QList<LOCTradeModel> &trades,
                      TraderDataManagerTypes::TradeChangeType changeType) override;
    void traderStatusChanged(TraderData *data, TraderStatus status) override;
    void tradingDayChanged(TraderData *data, const QString &tradingDay) override;


signals:
    void signalStartStrategyThread();
    void signalSimpleQuoteChanged(InstrumentQuoteModel quote);
    void signalOrderChanged(QString tradeId, QList<LOCOrderModel> orders);
    void signalTradeChanged(QString tradeId, QList<LOCTradeModel> trades);
    void signalOrderError(QString tradeId, int errorId, QString errorMsg, LOCOrderModel order);
    void signalTradingDayChanged(QString tradeId, QString tradingDay, QStringList dayOrders, bool watchedThrough);
    void signalOrdersUnlisted(QString tradeId, QStringList orderKeys);
    void signalAddStrategy(StrategyModel model);
    void signalchangeStatus(qlonglong id, StrategyStatus status);
    void signalInitTableWidget(QList<StrategyModel> models);
    void signalAddTableWidget(StrategyModel model);
    void signalUpdateTableWidget(StrategyModel model);

private slots:
    void doStartStrategyThread();
    void doSimpleQuoteChanged(InstrumentQuoteModel quote);
    void doOrderChanged(QString tradeId, QList<LOCOrderModel> orders);
    void doTradeChanged(QString tradeId, QList<LOCTradeModel> trades);
    void doOrderError(QString tradeId, int errorId, QString errorMsg, LOCOrderModel order);
    void doTradingDayChanged(QString tradeId, QString tradingDay, QStringList dayOrders, bool watchedThrough);
    void doOrdersUnlisted(QString tradeId, QStringList orderKeys);
    void doAddStrategy(StrategyModel model);
    void doChangeStatus(qlonglong id, StrategyStatus status);
    void onStrategyStatusChanged(int strategyId);

protected:
    void timerEvent(QTimerEvent *event) override;
    void ownThreadFinishing() override;

private:
    // What the GUI thread's notifications told of one account since its
    // trading day began.
    struct AccountDay
    {
        // Logged in without a break since the last login's order list.
        bool linkUp = false;
        // The trading day of that list, or of the last change since.
        int listDay = 0;
        // The keys of the orders reported on the day.
        QSet<QString> orders;
    };

    TraderDataManager *traderData();
    // Notes the orders the account reported on its day (GUI thread).
    void noteDayOrders(const QString &tradeId, const QList<LOCOrderModel> &orders);
    // Takes a login's order list as of the account's day (GUI thread):
    // the orders reported on that day the list lacks, which no report will
    // tell of any more (the broker lost them, or the list was of a later
    // day than the client knew).
    QStringList takeLoginList(TraderData *data, const QList<LOCOrderModel> &orders);
    // Why the strategy's account is no more to trade through: logged out
    // or removed; empty while it is.
    QString accountLeft(const QString &tradeId);
    // Why a strategy stops when the order check refuses one of its orders.
    static QString stopReason(EngineOrderCheck::Refusal refusal);
    // The duplicate guard's refusal of the order, with the time of the
    // order it repeats.
    static QString duplicateText(const strategyOrder &order, const EngineOrderCheck::Verdict &verdict);
    // Reports an order of the strategy the trade engine refused after
    // handing out its key (empty: before), and stops the strategy: a refusal
    // of the client's own says so, in the strategy's log too.
    static void refused(BaseStrategy *strategy, const QString &orderKey, int result);
    // Stopped, with orders that still work.
    static bool stillFollowing(const BaseStrategy &strategy, const StrategyModel &model);
    // Whether the strategy counts the fills of its orders: running, paused,
    // or still following.
    static bool counting(const BaseStrategy &strategy, const StrategyModel &model);
    QList<BaseStrategy *> registrySnapshot() const;
    void checkQuoteRegist();
    void StopAllStrategy();

    Services services;

    // Guards strategies.
    mutable std::mutex registryMutex;
    QMap<int, BaseStrategy *> strategies;
    int nextStrategyId = 0;

    mutable std::mutex quoteMutex;
    QMap<QString, InstrumentQuoteModel> latestQuotes;

    // GUI thread only, like the notifications that feed it.
    QHash<QString, AccountDay> accountDays;

    int tableTimerId = -1;
    bool stopped = false;
    bool listening = false;
};
