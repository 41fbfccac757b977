#include "form/trade/panel/PositionClearRun.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/trade/CancelRecord.h"
#include "manager/trade/CancelRefusal.h"
#include "manager/trade/TraderDataManager.h"
#include "util/CodeText.h"

#include <QPointer>
#include <QStringList>

#include <easylogging++.h>

PositionClearRun::PositionClearRun(TradePanelServices services, Rows rows, CloseRow closeRow, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_rows(std::move(rows))
    , m_closeRow(std::move(closeRow))
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        QStringList names;
        for (const Cancel &cancel : qAsConst(m_waiting))
            names << QStringLiteral("%1(%2)").arg(cancel.accountName, cancel.orderKey);
        m_services.addLog(2, tr("一键清仓的撤单%1在%2毫秒内未得到回报，按当前可平手数平仓")
                                 .arg(names.join(QStringLiteral("、")))
                                 .arg(m_services.clearAnswerLimitMs));
        m_waiting.clear();
        closeRows();
    });
    m_services.traderData->addSingleAccountListener(this);
}

PositionClearRun::~PositionClearRun()
{
    m_services.traderData->removeSingleAccountListener(this);
    if (!m_closed)
        m_services.addLog(2, tr("持仓面板已关闭，一键清仓停止"));
}

void PositionClearRun::start()
{
    bool anyNormal = false;
    for (TraderData *account : m_services.traderData->getSelectedTraderData()) {
        if (account->status != TraderStatus_Normal) {
            m_services.addLog(3, tr("账户%1当前状态为%2，无法撤单")
                                     .arg(account->account.accountName, connectionStateText(account->status)));
            continue;
        }
        anyNormal = true;
        const QList<LOCOrderModel> orders = account->orders;
        for (const LOCOrderModel &order : orders) {
            if (isWorking(order.status))
                m_waiting.append({order.tradeId, order.orderKey, order.accountName, CancelRecord::started(order)});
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
        const auto addLog = m_services.addLog;
        m_services.engine->reqOrderAction(
            cancel.tradeId, cancel.orderKey,
            CancelRefusal::reportTo(cancel.accountName, [addLog, self, cancel](const QString &refusal) {
                addLog(3, refusal);
                // Refused before the broker saw it: no answer will come.
                if (self)
                    self->dropCancel(cancel.tradeId, cancel.orderKey);
            }));
    }
    m_cancelsSent = true;
    m_limit.start(m_services.clearAnswerLimitMs);
    dropAnswered();
}

bool PositionClearRun::answered(const Cancel &cancel) const
{
    const TraderData *account = m_services.traderData->getAccount(cancel.tradeId);
    if (!account || account->status != TraderStatus_Normal)
        return true;
    for (const LOCOrderModel &order : account->orders) {
        if (order.orderKey == cancel.orderKey)
            return !isWorking(order.status);
    }
    return true;
}

void PositionClearRun::dropAnswered()
{
    if (!m_cancelsSent || m_closed)
        return;
    for (int i = m_waiting.size() - 1; i >= 0; --i) {
        if (answered(m_waiting.at(i)))
            m_waiting.removeAt(i);
    }
    if (m_waiting.isEmpty())
        closeRows();
}

void PositionClearRun::dropCancel(const QString &tradeId, const QString &orderKey)
{
    for (int i = m_waiting.size() - 1; i >= 0; --i) {
        if (m_waiting.at(i).tradeId == tradeId && m_waiting.at(i).orderKey == orderKey)
            m_waiting.removeAt(i);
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
    // The broker refused the cancel: the order stays working, its lots stay
    // held, and the closes leave them out.
    if (m_cancelsSent)
        dropCancel(account->tradeId, order.orderKey);
}

void PositionClearRun::closeRows()
{
    if (m_closed)
        return;
    m_closed = true;
    m_limit.stop();
    const QList<PositionTableData> rows = m_rows();
    for (const PositionTableData &row : rows) {
        LOG(INFO) << QString("执行清仓，合约：%1  size:%2").arg(row.position.instrumentId).arg(rows.size());
        m_closeRow(row);
    }
    emit finished();
}
