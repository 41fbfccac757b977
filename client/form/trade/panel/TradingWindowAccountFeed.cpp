/*
 * Turns one account's trading notifications into updates of the trading window's panels. Order,
 * fill and position rows are passed on only while the account is ticked; its own row in the
 * account panel does not depend on the tick. Ticking loads the three tables from the lists held in
 * the account, and later notifications change them piece by piece. Unticking, leaving the normal
 * state or a new trading day clears the rows by trade id. The automatic statement confirmation
 * also sends a command to the trade engine, whose answer may come after the window is gone.
 */
#include "form/trade/panel/TradingWindowAccountFeed.h"

#include "form/trade/NormalInputWidget.h"
#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/AccountPanelActions.h"
#include "form/trade/panel/CombinationPositionPanelWidget.h"
#include "form/trade/panel/InputOrderPanelWidget.h"
#include "form/trade/panel/PositionPanelWidget.h"
#include "form/trade/panel/TradePanelWidget.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "manager/trade/TraderDataManager.h"
#include "util/CodeText.h"
#include "util/LogManagerData.h"

#include <QPointer>
#include <QTimer>

#include <easylogging++.h>

// The panel pointers are copied, but the services are kept by reference, so they must outlive this
// object. The methods use panels and totalsChanged without a null check: each must be set before
// the first notification arrives.
TradingWindowAccountFeed::TradingWindowAccountFeed(const Panels &panels, const TradePanelServices &services,
                                                   QWidget *window, std::function<void()> totalsChanged)
    : m_panels(panels)
    , m_services(services)
    , m_window(window)
    , m_totalsChanged(std::move(totalsChanged))
{
}

// Covers the three tables keyed by trade id. The combination table has no such removal, so
// accountSelectedChanged rebuilds it after calling this.
void TradingWindowAccountFeed::removeAccountRows(TraderData *account)
{
    m_panels.orders->removeAccountRows(account->tradeId);
    m_panels.trades->removeAccountRows(account->tradeId);
    m_panels.positions->removeAccountRows(account->tradeId);
}

// The list comes in by value, so the loop writes currency and rate into a copy and the account's
// own positions stay as they were. The rate is looked up per instrument, as positions of one
// account can be in different currencies.
QList<LOCInvestorPositionModel> TradingWindowAccountFeed::withExchangeRates(TraderData *account,
                                                                            QList<LOCInvestorPositionModel> positions) const
{
    for (LOCInvestorPositionModel &position : positions) {
        const QPair<QString, double> rate = account->getExchangeRate(position.instrumentId);
        position.currencyId = rate.first;
        position.exchangeRate = rate.second;
    }
    return positions;
}

QString TradingWindowAccountFeed::orderLine(const QString &prefix, const LOCOrderModel &order)
{
    // The first call fills %1 to %4 together; each later one fills the lowest marker left, so the
    // calls must keep the order %5 to %9. Direction and offset are logged as numbers.
    return tr("%1，ID: %2, 状态: %3, 合约:%4, 方向:%5, 开平:%6, 价格:%7, 数量:%8, 未成交数量:%9")
        .arg(prefix, order.orderKey, orderStatusText(order.status), order.instrumentId)
        .arg(int(order.direction))
        .arg(int(order.offset))
        .arg(order.limitPrice, 0, 'g')
        .arg(order.volume)
        .arg(order.volumeRemaining);
}

// Any status but the normal one takes the account's rows out of the tables. Coming back to normal
// puts none back here: they return with the notifications that follow or with a new tick.
void TradingWindowAccountFeed::traderStatusChanged(TraderData *account, TraderStatus status)
{
    m_panels.accounts->refreshAccountRow(account);
    if (status != TraderStatus_Normal)
        removeAccountRows(account);
    m_totalsChanged();
}

void TradingWindowAccountFeed::tradingAccountChanged(TraderData *account, const LOCTradingAccountModel &, bool)
{
    m_panels.accounts->refreshAccountRow(account);
    m_totalsChanged();
}

void TradingWindowAccountFeed::positionChanged(TraderData *account, const QList<LOCInvestorPositionModel> &positions,
                                               TraderDataManagerTypes::PositionChangeType type)
{
    // An unticked account has no rows in the position table, so nothing below concerns it. When it
    // is ticked, accountSelectedChanged loads its whole position list.
    if (!account->account.selected)
        return;
    m_panels.entry->updateCloseVolumeLabels();
    // For these two types the positions are passed on without currency and exchange rate; for the
    // others the rates are filled in first.
    if (type == TraderDataManager::PositionChangeType_Delete || type == TraderDataManager::PositionChangeType_Refresh)
        m_panels.positions->updatePositions(positions, type);
    else
        m_panels.positions->updatePositions(withExchangeRates(account, positions), type);
    // A Refresh leaves the combination table alone; the other types, Delete included, rebuild it.
    if (type != TraderDataManager::PositionChangeType_Refresh)
        m_panels.combinations->refreshTable();
}

void TradingWindowAccountFeed::settlementInfoConfirmChanged(TraderData *account, const LOCSettlementInfoConfirm &,
                                                            bool unconfirmed)
{
    // Confirms without asking only while the statement is still open and the account's memo holds
    // the current month. The later notice that it is confirmed comes with unconfirmed false and so
    // sends no second request.
    if (unconfirmed && confirmsItselfThisMonth(account)) {
        LOG(DEBUG) << "自动确认结算单" << account->tradeId;
        // The answer arrives later, so the callback holds copies and a guarded window pointer, not
        // this object or the account, which may be gone by then. With the window gone, a failure
        // shows no box.
        const QPointer<QWidget> window(m_window);
        const QString name = account->account.accountName;
        const auto message = m_services.message;
        m_services.engine->settlementInfoConfirm(account->tradeId,
                                                 [window, name, message](LOCTradeCommandBase *command) {
                                                     // No command at all counts as a failure, the same as
                                                     // a result other than 0.
                                                     if (window && (!command || command->result != 0))
                                                         message(window, QMessageBox::Critical, tr("错误"),
                                                                 tr("%1确认核算单失败！").arg(name));
                                                 });
    }
    m_panels.accounts->refreshAccountRow(account);
}

// The memo holds a year and month as six digits and is compared with the services' clock. The
// exemption therefore lapses by itself when the month changes; an empty memo never matches.
bool TradingWindowAccountFeed::confirmsItselfThisMonth(const TraderData *account) const
{
    return account->account.memo == m_services.clock().toString("yyyyMM");
}

void TradingWindowAccountFeed::newDayStatementToConfirm(TraderData *account, const QString &tradingDay)
{
    // An exempt account is left to settlementInfoConfirmChanged, which confirms it without a
    // dialog.
    if (!account->settlementUnconfirmed || confirmsItselfThisMonth(account))
        return;
    m_services.addLog(LogLevelWarning, tr("账号%1进入新的交易日%2，核算单需要确认").arg(account->account.accountName, tradingDay));
    // Not inside the trader data's notification: the dialog runs an event
    // loop of its own. The account may be confirmed or gone by then.
    AccountDetailPanelWidget *panel = m_panels.accounts;
    TraderDataManager *traderData = m_services.traderData;
    // Only the id is carried into the timer, and the account is looked up again when it fires,
    // because the record could be deleted in between. The panel is the timer's context object, so
    // if the panel is destroyed first the call is dropped.
    const QString tradeId = account->tradeId;
    QTimer::singleShot(0, panel, [panel, traderData, tradeId] {
        TraderData *pending = traderData->getAccount(tradeId);
        // Asked again after the wait: a statement confirmed meanwhile, or an account no longer in
        // the normal state, opens no dialog.
        if (pending && pending->settlementUnconfirmed && pending->status == TraderStatus_Normal)
            panel->actions()->confirmSettlementOf(pending);
    });
}

void TradingWindowAccountFeed::orderChanged(TraderData *account, const QList<LOCOrderModel> &orders,
                                            TraderDataManagerTypes::OrderChangeType type)
{
    // Logged before the tick is tested, so the log also has the orders of accounts whose rows are
    // not shown.
    for (const LOCOrderModel &order : orders)
        LOG(DEBUG) << orderLine("InputOrderForm收到orderChanged", order);
    if (account->account.selected)
        m_panels.orders->updateOrders(orders, type);
    // Orders can be reported for an account that the panel does not list, so its row is refreshed
    // only if there is one.
    if (m_panels.accounts->accounts().contains(account))
        m_panels.accounts->refreshAccountRow(account);
}

void TradingWindowAccountFeed::orderError(TraderData *account, TradeOrderErrorSourceType source, int errorId,
                                          QString errorText, const LOCOrderModel &order)
{
    // The error text is filled in last, so a percent sign followed by a digit in it is not taken
    // for a marker.
    m_services.addLog(3, tr("账号%1 %2报单错误：%3").arg(account->account.accountName).arg(errorId).arg(errorText));
    // An insert the broker refused with an answer never had a row: every
    // order the trader sent has one.
    const bool refusedInsert = source == TradeOrderErrorSourceType_RspOrderInsert
                               || source == TradeOrderErrorSourceType_ErrRtnOrderInsert;
    // An order refused on insert is added as a new row, since an update would look for a row that
    // is not there. Errors from other sources update the row the order already has.
    if (account->account.selected)
        m_panels.orders->updateOrders({order}, refusedInsert ? TraderDataManager::OrderChangeType_Add
                                                             : TraderDataManager::OrderChangeType_Update);
    m_panels.accounts->refreshAccountRow(account);
}

void TradingWindowAccountFeed::orderAction(TraderData *account, const LOCOrderModel &order)
{
    LOG(DEBUG) << orderLine("InputOrderForm收到orderAction", order);
    if (account->account.selected)
        m_panels.orders->updateOrders({order}, TraderDataManager::OrderChangeType_Update);
    m_panels.accounts->refreshAccountRow(account);
}

// A refused cancel is only logged: no order row and no account row is touched here.
void TradingWindowAccountFeed::orderActionError(TraderData *account, TradeOrderErrorSourceType, int errorId,
                                                QString errorText, const LOCOrderModel &)
{
    m_services.addLog(3, tr("账号%1 %2撤单错误：%3").arg(account->account.accountName).arg(errorId).arg(errorText));
}

void TradingWindowAccountFeed::tradeChanged(TraderData *account, const QList<LOCTradeModel> &trades,
                                            TraderDataManagerTypes::TradeChangeType type)
{
    if (account->account.selected)
        m_panels.trades->updateTrades(trades, type);
    m_panels.accounts->refreshAccountRow(account);
}

// Loads or clears the account's rows according to the argument, not to the account's own tick,
// which lets tradingDayChanged clear a ticked account. The combination table and the totals are
// refreshed after the three tables, in both cases.
void TradingWindowAccountFeed::accountSelectedChanged(TraderData *account, bool selected)
{
    if (selected) {
        m_panels.orders->updateOrders(account->orders, TraderDataManager::OrderChangeType_Init);
        m_panels.trades->updateTrades(account->trades, TraderDataManager::TradeChangeType_Init);
        m_panels.positions->updatePositions(withExchangeRates(account, account->positions),
                                            TraderDataManager::PositionChangeType_Init);
    } else {
        removeAccountRows(account);
    }
    m_panels.combinations->refreshTable();
    m_totalsChanged();
}

void TradingWindowAccountFeed::tradingDayChanged(TraderData *account, const QString &)
{
    // The account's rows as a login of the new day would list them.
    accountSelectedChanged(account, false);
    // The call above passed false only to clear the rows, so the account's real tick decides
    // whether they are loaded again. An unticked account ends with none.
    if (account->account.selected)
        accountSelectedChanged(account, true);
}

void TradingWindowAccountFeed::currentAccountChanged(TraderData *, bool current)
{
    // Work is done only on the notice that an account stopped being current; the notice for the
    // one that became current changes nothing here.
    if (current)
        return;
    m_panels.combinations->refreshTable();
    m_panels.positions->highlightCurrentAccount();
}
