#pragma once

#include "model/LocalCondOrderState.h"
#include "model/LocalPriceCondOrderModel.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

// What the price engine tells the trader of each working order beside its
// state: why the checks before firing keep it back (on its row while it
// lasts, in the log view once per reason), why it was refused or paused,
// that a paused automatic stop works again with its rebuilt position, and
// that one is paused when loaded so.
//
// Threads: the engine's thread.
class PriceCondRowNotes
{
public:
    // Emits the engine's state signal (id, state, memo).
    using Show = std::function<void(int id, LocalCondOrderState state, const QString &memo)>;

    explicit PriceCondRowNotes(Show show);

    // A refusal of the checks before firing; an empty text (a trading phase
    // without a text of its own) says nothing.
    void refusal(const LocalPriceCondOrderModel &order, const QString &text);
    // The order's row shows the state with that memo.
    void show(int id, LocalCondOrderState state, const QString &memo);
    // An automatic stop order that was paused works again as the rebuilt
    // stop of its changed position.
    void resumedByPosition(const LocalPriceCondOrderModel &order);
    // An automatic stop order loaded paused: it fires only once started.
    static void pausedAtStart(const LocalPriceCondOrderModel &order);
    // The order's row shows memo, unless it shows it already.
    void showOnce(const LocalPriceCondOrderModel &order, const QString &memo);
    // The row no longer shows why the order was held back; true when it did.
    bool clearMemo(int id) { return m_shown.remove(id) > 0; }
    // The order left the working list.
    void forget(int id);

private:
    Show m_show;
    // Refusal texts said in the log view, and the memo on the row, by id.
    QHash<int, QSet<QString>> m_said;
    QHash<int, QString> m_shown;
};
