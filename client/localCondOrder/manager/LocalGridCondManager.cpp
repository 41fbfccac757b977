/*
 * Keeps the list of grids in memory and in the database, and answers fills on a running grid's
 * account and contract with an order in the other direction, some ticks away. Adding, changing and
 * deleting go through onStore to the store, where the database is written before gridCondList, and
 * signals then bring the table up to date. Order and trade reports go through answerFilledOrders
 * or answerFills to doOrder, which checks, prices and sends the counter-order. Because the store
 * and the reports work on different threads, gridMutex guards the list, the sent and
 * to-be-cancelled order keys, the chain counts and the order sequence. init() has to run first: it
 * starts the read and registers for the reports.
 */
#include "localCondOrder/manager/LocalGridCondManager.h"

#include "db/LocalDBManager.h"
#include "db/LocalStore.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/CancelRefusal.h"
#include "manager/trade/TraderDataManager.h"
#include "model/CloseTodayRule.h"
#include "model/PriceText.h"
#include "util/CustomNoUtil.h"
#include "util/LogManager.h"
#include "util/PostedCalls.h"
#include "util/SingletonHolder.h"

#include <easylogging++.h>

#include <QThread>

namespace {

// The stored fields of a grid, between its row and its record, which name
// them alike; the run flag is not stored.
template <class To, class From>
To copyStoredFields(const From &from)
{
    // A field added to both types must be added here too, or it is lost on reading and on writing
    // alike. isStart stays as the default constructor leaves it.
    To to;
    to.id = from.id;
    to.accountId = from.accountId;
    to.accountName = from.accountName;
    to.instrumentid = from.instrumentid;
    to.triggerPriceType = from.triggerPriceType;
    to.isAllTraded = from.isAllTraded;
    to.isNowOrder = from.isNowOrder;
    to.buyParam = from.buyParam;
    to.sellParam = from.sellParam;
    to.cycleNum = from.cycleNum;
    return to;
}

LocalGridCond toRow(const GridCondModel &model)
{
    return copyStoredFields<LocalGridCond>(model);
}

// Joins account and order key, since two accounts may have equal order keys: "A1" and "7" give
// "A1|7". An empty key gives "A1|", the common beginning of that account's keys; the separator
// keeps it from also fitting account "A12".
QString accountKey(const QString &tradeId, const QString &key)
{
    return tradeId + QLatin1Char('|') + key;
}

const char *const kGrids = "网格单";

} // namespace

LocalGridCondManager *LocalGridCondManager::instance()
{
    return SingletonHolder<LocalGridCondManager>::get(ExitOrder::LocalGridCondManagerPlace);
}

LocalGridCondManager::LocalGridCondManager()
    : LocalGridCondManager(Services())
{
}

// Services the caller passes in are kept, and an empty clock, insert or cancel gets its default in
// the body. m_store must be declared ahead of m_gridsRead in the class, because the initializer of
// the latter already uses it.
LocalGridCondManager::LocalGridCondManager(Services services)
    : m_services(std::move(services))
    , m_store(m_services.store ? m_services.store : LocalStore::instance())
    , m_answers(new PostedCalls(this))
    // The clock is completed in the body: read when used.
    , m_gridsRead({QString::fromUtf8(kGrids), QStringLiteral("不会运行"), QStringLiteral("新增、修改或删除网格单"),
                   QStringLiteral("，均为停止状态")},
                  m_store->retrySetup(m_services.storeRetry, [this] { return m_services.clock().toMSecsSinceEpoch(); }),
                  [this] { return readGrids(); }, [this](bool unread) { onOwnThread([this, unread] { emit signalStoredGridsUnread(unread); }); })
{
    if (!m_services.clock)
        m_services.clock = [] { return QDateTime::currentDateTime(); };
    // The default sends a speculative limit order through the trade engine and returns its order
    // key. doOrder follows the order by that key and takes an empty one to mean there is nothing
    // to follow.
    if (!m_services.insert) {
        m_services.insert = [this](const QString &tradeId, const QString &instrumentId,
                                   LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price,
                                   int volume, int orderRef, LOCTradeCommandCallback callback) {
            return tradeEngine().reqOrderInsert(tradeId, instrumentId, direction, offset, price, volume, orderRef,
                                                LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                                                std::move(callback));
        };
    }
    if (!m_services.cancel) {
        m_services.cancel = [this](const QString &tradeId, const QString &orderKey) {
            // The account is looked up for its name in the refusal text alone; when it is not
            // found, its id stands in and the cancel is still sent.
            const std::optional<TraderData> data = traderData().findTraderDataByID(tradeId);
            const QString accountName = data ? data->account.accountName : tradeId;
            tradeEngine().reqOrderAction(tradeId, orderKey,
                                         CancelRefusal::reportTo(accountName, [orderKey](const QString &refusal) {
                                             LOG(ERROR) << refusal << " " << orderKey;
                                             LogManager::instance()->addLog(LogLevelError, refusal);
                                         }));
        };
    }
}

LocalGridCondManager::~LocalGridCondManager()
{
    // Nothing posted for this manager runs after it, and no try is due.
    m_store->runAndWait([this] { m_gridsRead.stop(); });
}

// The read is only posted, so the list stays empty until readGrids has run on the store. Reports
// that arrive before that find no running grid and are not answered.
void LocalGridCondManager::init()
{
    m_store->post(QString::fromUtf8(kGrids), [this] { m_gridsRead.start(); });
    traderData().addSingleAccountListener(this);
}

// A successful read replaces the whole list; a failed one leaves it as it was and returns Failed.
StoredListRead::Outcome LocalGridCondManager::readGrids()
{
    bool read = false;
    // The flag tells a failed read from a table without rows, which is a valid result and empties
    // the list.
    const QList<LocalGridCond> rows = LocalDBManager::instance()->getLocalGridCond(&read);
    if (!read)
        return StoredListRead::Outcome::Failed;
    QList<GridCondModel> loaded;
    for (const LocalGridCond &row : rows)
        loaded << copyStoredFields<GridCondModel>(row);
    {
        std::lock_guard<std::mutex> lock(gridMutex);
        gridCondList = loaded;
    }
    LOG(TRACE) << QStringLiteral("共初始化了%1条GridCond类型数据").arg(loaded.size());
    onOwnThread([this, loaded] { emit signalInitTableWidget(loaded); });
    return StoredListRead::Outcome::Read;
}

// The change returns whether it was stored and may fill in the refusal. Its outcome reaches the
// answer through m_answers, with the store's words. Passing m_gridsRead along ties the change to
// the state of the first read.
void LocalGridCondManager::onStore(const QString &which, std::function<bool(QString *refusal)> change, Answer answer,
                                   std::shared_ptr<LocalStore::Action> action)
{
    m_store->change({QString::fromUtf8(kGrids), which, &m_gridsRead, std::move(action)},
                    [change](QString *refusal, qint64 *) { return change(refusal); }, m_answers->poster(),
                    [answer](const LocalStore::Change &done) { answer(done.stored, done.words); });
}

// Each grid is a change of its own with its own answer, so some may be stored while others fail;
// the shared action marks them as one request. The answer is copied, not moved, because the next
// round needs it again. For an empty list nothing is posted and the answer is not called.
void LocalGridCondManager::addGridCondInfo(const QList<GridCondModel> &models, Answer answer)
{
    const std::shared_ptr<LocalStore::Action> action = LocalStore::newAction();
    for (const GridCondModel &model : models)
        onStore(addedText(model), [this, model](QString *refusal) { return addGridCondInfo(model, refusal); }, answer,
                action);
}

// Captures the model by value, as the overload with the refusal, which does the work, may run
// after the caller's model is gone.
void LocalGridCondManager::updateGridCondInfo(const GridCondModel &model, Answer answer)
{
    onStore(changedText(model.id), [this, model](QString *refusal) { return updateGridCondInfo(model, refusal); },
            std::move(answer));
}

void LocalGridCondManager::deleteGridCondInfo(qint64 id, Answer answer)
{
    onStore(deletedText(id), [this, id](QString *refusal) { return deleteGridCondInfo(id, refusal); },
            std::move(answer));
}

// The same words name the change to the store and to m_gridsRead.refuses, so they are built in one
// place. A new grid is described by account and contract because it has no id before the insert.
QString LocalGridCondManager::addedText(const GridCondModel &model)
{
    return QStringLiteral("新增网格单(账号%1，合约%2)").arg(model.accountName, model.instrumentid);
}

QString LocalGridCondManager::changedText(qint64 id)
{
    return QStringLiteral("修改网格单%1").arg(id);
}

QString LocalGridCondManager::deletedText(qint64 id)
{
    return QStringLiteral("删除网格单%1").arg(id);
}

// Call this without holding gridMutex. On the manager's own thread the signal's slots run at once,
// and one that calls gridConds() would lock the same non-recursive mutex again.
void LocalGridCondManager::onOwnThread(std::function<void()> report)
{
    // At once there; from the store thread queued, ahead of the answer the
    // store posts after it.
    if (QThread::currentThread() == thread())
        report();
    else
        m_answers->post(std::move(report));
}

// Returns a copy taken under the lock, so the caller can go through it while the store changes the
// list.
QList<GridCondModel> LocalGridCondManager::gridConds() const
{
    std::lock_guard<std::mutex> lock(gridMutex);
    return gridCondList;
}

// The caller must hold gridMutex, and the index is good only until it is released. That is why the
// methods here search again by id after each unlocked stretch instead of keeping an index.
int LocalGridCondManager::indexOfGrid(qint64 id) const
{
    for (int i = 0; i < gridCondList.size(); ++i) {
        if (gridCondList.at(i).id == id)
            return i;
    }
    return -1;
}

// Checks in two steps: the grid is copied under the lock, its account and contract are looked up
// without it, and the flag is set under a second lock. Returns false for an unknown id and for a
// grid that is already running.
bool LocalGridCondManager::StartGridCond(qint64 id)
{
    GridCondModel grid;
    {
        std::lock_guard<std::mutex> lock(gridMutex);
        const int index = indexOfGrid(id);
        if (index < 0 || gridCondList.at(index).isStart)
            return false;
        grid = gridCondList.at(index);
    }
    const std::optional<TraderData> account = traderData().findTraderDataByID(grid.accountId);
    if (!account) {
        LOG(ERROR) << QStringLiteral("网格条件单%1对应的账号%2不存在").arg(grid.id).arg(grid.accountId);
        return false;
    }
    // The id alone is not enough: the name stored with the grid must still be the name of the
    // account now found under that id.
    if (account->account.accountName != grid.accountName) {
        LOG(ERROR) << QStringLiteral("网格条件单%1对应的账号%2与%3不匹配")
                          .arg(QString::number(grid.id), grid.accountId, grid.accountName);
        return false;
    }
    bool known = false;
    instruments().getInstrument(grid.instrumentid, &known);
    if (!known) {
        LOG(ERROR) << QStringLiteral("网格条件单%1对应的合约%2不存在").arg(grid.id).arg(grid.instrumentid);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(gridMutex);
        // The grid may have been deleted or started while the lock was open, so both are tested
        // again. The copy is also taken anew, so that the signal carries the set flag and the
        // current fields.
        const int index = indexOfGrid(id);
        if (index < 0 || gridCondList.at(index).isStart)
            return false;
        gridCondList[index].isStart = true;
        grid = gridCondList.at(index);
    }
    emit signalUpdateTableWidget(grid);
    LOG(INFO) << QStringLiteral("用户启动网格单：%1").arg(grid.toString());
    return true;
}

bool LocalGridCondManager::StopGridCond(qint64 id)
{
    return stop(id, false);
}

// Also marks for cancelling the orders this grid has sent that no report has listed yet. They are
// cancelled in noteReported when their first report comes; orders already reported are not touched
// here.
bool LocalGridCondManager::StopGridCondWithItsOrders(qint64 id)
{
    return stop(id, true);
}

bool LocalGridCondManager::stop(qint64 id, bool cancelUnreported)
{
    GridCondModel grid;
    int unreported = 0;
    {
        std::lock_guard<std::mutex> lock(gridMutex);
        const int index = indexOfGrid(id);
        if (index < 0 || !gridCondList.at(index).isStart)
            return false;
        gridCondList[index].isStart = false;
        grid = gridCondList.at(index);
        // The keys leave m_unreported on either kind of stop, so a later start begins with an
        // empty set. If a grid sent two orders and one has been reported, one key is left, and
        // only that one moves to m_cancelOnReport.
        const QSet<QString> sent = m_unreported.take(id);
        if (cancelUnreported) {
            m_cancelOnReport.unite(sent);
            unreported = sent.size();
        }
    }
    if (unreported > 0)
        LOG(INFO) << QStringLiteral("网格单%1已停止，其%2笔尚未回报的报单将在回报时撤单").arg(id).arg(unreported);
    emit signalUpdateTableWidget(grid);
    LOG(INFO) << QStringLiteral("用户停止网格单：%1").arg(id);
    return true;
}

// The row is written first and the list extended only on success, so a grid the database did not
// take never shows up in memory.
bool LocalGridCondManager::addGridCondInfo(const GridCondModel &model, QString *refusal)
{
    if (m_gridsRead.refuses(addedText(model), refusal))
        return false;
    LocalGridCond row = toRow(model);
    // An id that came with the model is dropped; the one found in the row after the insert becomes
    // the grid's.
    row.id = 0;
    if (!LocalDBManager::instance()->insertLocalGridCond(&row)) {
        // Why is in the database's line; the dialog says it was not stored.
        LOG(ERROR) << "网格单写入数据库失败";
        return false;
    }
    GridCondModel added = model;
    added.id = row.id;
    {
        std::lock_guard<std::mutex> lock(gridMutex);
        gridCondList.append(added);
    }
    onOwnThread([this, added] { emit signalAddTableWidget(added); });
    return true;
}

// A running grid is not changed, since doOrder could otherwise answer with parameters that switch
// under it. The test comes before the write, so a refused change leaves both the row and the list
// alone.
bool LocalGridCondManager::updateGridCondInfo(const GridCondModel &model, QString *refusal)
{
    if (m_gridsRead.refuses(changedText(model.id), refusal))
        return false;
    // Logged; the dialog says the change failed.
    QString why;
    {
        std::lock_guard<std::mutex> lock(gridMutex);
        const int index = indexOfGrid(model.id);
        if (index < 0)
            why = QStringLiteral("未能找到id为%1的对应的服务器数据，无法修改").arg(model.id);
        else if (gridCondList.at(index).isStart)
            why = QStringLiteral("网格条件单%1正在运行，不能修改").arg(model.id);
    }
    if (!why.isEmpty()) {
        LOG(ERROR) << why;
        return false;
    }
    // Written with gridMutex released, so a slow database does not hold up the report handlers,
    // which need the same lock. The price is that the list has to be searched again afterwards.
    if (!LocalDBManager::instance()->updateLocalGridCond(toRow(model))) {
        // Why is in the database's line; the dialog says it was not stored.
        LOG(ERROR) << "网格单更新数据库失败";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(gridMutex);
        // Started meanwhile on the GUI thread: the row is stored, the run
        // flag stays the grid's.
        const int index = indexOfGrid(model.id);
        if (index < 0)
            return true;
        const bool running = gridCondList.at(index).isStart;
        gridCondList[index] = model;
        gridCondList[index].isStart = running;
    }
    onOwnThread([this, model] { emit signalUpdateTableWidget(model); });
    return true;
}

bool LocalGridCondManager::deleteGridCondInfo(qint64 id, QString *refusal)
{
    if (m_gridsRead.refuses(deletedText(id), refusal))
        return false;
    LocalGridCond row;
    {
        std::lock_guard<std::mutex> lock(gridMutex);
        const int index = indexOfGrid(id);
        if (index < 0) {
            // Logged; the list says the deletion failed.
            LOG(ERROR) << QStringLiteral("未能找到id为%1的对应的服务器数据，无法删除").arg(id);
            return false;
        }
        row = toRow(gridCondList.at(index));
    }
    if (!LocalDBManager::instance()->deleteLocalGridCond(row)) {
        // Why is in the database's line; the dialog says it was not stored.
        LOG(ERROR) << "网格单删除数据库失败";
        return false;
    }
    std::lock_guard<std::mutex> lock(gridMutex);
    // Positions may have shifted during the deletion, so the earlier index must not be reused.
    const int index = indexOfGrid(id);
    if (index >= 0)
        gridCondList.removeAt(index);
    // stop() reaches these keys only through a grid in the list, so nothing would take them out
    // once the grid is gone. Keys already in m_cancelOnReport stay and are still cancelled on
    // their report.
    m_unreported.remove(id);
    return true;
}

// wholeOrder picks the kind of grid: true for those that wait for the order to be fully traded,
// false for those that answer each fill. The first match in list order wins, so of two running
// grids of the same kind, account and contract only the earlier one answers. The grid is handed
// out as a copy, to be used without the lock, and is left untouched when none is found.
bool LocalGridCondManager::findRunningGrid(const QString &tradeId, const QString &instrumentId, bool wholeOrder,
                                           GridCondModel *grid) const
{
    std::lock_guard<std::mutex> lock(gridMutex);
    for (const GridCondModel &candidate : gridCondList) {
        if (candidate.isStart && candidate.isAllTraded == wholeOrder && candidate.accountId == tradeId
            && candidate.instrumentid == instrumentId) {
            *grid = candidate;
            return true;
        }
    }
    return false;
}

void LocalGridCondManager::traderStatusChanged(TraderData *data, TraderStatus status)
{
    if (data)
        m_ledger.noteStatus(data->tradeId, status);
}

void LocalGridCondManager::settlementInfoConfirmChanged(TraderData *data, const LOCSettlementInfoConfirm &,
                                                        bool unconfirmed)
{
    if (!data || unconfirmed)
        return;
    // take() empties the account's lists as it hands them over, so a second confirmation does not
    // answer the same orders and fills again.
    answerFilledOrders(*data, m_pendingOrders.take(data->tradeId));
    answerFills(*data, m_pendingFills.take(data->tradeId));
}

void LocalGridCondManager::tradingDayChanged(TraderData *data, const QString &)
{
    if (!data)
        return;
    // The orders of the day before are of no later report; the new day's
    // may repeat their keys.
    handledOrderKeys.forget(accountKey(data->tradeId, QString()));
    m_ledger.newDay(data->tradeId);
}

void LocalGridCondManager::orderChanged(TraderData *data, const QList<LOCOrderModel> &orders,
                                        TraderDataManagerTypes::OrderChangeType type)
{
    if (!data)
        return;
    // Comes before the split by type, because a login's list is also a report: it can be the first
    // to show an order that waits to be cancelled.
    noteReported(data->tradeId, orders);
    if (type == TraderDataManagerTypes::OrderChangeType_Init) {
        // Orders from a login's list are not answered yet. Those the ledger picks as newly filled
        // wait until the settlement is confirmed.
        m_pendingOrders[data->tradeId].append(m_ledger.newlyFilledOrders(data->tradeId, orders));
        return;
    }
    m_ledger.noteOrders(data->tradeId, orders);
    answerFilledOrders(*data, orders);
}

// Strikes the listed orders from the unreported sets and cancels those whose grid was stopped
// together with its orders.
void LocalGridCondManager::noteReported(const QString &tradeId, const QList<LOCOrderModel> &orders)
{
    QStringList toCancel;
    {
        std::lock_guard<std::mutex> lock(gridMutex);
        if (m_unreported.isEmpty() && m_cancelOnReport.isEmpty())
            return;
        for (const LOCOrderModel &order : orders) {
            const QString key = accountKey(tradeId, order.orderKey);
            for (QSet<QString> &sent : m_unreported)
                sent.remove(key);
            // The key is removed at the first report whatever the order's state, so at most one
            // cancel is sent for it. An order that is no longer working by then needs none.
            if (m_cancelOnReport.remove(key) && isWorking(order.status))
                toCancel.append(order.orderKey);
        }
    }
    // Cancels go out after the lock is released, so a cancel service that reports back at once
    // does not block on gridMutex.
    for (const QString &orderKey : toCancel) {
        const QString text = QStringLiteral("网格单已因一键清仓停止，撤销其刚回报的报单：账号%1 %2").arg(tradeId, orderKey);
        LOG(INFO) << text;
        LogManager::instance()->addLog(LogLevelInfo, text);
        m_services.cancel(tradeId, orderKey);
    }
}

void LocalGridCondManager::tradeChanged(TraderData *data, const QList<LOCTradeModel> &trades,
                                        TraderDataManagerTypes::TradeChangeType type)
{
    // A login's list holds nothing to answer: the fills of it made while no
    // unit watched come one by one after it.
    if (!data || type != TraderDataManagerTypes::TradeChangeType_Add)
        return;
    // Fills that arrive before the settlement is confirmed are kept per account, in order of
    // arrival, until settlementInfoConfirmChanged hands them on.
    if (data->settlementUnconfirmed)
        m_pendingFills[data->tradeId].append(trades);
    else
        answerFills(*data, trades);
}

// Gives one answer for the whole order. A buy of 10 lots filled as 3 and 7 leads to a single
// counter-order of 10, based on the average price, where answerFills would send one of 3 and one
// of 7, each based on its own fill price.
void LocalGridCondManager::answerFilledOrders(const TraderData &data, const QList<LOCOrderModel> &orders)
{
    for (const LOCOrderModel &order : orders) {
        // Every order is followed, so that a replayed fill of one filled
        // before a grid started is known for what it is.
        const OrderReturnNews news = handledOrderKeys.note(accountKey(data.tradeId, order.orderKey), order);
        if (!news.final || order.status != LOCTradeOrderStatusType_AllTraded)
            continue;
        GridCondModel grid;
        if (findRunningGrid(data.tradeId, order.instrumentId, true, &grid))
            doOrder(grid, order, order.tradedAveragePrice, order.volume);
    }
}

void LocalGridCondManager::answerFills(const TraderData &data, const QList<LOCTradeModel> &fills)
{
    for (const LOCTradeModel &trade : fills) {
        GridCondModel grid;
        if (!findRunningGrid(data.tradeId, trade.instrumentId, false, &grid))
            continue;
        // The listener's record is read on the GUI thread, where it is written.
        const int index = data.indexOfOrder(trade.orderKey);
        if (index < 0 || trade.orderKey.isEmpty()) {
            LOG(INFO) << QStringLiteral("网格单:交易账户ID为:%1 的成交%2找不到对应的报单，无法执行报单")
                             .arg(grid.accountName, trade.tradeIdOfFill);
            continue;
        }
        // The fill supplies price and volume, but direction, offset and limit price are read from
        // its order, so a fill without a known order cannot be answered.
        doOrder(grid, data.orders.at(index), trade.price, trade.volume);
    }
}

void LocalGridCondManager::doOrder(const GridCondModel &grid, const LOCOrderModel &order, double basePrice,
                                   int volume)
{
    // With cycleNum 2, an order with no stored count gives position 1 and is answered. The fill of
    // that answer gives 2 and is answered too; the fill of the second gives 3, and the chain ends.
    // Several fills of one order share a position, since the stored count is only read here. With
    // cycleNum 0 the chain has no limit, the position stays 0 and no count is stored.
    int chainPosition = 0;
    if (grid.cycleNum != 0) {
        std::lock_guard<std::mutex> lock(gridMutex);
        chainPosition = cycleCounts.value(accountKey(grid.accountId, order.orderKey), 0) + 1;
        if (grid.cycleNum < chainPosition)
            return;
    }
    // The counter-order goes the other way; it closes what an opening fill
    // opened (today's lots where the exchange tells them apart) and opens
    // after any other fill.
    const EngineOrderCheck::Lookups lookups = m_services.referenceLookups();
    const bool boughtFill = order.direction == LOCTradeDirectionType_Buy;
    EngineOrderCheck::Order counter;
    counter.accountKey = grid.accountId;
    counter.accountName = grid.accountName;
    counter.instrumentId = grid.instrumentid;
    counter.direction = boughtFill ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
    counter.volume = volume;
    // Only an opening order sets the offset here; otherwise the default of EngineOrderCheck::Order
    // stands. A contract the lookup does not find is treated as having no close-today rule.
    if (order.offset == LOCTradeOffsetType_Open) {
        const std::optional<InstrumentModel> instrument = lookups.instrument(grid.instrumentid);
        const bool closeTodayRule = instrument && CloseTodayRule::appliesTo(instrument->exchange);
        counter.offset = closeTodayRule ? LOCTradeOffsetType_CloseToday : LOCTradeOffsetType_Close;
    }
    // Type 1 measures from the limit price of the filled order; other types measure from the price
    // passed in, which is the average for a whole order and the fill's own price otherwise.
    const double base = grid.triggerPriceType == 1 ? order.limitPrice : basePrice;
    const EngineOrderCheck::Verdict verdict =
        EngineOrderCheck::check(traderData(), lookups, counter, [&](const InstrumentModel &instrument) {
            // The parameters count ticks, not money. With a tick of 5 and both parameters 4, a buy
            // at 3500 is answered by a sell at 3500 + 4 * 5 = 3520, and a sell at 3500 by a buy at
            // 3480.
            const double ticks = boughtFill ? grid.buyParam : -grid.sellParam;
            return std::optional<double>(base + ticks * instrument.priceTick);
        });
    if (!verdict.allowed()) {
        LOG(INFO) << EngineOrderCheck::refusalText(verdict, counter, grid.accountName, QStringLiteral("网格单:"));
        return;
    }
    const LOCTradeDirectionType direction = counter.direction;
    const LOCTradeOffsetType offset = counter.offset;
    const double price = verdict.price;

    // Read once, so that hour, minute, second and weekday belong to the same moment even when the
    // clock ticks over in between.
    const QDateTime now = m_services.clock();
    const int customNo = [&] {
        std::lock_guard<std::mutex> lock(gridMutex);
        // Orders sent within the same second differ only in this running number, so it is advanced
        // and used under one lock.
        ++orderSequence;
        return CustomNoUtil::getCustomNo(CustomNoNormal, now.time().hour(), now.time().minute(), now.time().second(),
                                         static_cast<signed char>(now.date().dayOfWeek()),
                                         static_cast<signed char>(orderSequence), false);
    }();
    const QString text = QStringLiteral("网格单报单：%1 ; %2 %3 %4 %5 %6 手 触发次数：%7 账号：%8")
                             .arg(customNo)
                             .arg(grid.instrumentid)
                             .arg(PriceText::of(grid.instrumentid, price))
                             .arg(direction == LOCTradeDirectionType_Buy ? QStringLiteral("买") : QStringLiteral("卖"))
                             .arg(offset == LOCTradeOffsetType_Open ? QStringLiteral("开仓") : QStringLiteral("平仓"))
                             .arg(volume)
                             .arg(chainPosition)
                             .arg(grid.accountName);
    LOG(INFO) << text;
    LogManager::instance()->addLog(LogLevelInfo, text);
    // Called without gridMutex, which is taken again below to record the key. The callback
    // captures nothing of the manager, so it may run after the manager is gone; it reports only a
    // command with a non-zero result.
    const QString orderKey = m_services.insert(
        grid.accountId, grid.instrumentid, direction, offset, price, volume, customNo, [](LOCTradeCommandBase *command) {
            if (command && command->result != 0) {
                const QString failure = QStringLiteral("网格单报单时，下单时返回了服务器端错误，%1")
                                            .arg(tradeCommandResultText(command->result));
                LOG(ERROR) << failure;
                LogManager::instance()->addLog(LogLevelError, failure);
            }
        });
    // Without a key no report could be matched to the order, so neither the unreported set nor the
    // chain takes it up.
    if (orderKey.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(gridMutex);
    // Until a report lists it; a grid stopped meanwhile may not be running.
    const int index = indexOfGrid(grid.id);
    if (index >= 0 && gridCondList.at(index).isStart)
        m_unreported[grid.id].insert(accountKey(grid.accountId, orderKey));
    // The chain goes on from this order alone: another terminal's or
    // session's order may carry the same reference.
    if (chainPosition > 0)
        cycleCounts.insert(accountKey(grid.accountId, orderKey), chainPosition);
}
