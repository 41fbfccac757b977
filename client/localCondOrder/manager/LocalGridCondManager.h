#pragma once

#include "localCondOrder/manager/AccountListLedger.h"
#include "localCondOrder/manager/CondOrderManagers.h"
#include "localCondOrder/manager/SeenOrderReturns.h"
#include "db/LocalStore.h"
#include "db/StoredListRead.h"
#include "localctp/localunit/LOCCallbackWrapper.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "model/GridCondModel.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class PostedCalls;


// Engine of the grid orders: while a grid runs, every fill of its account in
// its instrument is answered by a counter-order in the opposite direction a
// fixed number of ticks away (after a buy above, after a sell below; an
// opening fill by a close, any other by an open), up to the grid's chain
// limit. The grids persist in table LocalGridCond; the run flag does not.
//
// Threads: no thread of its own. The order and fill notifications come from
// TraderDataManager on the GUI thread, and the dialogs, the list and the main
// window call from there too; the counter-orders' completion callbacks return
// there. The grids are read and stored on the store thread (LocalStore),
// which waits on the database in the GUI thread's stead: the dialogs' adds,
// changes and deletions are posted there and answered back on the GUI
// thread, and the store thread alone changes the stored grids in the list.
// The grid list is guarded by the manager's mutex, which is never held
// across a database call, while a signal is emitted or while the trader
// data or the trade engine is called.
//
// A fill is answered only when its order is known: without it the counter
// order's side and price cannot be derived. Each fill is answered once, as
// the trade engine tells it once (AccountLedger), and each order's complete
// fill once, however often and in whatever order the broker reports it;
// orders are remembered per account, as order keys are the broker's and two
// accounts may well report the same ones, and within the account's trading
// day, as the next day's orders may repeat them. Fills and filled orders
// made while the link was down are answered as if they had come live, once,
// as soon as the account may order again (its login has told whether the
// statement awaits confirmation). A chain of counter-orders follows its
// orders by their keys, never by the reference alone, which another
// terminal may use too.
//
// Grids the start cannot read (the table locked by another program past
// the busy wait, missing: not an empty one) are read again at the database's
// pace until they read, and listed then, as every stored list is
// (StoredListRead); meanwhile no grid is added, changed or deleted.
class LocalGridCondManager : public QObject, public ITraderDataSingleAccountListener
{
    Q_OBJECT

public:
    // What the engine reads and calls outside itself; members left empty are
    // the process-wide managers and the local clock.
    // Places a limit counter-order for speculation: the key its returns will
    // carry, empty when it was refused at once.
    using OrderInsert = std::function<QString(const QString &tradeId, const QString &instrumentId,
                                              LOCTradeDirectionType, LOCTradeOffsetType, double price, int volume,
                                              int orderRef, LOCTradeCommandCallback)>;

    // Asks the broker to cancel the account's order of that key.
    using OrderCancel = std::function<void(const QString &tradeId, const QString &orderKey)>;

    struct Services : CondOrderManagers
    {
        std::function<QDateTime()> clock;
        // The trade engine's order insertion unless given.
        OrderInsert insert;
        // The trade engine's cancel unless given.
        OrderCancel cancel;
        // The pace of the tries of a read of the grids that failed.
        StoreRetryPace::Pauses storeRetry;
        // Where the grids are read and stored; the process-wide one unless
        // given.
        LocalStore *store = nullptr;
    };
    // What a change of the stored grids answers on the GUI thread: whether
    // it was stored, and when not, the trader's words of why (a refusal's,
    // or what held the database: LocalStore::Change).
    using Answer = std::function<void(bool stored, const QString &words)>;

    static constexpr int firstOrderSequence = 10000;

    static LocalGridCondManager *instance();

    // Tests build their own with their own services; the client uses instance().
    LocalGridCondManager();
    explicit LocalGridCondManager(Services services);
    // Ends what the store thread still holds of this manager first.
    ~LocalGridCondManager() override;

    // Loads the stored grids (all stopped) on the store thread and listens
    // to the trader data.
    void init();

    bool StartGridCond(qint64 id);
    bool StopGridCond(qint64 id);
    // Stops the grid for a clear of the books (一键清仓): a counter-order it
    // sent that no report has listed yet (the clear cancels the listed ones)
    // is cancelled when its first report shows it working, so that none
    // reopens what the clear closed.
    bool StopGridCondWithItsOrders(qint64 id);
    // The GUI thread's changes of the stored grids: run on the store thread,
    // answered on the GUI thread, refused at once while the stored grids
    // wait for a read. The grids of one add (one per account chosen) are one
    // action: once the database refused one, the rest are refused with the
    // same words, without a wait of their own; each is answered.
    void addGridCondInfo(const QList<GridCondModel> &models, Answer answer);
    void updateGridCondInfo(const GridCondModel &model, Answer answer);
    void deleteGridCondInfo(qint64 id, Answer answer);
    // The same on the calling thread, which may wait on the database (the
    // store thread); *refusal (when given) gets the trader's words of a
    // refusal. The stored grid gets a new id; the caller's model is left as
    // it is. Refused while the stored grids wait for a read.
    bool addGridCondInfo(const GridCondModel &model, QString *refusal = nullptr);
    // Refused while the grid runs.
    bool updateGridCondInfo(const GridCondModel &model, QString *refusal = nullptr);
    bool deleteGridCondInfo(qint64 id, QString *refusal = nullptr);
    // Whether the stored grids wait for a read (any thread), and what the
    // list shows beside "未加载" meanwhile.
    bool storedGridsUnread() const { return m_gridsRead.unread(); }
    QString notLoadedText() const { return m_gridsRead.notLoadedText(); }

    // A copy of every grid, in the order they were loaded or added.
    QList<GridCondModel> gridConds() const;

    void traderStatusChanged(TraderData *data, TraderStatus status) override;
    void settlementInfoConfirmChanged(TraderData *data, const LOCSettlementInfoConfirm &confirm,
                                      bool unconfirmed) override;
    void tradingDayChanged(TraderData *data, const QString &tradingDay) override;
    void orderChanged(TraderData *data, const QList<LOCOrderModel> &orders,
                      TraderDataManagerTypes::OrderChangeType type) override;
    void tradeChanged(TraderData *data, const QList<LOCTradeModel> &trades,
                      TraderDataManagerTypes::TradeChangeType type) override;

signals:
    void signalInitTableWidget(QList<GridCondModel> grids);
    void signalAddTableWidget(GridCondModel grid);
    void signalUpdateTableWidget(GridCondModel grid);
    // The stored grids became unread, or were read after all.
    void signalStoredGridsUnread(bool unread);

private:
    TraderDataManager &traderData() const { return m_services.traderDataManager(); }
    LOCTradeProcessManager &tradeEngine() const { return m_services.tradeProcessManager(); }
    MarketInstrumentManager &instruments() const { return m_services.instrumentManager(); }

    // Takes on the stored grids and lists them (store thread).
    StoredListRead::Outcome readGrids();
    // Runs change (which: as the log names it) on the store thread, as part
    // of action when given, and hands its answer back.
    void onStore(const QString &which, std::function<bool(QString *refusal)> change, Answer answer,
                 std::shared_ptr<LocalStore::Action> action = nullptr);
    // What the log and the refusals call each change.
    static QString addedText(const GridCondModel &model);
    static QString changedText(qint64 id);
    static QString deletedText(qint64 id);
    // Emits a report on the manager's thread (the GUI thread), where the
    // list's receivers are.
    void onOwnThread(std::function<void()> report);
    bool stop(qint64 id, bool cancelUnreported);
    // The caller holds gridMutex.
    int indexOfGrid(qint64 id) const;
    // The first running grid of that account and instrument in that mode.
    bool findRunningGrid(const QString &tradeId, const QString &instrumentId, bool wholeOrder,
                         GridCondModel *grid) const;
    void answerFilledOrders(const TraderData &data, const QList<LOCOrderModel> &orders);
    void answerFills(const TraderData &data, const QList<LOCTradeModel> &fills);
    void doOrder(const GridCondModel &grid, const LOCOrderModel &order, double basePrice, int volume);
    // What the reports of the account's orders mean to the counter-orders
    // not yet listed.
    void noteReported(const QString &tradeId, const QList<LOCOrderModel> &orders);

    Services m_services;
    // Guards the grid list and the members below it up to the handled keys.
    mutable std::mutex gridMutex;
    // Every grid, in the order they were loaded or added.
    QList<GridCondModel> gridCondList;
    int orderSequence = firstOrderSequence;
    // "account|order key" -> the order's place in its chain.
    QHash<QString, int> cycleCounts;
    // The counter-orders ("account|order key") each running grid sent that
    // no report has listed yet, and those of grids stopped for a clear,
    // cancelled at their first report.
    QHash<qint64, QSet<QString>> m_unreported;
    QSet<QString> m_cancelOnReport;
    // GUI thread only, like the notifications that feed them: what was seen
    // of each order ("account|order key"), whose first complete fill is the
    // one answered (no trade ids are kept: the trade engine tells each fill
    // once, AccountLedger), and of the accounts' lists.
    SeenOrderReturns handledOrderKeys;
    AccountListLedger m_ledger;
    // What a login's lists brought to answer, by account, until it may order.
    QHash<QString, QList<LOCOrderModel>> m_pendingOrders;
    QHash<QString, QList<LOCTradeModel>> m_pendingFills;
    LocalStore *m_store = nullptr;
    // The answers of the store thread, run on the GUI thread.
    PostedCalls *m_answers = nullptr;
    // The store thread's: the grids' read.
    StoredListRead m_gridsRead;
};
