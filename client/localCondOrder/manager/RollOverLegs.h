#pragma once

#include "model/PositionStrategyModel.h"

#include <QHash>
#include <QString>

#include <optional>

// How far the two legs of each roll-over have come beyond its record:
// closed lots whose open order is still to be sent (and the chase count to
// send them with), the refusals of each leg in a row, the lots given up and
// when the last close slice left.
//
// A refused leg waits for the next tick, the reason on the row until an
// order of that leg is taken. Once a leg's refusals in a row exceed the
// roll-over's chase limit its lots are given up: they never count as
// rolled, and the roll-over then ends stopped, never completed. Once the
// close leg gave up, no close is sent any more, and the lots of its orders
// that end unfilled are given up too.
//
// Engine thread only.
class RollOverLegs
{
public:
    struct DueOpen
    {
        int volume = 0;
        int chaseCount = 1;
    };

    void add(int id);
    // A new tick: the legs refused since the last one may go again.
    void tick(int id);

    // Every lot rolled or given up.
    bool allDone(const PositionStrategyModel &model);
    bool gaveUpLots(int id) { return m_progress[id].givenUp > 0; }
    // Closed lots not opened yet.
    int unopened(int id) const { return m_progress.value(id).openDue; }
    bool closeGivenUp(int id) { return m_progress[id].closeGivenUp; }
    // A close may be sent now: not given up, nor refused since the last tick.
    bool closeMayGo(int id);
    // Monotonic ms of the last close slice sent, -1 before the first.
    qint64 lastCloseMs(int id) { return m_progress[id].lastCloseMs; }
    void closeSent(int id, qint64 nowMs) { m_progress[id].lastCloseMs = nowMs; }

    // Lots to open, with (at least) that chase count.
    void openDue(int id, int lots, int chaseCount = 1);
    // The lots due now, which are no longer due; none while none are or the
    // open leg waits for the next tick.
    std::optional<DueOpen> takeDueOpen(int id);
    void giveUp(int id, int lots) { m_progress[id].givenUp += lots; }
    // Lots given up that traded after all: they count again.
    void regain(int id, int lots);

    // The broker took an order of the leg: its refusals are no longer in a
    // row. True when the row's memo of them was cleared.
    bool accepted(PositionStrategyModel &model, bool open);
    // A leg refused (an ended roll-over takes none): its lots wait for the
    // next tick, the reason on the row, or are given up beyond the chase
    // limit. False when the roll-over had ended.
    bool refused(PositionStrategyModel &model, bool open, int volume, int chaseCount, const QString &reason);
    // Lots of an order that will not work any more: a close's go back to be
    // sent again (or are given up once closing has been), an open's are no
    // longer ordered.
    void release(PositionStrategyModel &model, bool open, int lots);

private:
    struct Progress
    {
        int openDue = 0;
        int openDueChase = 1;
        // Refusals of each leg since the broker last took an order of it.
        int closeRefusals = 0;
        int openRefusals = 0;
        // A leg refused since the last tick waits for the next one.
        bool closeWaits = false;
        bool openWaits = false;
        // The reason on the row of the latest refusal, and its leg, until
        // an order of that leg is taken.
        QString refusalMemo;
        bool refusalOfOpen = false;
        bool closeGivenUp = false;
        int givenUp = 0;
        qint64 lastCloseMs = -1;
    };

    QHash<int, Progress> m_progress;
};
