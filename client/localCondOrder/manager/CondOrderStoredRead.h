#pragma once

#include "db/StoredListRead.h"

#include <QList>
#include <QString>

#include <functional>

// The price and time engines' stored orders as a start reads them, through
// the rule every stored list follows (StoredListRead): a start that cannot
// read the table arms none of them, tells the trader, and tries again at the
// database's pace until the table reads; then the engine arms them, the
// engine's own changes put off meanwhile run in their order, and the trader
// is told. Until then nothing writes over or beside an order not read: the
// trader's adds, changes and deletions are refused with words, and the
// automatic stops' rebuilds, trims and new stops wait for the read (a stop
// rebuilt beside a stored one not read is armed with it by a later start:
// two closes on one position). A start that gives up the read (the notes the
// rows depend on cannot be read) loads none in the run: the trader's own
// orders work as usual, and the automatic stops' changes, which would stand
// beside the stops not loaded, are not made (said once).
//
// Order is the engine's record. Threads: the engine's thread only; unread
// from any thread.
template <class Order>
class CondOrderStoredRead
{
public:
    using Rows = QList<Order>;
    using Outcome = StoredListRead::Outcome;
    // One try: the stored working orders and those whose request was on
    // its way at the last exit.
    using ReadRows = std::function<Outcome(Rows *working, Rows *inFlight)>;
    // Arms the stored working orders and those in flight at the last exit,
    // read by a later try.
    using Arm = std::function<void(const Rows &working, const Rows &inFlight)>;

    // retry: the engine's inbox (its thread runs the tries), its clock and
    // the pace of the tries.
    CondOrderStoredRead(StoredReadRetry::Setup retry, ReadRows readRows, Arm arm);

    // Reads the stored working orders and those whose request was on its
    // way at the last exit. False when they could not be read: none is
    // loaded; when the database failed, the trader is told and the read is
    // tried again until the table reads (then arm).
    bool read(Rows *working, Rows *inFlight);
    // Whether the stored orders are waiting for a read of the table.
    bool unread() const { return m_list.unread(); }
    // What a list of them shows beside "未加载" meanwhile.
    QString notLoadedText() const { return m_list.notLoadedText(); }
    // Why the trader's change (what: "新增", "修改", "删除") is refused while
    // the stored orders are not read (logged); empty when they are.
    QString refusal(const QString &what) const { return m_list.refusal(what); }
    // The engine's own change of its orders: false when it may run now;
    // true when it waits for the read, kept to run once the stored orders
    // are armed, after the changes kept before it; true as well, the change
    // not made, when the read was given up.
    bool defer(std::function<void()> change);
    // The engine's thread ends: no more tries.
    void threadEnding();

private:
    // A later try.
    Outcome readAgain();
    // Arms what a later try read, once the list counts as read.
    void armRead();

    ReadRows m_readRows;
    Arm m_arm;
    StoredListRead m_list;
    // What a later try read, armed once the list counts as read.
    Rows m_readWorking;
    Rows m_readInFlight;
    bool m_armPending = false;
    // The read was given up: nothing stored is loaded in this run.
    bool m_givenUp = false;
    bool m_givenUpSaid = false;
    QList<std::function<void()>> m_deferred;
};
