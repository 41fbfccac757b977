/*
 * Remembers the last closed phase per order id and puts it before the pause text; an empty phase
 * erases the entry, so a reopened market is not blamed.
 */
#include "localCondOrder/manager/TimeCondMissedWindow.h"

void TimeCondMissedWindow::marketSeen(int id, const QString &closedPhase)
{
    if (closedPhase.isEmpty())
        m_closed.remove(id);
    else
        m_closed.insert(id, closedPhase);
}

QString TimeCondMissedWindow::memo(int id, bool sinceStart) const
{
    const QString missed = QStringLiteral("%1后%2秒内未能报出，已暂停：确认后请重新启动")
                               .arg(sinceStart ? QStringLiteral("启动") : QStringLiteral("到期"))
                               .arg(m_windowSecs);
    // An id without an entry gives an empty string.
    const QString closed = m_closed.value(id);
    return closed.isEmpty() ? missed : closed + QStringLiteral("，") + missed;
}
