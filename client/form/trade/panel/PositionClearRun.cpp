/*
 * Runs a clear in two stages: it cancels the working orders of the selected accounts, then closes
 * what their books hold. start lists the cancels, sends them and arms the limit; after that,
 * notifications lead to dropAnswered, which checks the listed cancels again and calls closeRows
 * when none is left. If the limit fires first, closeAtLimit warns about unanswered cancels and
 * leaves out the instruments whose fills are missing. closeRows hands the rows to a
 * PositionClearCloses and emits finished.
 */
#include "form/trade/panel/PositionClearRun.h"

#include "form/trade/panel/PositionBookRows.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/trade/CancelRecord.h"
#include "manager/trade/CancelRefusal.h"
#include "manager/trade/TraderDataManager.h"
#include "util/CodeText.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <easylogging++.h>

#include <algorithm>

using ClearWait = PositionClosePlanner::ClearWait;

PositionClearRun::PositionClearRun(TradePanelServices services, PositionClearCloses::Plan plan,
                                   PositionClearCloses::Send send, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_plan(std::move(plan))
    , m_send(std::move(send))
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, &PositionClearRun::closeAtLimit);
    m_services.traderData->addSingleAccountListener(this);
}

PositionClearRun::~PositionClearRun()
{
    m_services.traderData->removeSingleAccountListener(this);
    if (!m_closed)
        m_services.addLog(2, tr("持仓面板已关闭，一键清仓停止"));
}

// finished may be emitted before this returns, when no account is in the normal state or no cancel
// has to be awaited, so it must be connected beforehand.
void PositionClearRun::start()
{
    bool anyNormal = false;
    for (TraderData *account : m_services.traderData->getSelectedTraderData()) {
        m_accounts.append(account->tradeId);
        if (account->status != TraderStatus_Normal) {
            // Its id is in m_accounts already, so its positions still go through the planner if
            // another account is normal; just its orders are not cancelled.
            m_services.addLog(3, tr("账户%1当前状态为%2，无法撤单")
                                     .arg(account->account.accountName, connectionStateText(account->status)));
            continue;
        }
        anyNormal = true;
        const QList<LOCOrderModel> orders = account->orders;
        for (const LOCOrderModel &order : orders) {
            if (isWorking(order.status)) {
                m_waiting.append(
                    {order.tradeId, order.orderKey, order.accountName, order.instrumentId, CancelRecord::started(order)});
            }
        }
    }
    if (!anyNormal) {
        // No account to clear: nothing is closed.
        m_closed = true;
        emit finished();
        return;
    }
    // Listed first, sent after: a completion that comes back at once finds
    // its cancel waiting.
    const QList<Cancel> cancels = m_waiting;
    QPointer<PositionClearRun> self(this);
    for (const Cancel &cancel : cancels) {
        m_services.addLog(1, cancel.record);
        // Held by the callback itself, so a refusal is still logged when the run is gone.
        const auto addLog = m_services.addLog;
        m_services.engine->reqOrderAction(
            cancel.tradeId, cancel.orderKey,
            CancelRefusal::reportTo(cancel.accountName, [addLog, self, cancel](const QString &refusal) {
                addLog(3, refusal);
                // Refused before the broker saw it: no answer will come.
                if (self)
                    self->markRefused(cancel.tradeId, cancel.orderKey);
            }));
    }
    // Until this is set dropAnswered does nothing, so a notification during the loop cannot start
    // the closes while cancels are still to be sent. The limit starts before the check because
    // closeRows stops it.
    m_cancelsSent = true;
    m_limit.start(m_services.clearAnswerLimitMs);
    dropAnswered();
}

ClearWait PositionClearRun::waitOf(const Cancel &cancel) const
{
    // Such an account is not waited for, so one that drops out does not hold up the closes of the
    // others.
    const TraderData *account = m_services.traderData->getAccount(cancel.tradeId);
    if (!account || account->status != TraderStatus_Normal)
        return ClearWait::Nothing;
    const int index = account->indexOfOrder(cancel.orderKey);
    // The trades are passed too, because a cancel can be answered while fills of the order are
    // still to be booked.
    return PositionClosePlanner::clearWait(index < 0 ? nullptr : &account->orders.at(index), cancel.refused,
                                           account->trades);
}

void PositionClearRun::dropAnswered()
{
    if (!m_cancelsSent || m_closed)
        return;
    m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                   [this](const Cancel &cancel) { return waitOf(cancel) == ClearWait::Nothing; }),
                    m_waiting.end());
    if (m_waiting.isEmpty())
        closeRows();
}

void PositionClearRun::markRefused(const QString &tradeId, const QString &orderKey)
{
    for (Cancel &cancel : m_waiting) {
        if (cancel.tradeId == tradeId && cancel.orderKey == orderKey)
            cancel.refused = true;
    }
    dropAnswered();
}

void PositionClearRun::traderStatusChanged(TraderData *, TraderStatus)
{
    dropAnswered();
}

void PositionClearRun::orderChanged(TraderData *, const QList<LOCOrderModel> &, TraderDataManagerTypes::OrderChangeType)
{
    dropAnswered();
}

void PositionClearRun::orderAction(TraderData *, const LOCOrderModel &)
{
    dropAnswered();
}

void PositionClearRun::orderActionError(TraderData *account, TradeOrderErrorSourceType, int, QString,
                                        const LOCOrderModel &order)
{
    if (m_cancelsSent)
        markRefused(account->tradeId, order.orderKey);
}

void PositionClearRun::tradeChanged(TraderData *, const QList<LOCTradeModel> &, TraderDataManagerTypes::TradeChangeType)
{
    dropAnswered();
}

void PositionClearRun::closeAtLimit()
{
    const int limitMs = m_services.clearAnswerLimitMs;
    QStringList unanswered;
    QStringList behind;
    for (const Cancel &cancel : qAsConst(m_waiting)) {
        const ClearWait wait = waitOf(cancel);
        if (wait == ClearWait::Answer)
            unanswered << QStringLiteral("%1(%2)").arg(cancel.accountName, cancel.orderKey);
        if (wait != ClearWait::Fills)
            continue;
        const TraderData *account = m_services.traderData->getAccount(cancel.tradeId);
        const LOCOrderModel &order = account->orders.at(account->indexOfOrder(cancel.orderKey));
        // Keyed by account and instrument, so the same contract can still close in other accounts.
        // With 5 lots traded and 3 booked, the book may show lots that are gone. The pair must be
        // recorded before closeRows reads it.
        m_behind.insert({cancel.tradeId, cancel.instrumentId});
        behind << tr("账户%1 合约%2").arg(cancel.accountName, cancel.instrumentId);
        m_services.addLog(3, tr("账户%1合约%2的报单%3已成交%4手，一键清仓在%5毫秒内只收到其中%6手的成交回报，"
                                "该合约未平仓，请核对持仓")
                                 .arg(cancel.accountName, cancel.instrumentId, cancel.orderKey)
                                 .arg(order.volumeTraded)
                                 .arg(limitMs)
                                 .arg(PositionClosePlanner::bookedFillVolume(order, account->trades)));
    }
    if (!unanswered.isEmpty()) {
        m_services.addLog(2, tr("一键清仓的撤单%1在%2毫秒内未得到回报，按当前可平手数平仓")
                                 .arg(unanswered.join(QStringLiteral("、")))
                                 .arg(limitMs));
    }
    m_waiting.clear();
    // Taken before closeRows, whose finished signal may end this run; after that call only locals
    // are used.
    const QPointer<QWidget> panel = qobject_cast<QWidget *>(parent());
    const auto message = m_services.message;
    closeRows();
    if (behind.isEmpty())
        return;
    // After the closes have gone, and outside this run, which the panel
    // deletes once it has finished.
    const QString text =
        tr("以下持仓的成交回报未全部到达，一键清仓未平仓，请核对后手动平仓：\n%1").arg(behind.join(QLatin1Char('\n')));
    // With the application as context the box does not depend on the run or the panel;
    // panel.data() is null by then if the panel was destroyed.
    QTimer::singleShot(0, QCoreApplication::instance(), [message, panel, text] {
        message(panel.data(), QMessageBox::Warning, tr("一键清仓"), text);
    });
}

void PositionClearRun::closeRows()
{
    if (m_closed)
        return;
    // Set before the first close goes out, so a notification caused by a send makes dropAnswered
    // return instead of closing everything twice.
    m_closed = true;
    m_limit.stop();
    const QList<PositionTableData> rows = PositionBookRows::ofAccounts(m_services, m_accounts);
    // The panel's child, not the run's: it waits on after the run ends.
    auto *closes = new PositionClearCloses(m_services, m_plan, m_send, parent());
    for (PositionTableData row : rows) {
        // A book known to be behind its fills closes nothing of that
        // instrument: its lots may be gone already.
        const QString instrumentId = row.position.instrumentId;
        // Only the matching accounts leave the row. If A is behind in an instrument and B is not,
        // the row goes on with B's item; a row with no items left is skipped.
        row.accounts.erase(std::remove_if(row.accounts.begin(), row.accounts.end(),
                                          [&](const PositionAccountItem &item) {
                                              return m_behind.contains({item.tradeId, instrumentId});
                                          }),
                           row.accounts.end());
        if (row.accounts.isEmpty())
            continue;
        LOG(INFO) << QString("执行清仓，合约：%1  size:%2").arg(instrumentId).arg(rows.size());
        closes->closeRow(row);
    }
    // Needed even when no row was closed: it lets the closes object report and delete itself.
    closes->allSent();
    emit finished();
}
