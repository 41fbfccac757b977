/*
 * Gives the rest of the client one entry point to the accounts' records. Engine signals, connected
 * in init(), arrive at the slots and go on to the intake, which changes the records and tells the
 * listeners; signals of the intake and the guards come back out through the manager's own. The
 * registry methods work on the same records, keyed by the account id written as decimal text.
 * Those that change an account do so under the records' lock and call listeners or emit signals
 * only after releasing it.
 */
#include "manager/trade/TraderDataManager.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "util/CodeText.h"
#include "util/SingletonHolder.h"

#include <easylogging++.h>

// The manager's life, the intake's wiring, the registry of accounts and the
// published operations of its parts.

TraderDataManager *TraderDataManager::instance()
{
    return SingletonHolder<TraderDataManager>::get(ExitOrder::TraderDataManagerPlace);
}

// The engine may be null; the shared instance is then asked for at each use, not here, so building
// the manager does not by itself create the engine. The outgoing signals are wired at once, the
// engine's only by init().
TraderDataManager::TraderDataManager(LOCTradeProcessManager *engine, RiskSettingManager *risk)
    : m_engine(engine), m_guards(m_records, risk)
{
    forwardSignals();
    // The default answer to what state an account's unit is in, used by deleteAccount. It returns
    // noUnit when the engine has no unit for the id. The shared pointer keeps the unit alive while
    // its state is read.
    m_unitStateLookup = [this](const QString &tradeId) {
        LOCTradeProcessManager *engineManager = m_engine ? m_engine : LOCTradeProcessManager::instance();
        const std::shared_ptr<LOCTradeProcessUnit> unit = engineManager->findUnit(tradeId);
        return unit ? unit->lifecycle().unitState() : noUnit;
    };
}

TraderDataManager::~TraderDataManager() = default;

void TraderDataManager::forwardSignals()
{
    // Direct: the guards run on the engines' threads, and the manager's
    // signals are emitted on the caller's thread, as they always were.
    const Qt::ConnectionType direct = Qt::DirectConnection;
    // Signal to signal: the manager's signal is emitted on whichever thread the guard emitted on.
    // A receiver with Qt's automatic connection that lives on another thread then gets it through
    // its event queue.
    connect(&m_guards, &TraderDataRiskGuards::accountOrderCountAlarm, this, &TraderDataManager::accountOrderCountAlarm,
            direct);
    connect(&m_guards, &TraderDataRiskGuards::accountTradeCountAlarm, this, &TraderDataManager::accountTradeCountAlarm,
            direct);
    connect(&m_guards, &TraderDataRiskGuards::accountCancelCountAlarm, this,
            &TraderDataManager::accountCancelCountAlarm, direct);
    connect(&m_guards, &TraderDataRiskGuards::accountOrderJudgement, this, &TraderDataManager::accountOrderJudgement,
            direct);
    connect(&m_guards, &TraderDataRiskGuards::accountOrderDuplication, this,
            &TraderDataManager::accountOrderDuplication, direct);
    connect(&m_guards, &TraderDataRiskGuards::accountOrderCancelDuplication, this,
            &TraderDataManager::accountOrderCancelDuplication, direct);
    connect(&m_intake, &TraderDataIntake::tradeNumChanged, this, &TraderDataManager::tradeNumChanged, direct);
    connect(&m_intake, &TraderDataIntake::openSoundRequested, this, &TraderDataManager::openSoundRequested, direct);
    connect(&m_intake, &TraderDataIntake::closeSoundRequested, this, &TraderDataManager::closeSoundRequested, direct);
    connect(&m_intake, &TraderDataIntake::tradingDayNotice, this, &TraderDataManager::tradingDayNotice, direct);
}

// Connects the engine's signals to the slots; until it runs, the records hear nothing from the
// engine. Further calls do nothing, which matters because Qt delivers once per connection:
// connected twice, one fill would run through the intake twice.
void TraderDataManager::init()
{
    if (m_initialised)
        return;
    m_initialised = true;
    LOCTradeProcessManager *engine = m_engine ? m_engine : LOCTradeProcessManager::instance();
    // Queued even from the GUI thread, where the manager's stop steps tell a
    // unit's state: what the unit's thread told before (its orders, fills)
    // waits in the queue, and a record emptied ahead of it would take it in
    // again, of a login that is gone.
    connect(engine, &LOCTradeProcessManager::signalLOCTraderStatusChanged, this,
            &TraderDataManager::slotLOCTraderStatusChanged, Qt::QueuedConnection);
    // With the default connection type, a signal emitted on the manager's thread runs the slot at
    // once and one from another thread is queued. Queued calls posted by one thread arrive in the
    // order they were emitted, which keeps a unit's lists and events in sequence. Queuing also
    // copies the arguments, so their types must be known to Qt's meta-type system.
    connect(engine, &LOCTradeProcessManager::signalLOCTraderAccountChanged, this,
            &TraderDataManager::slotLOCTraderAccountChanged);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderPositionInit, this,
            &TraderDataManager::slotLOCTraderPositionInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderInit, this,
            &TraderDataManager::slotLOCTraderOrderInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderTradeInit, this,
            &TraderDataManager::slotLOCTraderTradeInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderExchangeRateInit, this,
            &TraderDataManager::slotLOCTraderExchangeRateInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderSettlementInit, this,
            &TraderDataManager::slotLOCTraderSettlementInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderSettlementInfoConfirmInit, this,
            &TraderDataManager::slotLOCTraderSettlementInfoConfirmInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderInvestorsInit, this,
            &TraderDataManager::slotLOCTraderInvestorsInit);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderUpdate, this,
            &TraderDataManager::slotLOCTraderOrderUpdate);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderError, this,
            &TraderDataManager::slotLOCTraderOrderError);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderAction, this,
            &TraderDataManager::slotLOCTraderOrderAction);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderTrade, this, &TraderDataManager::slotLOCTraderTrade);
    // Queued even from the GUI thread: a position change the engine emits
    // while a listener runs must not re-enter the intake.
    connect(engine, &LOCTradeProcessManager::signalLOCTraderPositionChanged, this,
            &TraderDataManager::slotLOCTraderPositionChanged, Qt::QueuedConnection);
    connect(engine, &LOCTradeProcessManager::signalLOCSettlementInfoQuery, this,
            &TraderDataManager::slotLOCSettlementInfoQuery);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderTradingDayChanged, this,
            &TraderDataManager::slotLOCTraderTradingDayChanged);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderFiguresNotCurrent, this,
            &TraderDataManager::slotLOCTraderFiguresNotCurrent);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderNewDayStatementToConfirm, this,
            &TraderDataManager::slotLOCTraderNewDayStatementToConfirm);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderLoginRefused, this,
            &TraderDataManager::slotLOCTraderLoginRefused);
}

bool TraderDataManager::isInitialised() const
{
    return m_initialised;
}

// Replaces the lookup set in the constructor. With an empty function deleteAccount takes every
// account as having no unit and leaves the decision to the engine.
void TraderDataManager::setUnitStateLookup(UnitStateLookup lookup)
{
    m_unitStateLookup = std::move(lookup);
}

void TraderDataManager::setClock(Clock clock)
{
    m_guards.setClock(std::move(clock));
}

// ---- listeners -------------------------------------------------------------

bool TraderDataManager::addSingleAccountListener(ITraderDataSingleAccountListener *listener)
{
    // The new listener is called with the current records before this returns, so it must be ready
    // to receive calls when it registers.
    return m_listeners.add(listener);
}

bool TraderDataManager::removeSingleAccountListener(ITraderDataSingleAccountListener *listener)
{
    return m_listeners.remove(listener);
}

// ---- registry --------------------------------------------------------------

TraderDataManager::TraderData *TraderDataManager::addAccount(const AccountModel &account)
{
    // The records' key is the id as text: account 42 is found under "42". The engine and the
    // intake slots use the same text.
    const QString tradeId = QString::number(account.id);
    TraderData *added = nullptr;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        // An id that is already there is refused with null and the stored account is left
        // untouched; changes to it go through editAccount.
        if (m_records.find(lock, tradeId)) {
            LOG(ERROR) << QStringLiteral("在添加账户时发现账户已经存在，ID为[%1]").arg(tradeId);
            return nullptr;
        }
        auto data = std::make_unique<TraderData>();
        // Cleared first and given its identity after, so that nothing clear() resets can wipe the
        // id or the account.
        data->clear();
        data->tradeId = tradeId;
        data->account = account;
        // The records own the object from here on; the pointer returned to the caller is only a
        // view of it.
        added = m_records.add(lock, std::move(data));
    }
    // Emitted after the lock is released, since receivers may call back into the manager, whose
    // methods take that lock.
    emit tradeRatioChanged();
    return added;
}

// Removes an account in steps that can each refuse: it must be in the records, its unit must be
// absent or at rest, and the engine must agree to let it go. Only then is the record taken out, so
// a refusal by the unit's state or the engine leaves the record whole. The listeners are not
// called; tradeRatioChanged is the only word of it.
bool TraderDataManager::deleteAccount(const AccountModel &account)
{
    const QString tradeId = QString::number(account.id);
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        if (!m_records.find(lock, tradeId)) {
            LOG(ERROR) << QStringLiteral("未能找到id为[%1]的对应的账户数据，无法删除").arg(tradeId);
            return false;
        }
    }
    // Asked outside the lock: the engine takes its own.
    const int unitState = m_unitStateLookup ? m_unitStateLookup(tradeId) : noUnit;
    // No unit at all passes as well as one at rest. Any other state means the unit is still at
    // work and could go on sending events for this account.
    if (unitState != noUnit && !LOCTradeProcessUnit::atRest(unitState))
        return false;
    // A deleted account is logged in again by nothing but a new start: its
    // unit leaves the engine, and so does any pause or restart that would
    // bring it back.
    LOCTradeProcessManager *engine = m_engine ? m_engine : LOCTradeProcessManager::instance();
    // The engine goes first. With the record removed before the unit, events still coming in would
    // find no account.
    if (!engine->removeAccount(tradeId))
        return false;
    // Declared outside the locked block so that the record is destroyed on return, after the lock
    // is released and the signal sent. Receivers can no longer look it up, and pointers to it
    // handed out earlier are invalid once this method returns.
    std::unique_ptr<TraderData> removed;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        // Taken by key again, because the lock was open while the unit and the engine were asked
        // and the first lookup may no longer hold.
        removed = m_records.take(lock, tradeId);
        if (!removed)
            return false;
    }
    // Views that keep the selected accounts' keys (the order entry) drop the
    // key now, not on the next quote, which would ask for it again.
    emit tradeRatioChanged();
    return true;
}

// Returns the live record, or null for an unknown id. The lock covers only the lookup, not what
// the caller later reads or writes through the pointer, and the pointer must not be kept beyond
// the account's deletion.
TraderDataManager::TraderData *TraderDataManager::getAccount(QString tradeId)
{
    const TraderDataRecords::Lock lock = m_records.lock();
    TraderData *data = m_records.find(lock, tradeId);
    if (!data)
        LOG(ERROR) << QStringLiteral("未能获取账户的数据，ID为[%1]").arg(tradeId);
    return data;
}

TraderDataManager::TraderData *TraderDataManager::getAccount(qint64 accountId)
{
    return getAccount(QString::number(accountId));
}

// Takes over the editable fields of an account and announces only a changed ratio or selection.
// The other details are stored silently. Returns false only when the account is unknown; an edit
// that changes nothing still returns true.
bool TraderDataManager::editAccount(const AccountModel &account)
{
    const QString tradeId = QString::number(account.id);
    TraderData *data = nullptr;
    bool selectedChanged = false;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        data = m_records.find(lock, tradeId);
        if (!data) {
            LOG(ERROR) << QStringLiteral("未能找到id为[%1]的对应的账户数据，无法修改").arg(tradeId);
            return false;
        }
        AccountModel &stored = data->account;
        // Copied field by field instead of assigning the whole model, so that what is not listed,
        // such as the current flag, keeps its stored value.
        stored.accountName = account.accountName;
        stored.password = account.password;
        stored.brokerId = account.brokerId;
        stored.appId = account.appId;
        stored.productInfo = account.productInfo;
        stored.authCode = account.authCode;
        stored.memo = account.memo;
        // The details above are stored by now, so leaving here loses nothing; it only spares the
        // signals when neither ratio nor selection differs.
        if (stored.ratio == account.ratio && stored.selected == account.selected)
            return true;
        // Must be worked out before the assignments below make both sides equal. With a stored
        // ratio of 1 and an edit to 2 on an unselected account, this stays false: both signals go
        // out but accountSelectedChanged is not called.
        selectedChanged = stored.selected != account.selected;
        stored.ratio = account.ratio;
        stored.selected = account.selected;
    }
    if (selectedChanged) {
        const bool selected = account.selected;
        m_listeners.notify([&](ITraderDataSingleAccountListener *l) { l->accountSelectedChanged(data, selected); });
    }
    emit tradeRatioChanged();
    emit tradeNumChanged();
    return true;
}

// Stores the flag as 1 or 0 without telling anyone; a view that shows it has to read the record
// again.
bool TraderDataManager::setAccountOuter(const QString &tradeId, bool outer)
{
    const TraderDataRecords::Lock lock = m_records.lock();
    TraderData *data = m_records.find(lock, tradeId);
    if (!data)
        return false;
    data->outer = outer ? 1 : 0;
    return true;
}

// Tells the listeners which account is current; it does not write the record's own current flag.
// With an id it announces that account with the given flag. With an empty id it looks for the
// account already marked current and announces it as true, whatever the second argument says. When
// none matches, nothing happens.
void TraderDataManager::setCurrentAccount(QString tradeId, bool current)
{
    TraderData *found = nullptr;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        for (const std::unique_ptr<TraderData> &data : m_records.all(lock)) {
            // The first match ends the search. For an empty id and current = false, an account
            // marked current is still found here and announced with true.
            if (tradeId.isEmpty() ? data->account.current : data->tradeId == tradeId) {
                found = data.get();
                break;
            }
        }
    }
    if (!found)
        return;
    const bool flag = tradeId.isEmpty() ? true : current;
    m_listeners.notify([&](ITraderDataSingleAccountListener *l) { l->currentAccountChanged(found, flag); });
}

// Returns copies made under the lock, so the caller can read them at leisure on its own; they do
// not follow later changes to the records.
QList<TraderDataManager::TraderData> TraderDataManager::getAllTraderData() const
{
    const TraderDataRecords::Lock lock = m_records.lock();
    QList<TraderData> all;
    for (const std::unique_ptr<TraderData> &data : m_records.all(lock))
        all.append(TraderDataRecords::detachedCopy(*data));
    return all;
}

// Unlike getAllTraderData, this hands out the live records. The list itself is a snapshot: an
// account deselected afterwards is still in it, and one deleted afterwards leaves an invalid
// pointer behind.
QList<TraderDataManager::TraderData *> TraderDataManager::getSelectedTraderData() const
{
    const TraderDataRecords::Lock lock = m_records.lock();
    QList<TraderData *> selected;
    for (const std::unique_ptr<TraderData> &data : m_records.all(lock)) {
        if (data->account.selected)
            selected.append(data.get());
    }
    return selected;
}

std::optional<TraderDataManager::TraderData> TraderDataManager::findTraderDataByID(const QString &tradeId) const
{
    const TraderDataRecords::Lock lock = m_records.lock();
    // Copied while the lock is held, so the result stays usable after the account changes or is
    // deleted. An unknown id gives an empty optional.
    if (const TraderData *data = m_records.findOrLog(lock, tradeId))
        return TraderDataRecords::detachedCopy(*data);
    return std::nullopt;
}

bool TraderDataManager::hasTraderData(const QString &tradeId) const
{
    const TraderDataRecords::Lock lock = m_records.lock();
    return m_records.find(lock, tradeId) != nullptr;
}

// Chooses the text to show for an account: an empty string for an unknown id, the stored login
// refusal while there is one and the status is not normal, and otherwise the text for the status.
QString TraderDataManager::statusText(const QString &tradeId) const
{
    const TraderDataRecords::Lock lock = m_records.lock();
    const TraderData *data = m_records.find(lock, tradeId);
    if (!data)
        return QString();
    const std::optional<QString> refused = m_records.loginRefusal(lock, tradeId);
    // A status of TraderStatus_Normal outranks a stored refusal, so an old refusal does not show
    // for an account that is logged in.
    if (refused && data->status != TraderStatus_Normal)
        return *refused;
    return connectionStateText(data->status);
}

// ---- risk guards and position queries ---------------------------------------

TraderDataManager::OrderTestProcessingResult TraderDataManager::orderTest(const QString &tradeId)
{
    // Signals the guards raise during such a check are passed on by forwardSignals on the calling
    // thread, so they can reach direct receivers before the check returns.
    return m_guards.orderTest(tradeId);
}

bool TraderDataManager::checkOrderDuplication(const QString &tradeId, const QString &instrumentId,
                                              LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                                              double price, int volume, qint64 *repeatedSince)
{
    return m_guards.checkOrderDuplication(tradeId, instrumentId, direction, offset, price, volume, repeatedSince);
}

bool TraderDataManager::checkOrderCancelDuplication(const QString &tradeId, const QString &orderKey)
{
    return m_guards.checkOrderCancelDuplication(tradeId, orderKey);
}

QPair<TraderDataManager::AccountPositionDataDetail, bool>
TraderDataManager::getAccountPositionInfo(qint64 accountId, const QString &instrumentId)
{
    return m_positions.getAccountPositionInfo(accountId, instrumentId);
}

QList<InstrumentModel> TraderDataManager::getTradingInstrumentList() const
{
    return m_positions.getTradingInstrumentList();
}

// ---- intake slots (GUI thread) ---------------------------------------------

void TraderDataManager::slotLOCTraderStatusChanged(QString tradeId, TraderStatus status)
{
    // The slots only pass their arguments on. Locking, storing and telling the listeners are the
    // intake's work, and adding any of it here would split one step across two places.
    m_intake.statusChanged(tradeId, status);
}

void TraderDataManager::slotLOCTraderAccountChanged(QString tradeId, LOCTradingAccountModel account, bool init)
{
    m_intake.accountChanged(tradeId, account, init);
}

void TraderDataManager::slotLOCTraderPositionInit(QString tradeId, QList<LOCInvestorPositionModel> positions)
{
    // The intake takes this list by value, so moving the slot's copy on avoids a further one.
    m_intake.positionInit(tradeId, std::move(positions));
}

void TraderDataManager::slotLOCTraderExchangeRateInit(QString tradeId, QList<LOCInstrumentExchangeRate> rates)
{
    m_intake.exchangeRateInit(tradeId, rates);
}

void TraderDataManager::slotLOCTraderOrderInit(QString tradeId, QList<LOCOrderModel> orders)
{
    m_intake.orderInit(tradeId, std::move(orders));
}

void TraderDataManager::slotLOCTraderTradeInit(QString tradeId, QList<LOCTradeModel> trades)
{
    m_intake.tradeInit(tradeId, std::move(trades));
}

void TraderDataManager::slotLOCTraderSettlementInit(QString tradeId, QString content)
{
    m_intake.settlementInit(tradeId, content);
}

void TraderDataManager::slotLOCTraderSettlementInfoConfirmInit(QString tradeId, LOCSettlementInfoConfirm confirm,
                                                               bool unconfirmed)
{
    m_intake.settlementInfoConfirmInit(tradeId, confirm, unconfirmed);
}

void TraderDataManager::slotLOCTraderInvestorsInit(QString tradeId, QList<LOCInvestor> investors)
{
    m_intake.investorsInit(tradeId, investors);
}

void TraderDataManager::slotLOCTraderOrderUpdate(QString tradeId, LOCOrderModel order, OrderModelChangeType changeType)
{
    // Moved because the intake changes its order: an added order is stamped in place before it is
    // stored.
    m_intake.orderUpdate(tradeId, std::move(order), changeType);
}

void TraderDataManager::slotLOCTraderOrderError(QString tradeId, LOCRtnErrOrderType errType, int errorId,
                                                QString errorMsg, LOCOrderModel order)
{
    m_intake.orderError(tradeId, errType, errorId, errorMsg, order);
}

void TraderDataManager::slotLOCTraderOrderAction(QString tradeId, LOCOrderModel order)
{
    m_intake.orderAction(tradeId, order);
}

void TraderDataManager::slotLOCTraderTrade(QString tradeId, LOCTradeModel trade)
{
    m_intake.fill(tradeId, std::move(trade));
}

void TraderDataManager::slotLOCTraderPositionChanged(QString tradeId, QList<LOCInvestorPositionModel> positions,
                                                     PositionModelChangeType changeType)
{
    // Arrives through init()'s queued connection, so the engine's emit has returned by then and
    // the account's status may have changed since; the intake checks it for that reason.
    m_intake.positionChanged(tradeId, positions, changeType);
}

void TraderDataManager::slotLOCSettlementInfoQuery(const QString &tradeId, const LOCSettlementInfo &info)
{
    m_intake.settlementInfoQuery(tradeId, info);
}

void TraderDataManager::slotLOCTraderTradingDayChanged(QString tradeId, QString tradingDay, LOCNewDayBook book)
{
    // The book holds a whole day's positions, orders and fills, which the intake stamps row by
    // row; moving it gives the intake the slot's own copy to change.
    m_intake.tradingDayChanged(tradeId, tradingDay, std::move(book));
}

void TraderDataManager::slotLOCTraderFiguresNotCurrent(QString tradeId, bool funds, QDateTime since)
{
    m_intake.figuresNotCurrent(tradeId, funds, since);
}

void TraderDataManager::slotLOCTraderNewDayStatementToConfirm(QString tradeId, QString tradingDay)
{
    // Separate from the change of trading day: this one leaves the record as it is and only tells
    // the listeners that a statement waits.
    m_intake.newDayStatementToConfirm(tradeId, tradingDay);
}

void TraderDataManager::slotLOCTraderLoginRefused(QString tradeId, QString refusal)
{
    m_intake.loginRefused(tradeId, refusal);
}
