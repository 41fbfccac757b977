/*
 * Passes memos to m_show and keeps, by order id, the refusal texts already logged (m_said) and the
 * memo last shown (m_shown). The two are checked apart, so a repeated reason adds no second log
 * view entry but can still return to the row. forget must follow when an order leaves, or its id
 * keeps the old texts.
 */
#include "localCondOrder/manager/PriceCondRowNotes.h"

#include "util/LogManager.h"

#include <easylogging++.h>

PriceCondRowNotes::PriceCondRowNotes(Show show)
    : m_show(std::move(show))
{
}

void PriceCondRowNotes::refusal(const LocalPriceCondOrderModel &order, const QString &text)
{
    if (text.isEmpty())
        return;
    QSet<QString> &said = m_said[order.id];
    if (said.contains(text)) {
        LOG(DEBUG) << text;
    } else {
        said.insert(text);
        LOG(INFO) << text;
        LogManager::instance()->addLog(LogLevelError, text);
    }
    // After clearMemo there is no entry in m_shown, so the same text goes to the row again
    // although m_said keeps it out of the log view.
    if (m_shown.value(order.id) != text)
        show(order.id, order.condOrderState, text);
}

void PriceCondRowNotes::show(int id, LocalCondOrderState state, const QString &memo)
{
    m_shown[id] = memo;
    m_show(id, state, memo);
}

void PriceCondRowNotes::resumedByPosition(const LocalPriceCondOrderModel &order)
{
    // The new stops of a changed position work: a pause the order had (after
    // refusals, or the trader's) ends with them, and the trader reads that it
    // did.
    const QString text = QStringLiteral("自动止盈止损条件单因持仓变化已重新生成，暂停已解除：ID:%1 合约：%2")
                             .arg(order.id)
                             .arg(order.instrumentId);
    LOG(INFO) << text;
    LogManager::instance()->addLog(LogLevelWarning, text);
    // Normal is passed outright; the state in the given record is not read.
    show(order.id, LocalCondOrderState_Normal, QStringLiteral("持仓变化，止损单已重新生成并恢复运行"));
}

void PriceCondRowNotes::pausedAtStart(const LocalPriceCondOrderModel &order)
{
    const QString text = QStringLiteral("自动止盈止损条件单ID:%1 合约：%2 处于暂停状态，不会触发：如需其保护持仓，请核对后启动")
                             .arg(order.id)
                             .arg(order.instrumentId);
    LOG(WARNING) << text;
    LogManager::instance()->addLog(LogLevelWarning, text);
}

void PriceCondRowNotes::showOnce(const LocalPriceCondOrderModel &order, const QString &memo)
{
    // An unknown id gives an empty string, so an empty memo is not sent to a row that has none.
    if (m_shown.value(order.id) != memo)
        show(order.id, order.condOrderState, memo);
}

void PriceCondRowNotes::forget(int id)
{
    m_said.remove(id);
    m_shown.remove(id);
}
