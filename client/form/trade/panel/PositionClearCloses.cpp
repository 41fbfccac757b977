/*
 * Tracks the closes of a clear from planning to a single report. closeRow runs the planned steps
 * and lists each order, notSent records those the engine could not send, and once allSent has been
 * called settle reads the other outcomes from the account's order list. Listener notifications
 * serve just as triggers for settle, so their arguments go unused. The report runs once, when
 * nothing is awaited or the time limit fires, and merges the collected reasons with the lots still
 * open in the books.
 */
#include "form/trade/panel/PositionClearCloses.h"

#include "localctp/localunit/LOCTradeCommandResult.h"
#include "manager/trade/TraderDataManager.h"

#include <QPointer>
#include <QWidget>

#include <easylogging++.h>

#include <algorithm>

using Shortfall = PositionClearShortfall;

PositionClearCloses::PositionClearCloses(TradePanelServices services, Plan plan, Send send, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_plan(std::move(plan))
    , m_send(std::move(send))
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] { report(unansweredCloses()); });
    // Before the first send: an answer that comes at once finds it listening.
    m_services.traderData->addSingleAccountListener(this);
}

PositionClearCloses::~PositionClearCloses()
{
    m_services.traderData->removeSingleAccountListener(this);
    if (!m_reported)
        m_services.addLog(2, tr("持仓面板已关闭，一键清仓的平仓结果未再核对"));
}

void PositionClearCloses::closeRow(const PositionTableData &row)
{
    const LOCTradeDirectionType side = row.position.direction;
    for (const PositionCloseStep &step : m_plan(row)) {
        if (step.kind == PositionCloseStep::Refusal) {
            // A refusal step has no order to follow, so the returned key is ignored and the
            // failure callback is empty; holdBack keeps its reason for the report.
            m_send(step, {});
            holdBack(row, step);
            continue;
        }
        // Listed before it is sent: the engine may refuse it at once.
        m_closes.append({{step.tradeId, step.accountName, step.instrumentId, side}, QString(), step.volume, false});
        // The callback finds its entry by index, which stays valid since m_closes is only ever
        // appended to; a reference could dangle when the list grows.
        const int index = m_closes.size() - 1;
        QPointer<PositionClearCloses> self(this);
        const QString key = m_send(step, [self, index](int result) {
            if (self)
                self->notSent(index, result);
        });
        m_closes[index].orderKey = key;
        // An empty key without a completion also counts as a failed send. Entries already answered
        // are skipped, so the engine's own result is not followed by a second reason.
        if (key.isEmpty() && !m_closes.at(index).answered)
            notSent(index, LOCTradeCommandResult_SendFailed);
    }
}

void PositionClearCloses::holdBack(const PositionTableData &row, const PositionCloseStep &step)
{
    if (!step.leavesOpen)
        return;
    for (const PositionAccountItem &item : row.accounts) {
        // A step without a trade id holds back every account of the row that has lots; a step with
        // one, just that account. For items A 3, B 0 and C 2, an empty id records A and C, while
        // id C records C alone.
        if (item.position <= 0 || (!step.tradeId.isEmpty() && item.tradeId != step.tradeId))
            continue;
        m_reasons.append({{item.tradeId, item.accountName, row.position.instrumentId, row.position.direction},
                          step.text});
    }
}

void PositionClearCloses::notSent(int index, int result)
{
    Close &close = m_closes[index];
    if (close.answered)
        return;
    close.answered = true;
    m_reasons.append({close.position, Shortfall::notSent(close.volume, tradeCommandResultText(result))});
    settle();
}

void PositionClearCloses::allSent()
{
    m_allSent = true;
    m_limit.start(m_services.clearCloseAnswerLimitMs);
    // Answers that came while rows were still being sent were passed over by settle, so they are
    // picked up here; with no closes at all this reports at once.
    settle();
}

void PositionClearCloses::settle()
{
    if (!m_allSent || m_reported)
        return;
    bool waiting = false;
    for (Close &close : m_closes) {
        if (close.answered)
            continue;
        const TraderData *account = m_services.traderData->getAccount(close.position.tradeId);
        const int index = account ? account->indexOfOrder(close.orderKey) : -1;
        const LOCOrderModel *order = index < 0 ? nullptr : &account->orders.at(index);
        switch (Shortfall::answerOf(order)) {
        case Shortfall::Answer::Waiting:
            // An account that left the normal state answers nothing more
            // here: the report names its close as unanswered.
            waiting = waiting || (account && account->status == TraderStatus_Normal);
            break;
        case Shortfall::Answer::Refused:
            close.answered = true;
            m_reasons.append({close.position, Shortfall::refused(close.volume, Shortfall::refusalOf(*order))});
            break;
        case Shortfall::Answer::Taken:
            close.answered = true;
            break;
        }
    }
    if (!waiting)
        report(unansweredCloses());
}

QStringList PositionClearCloses::unansweredCloses() const
{
    QStringList unanswered;
    for (const Close &close : m_closes) {
        if (!close.answered)
            unanswered << QStringLiteral("%1(%2)").arg(close.position.accountName, close.orderKey);
    }
    return unanswered;
}

void PositionClearCloses::report(const QStringList &unanswered)
{
    if (m_reported)
        return;
    m_reported = true;
    m_limit.stop();
    if (!unanswered.isEmpty()) {
        m_services.addLog(2, tr("一键清仓的平仓单%1未得到回报，请核对持仓").arg(unanswered.join(QStringLiteral("、"))));
    }
    const QStringList lines =
        Shortfall::lines(m_reasons, [this](const Shortfall::Position &position) { return openLots(position); });
    for (const QString &line : lines) {
        const QString text = tr("一键清仓未能平仓：%1").arg(line);
        m_services.addLog(3, text);
        LOG(ERROR) << text;
    }
    // Shown outside the notification that ended the wait, as a modal box
    // must not run inside the trader data's round of its listeners; on the
    // panel, which the box belongs to (the log view has the lines).
    auto *panel = qobject_cast<QWidget *>(parent());
    if (!lines.isEmpty() && panel) {
        // Copied into the lambda because this object may be deleted before the timer fires; the
        // panel as context drops the box if the panel goes first.
        const auto message = m_services.message;
        const QString text = Shortfall::message(lines);
        QTimer::singleShot(0, panel, [message, panel, text] {
            message(panel, QMessageBox::Warning, tr("一键清仓"), text);
        });
    }
    // Deferred, since report can run inside a listener round or the timer's own signal.
    deleteLater();
}

int PositionClearCloses::openLots(const Shortfall::Position &position) const
{
    const auto detail = m_services.traderData->getAccountPositionInfo(position.tradeId.toLongLong(),
                                                                        position.instrumentId);
    if (!detail.second)
        return 0;
    const bool longSide = position.direction == LOCTradeDirectionType_Buy;
    const int today = longSide ? detail.first.longTodayVolume : detail.first.shortTodayVolume;
    const int older = longSide ? detail.first.longYesterdayVolume : detail.first.shortYesterdayVolume;
    // Each part is clamped by itself, so a negative count cannot eat into the other: today -1 and
    // older 3 give 3, not 2.
    return std::max(0, today) + std::max(0, older);
}

void PositionClearCloses::traderStatusChanged(TraderData *, TraderStatus)
{
    settle();
}

void PositionClearCloses::orderChanged(TraderData *, const QList<LOCOrderModel> &,
                                       TraderDataManagerTypes::OrderChangeType)
{
    settle();
}

void PositionClearCloses::orderError(TraderData *, TradeOrderErrorSourceType, int, QString, const LOCOrderModel &)
{
    settle();
}
