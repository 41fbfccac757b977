#pragma once

#include <QHash>
#include <QString>

// Why a time order found past its window did not go out, as far as the
// engine knows: the words its row and the log view give as it is paused
// ("到期后60秒内未能报出，已暂停：确认后请重新启动"), led by what the last check
// within the window found of its market when it was closed ("品种 rb 暂停交易
// （中间休息），…": an order due in the midday break). Nothing more is
// claimed than was seen: a start long after the due time saw nothing.
//
// Engine thread only.
class TimeCondMissedWindow
{
public:
    explicit TimeCondMissedWindow(qint64 windowMs)
        : m_windowSecs(windowMs / 1000)
    {
    }

    // A check within the order's window read its product: closedPhase is
    // its phase when not trading (CondOrderFireCheck::closedPhase), empty
    // when it trades.
    void marketSeen(int id, const QString &closedPhase);
    // The order left the engine, or a window of its own begins (the trader
    // started it).
    void forget(int id) { m_closed.remove(id); }
    // The words of the pause of a window that began at the order's due
    // time, or at the trader's start (sinceStart).
    QString memo(int id, bool sinceStart) const;

private:
    qint64 m_windowSecs;
    QHash<int, QString> m_closed;
};
