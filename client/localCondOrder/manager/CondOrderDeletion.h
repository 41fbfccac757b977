#pragma once

#include <QString>

#include <functional>

// The trader's "删除" of a price or time conditional order as its engine
// answers it: the order goes (its row marked deleted in the table, so that
// no start brings it back) or the trader is told why it cannot. An order
// the engine works on is deleted by the engine itself; this is the rest:
// an order whose request is on its way is refused, as its fate decides
// whether it works again, and an order the engine let go (triggered and
// settled, expired) is deleted from the table alone.
//
// Order is the engine's record (LocalPriceCondOrderModel,
// LocalTimeCondOrderModel). Threads: the engine's thread only.
template <class Order>
class CondOrderDeletion
{
public:
    // Stores the engine's row (after the rows the firing step keeps).
    using Write = std::function<bool(const Order &row)>;

    // Why an order the database did not mark deleted is still there.
    static QString unstoredText();
    // Deletes the order the engine does not work on; inFlight: its request
    // is on its way. Empty when it is deleted, else why not (logged).
    static QString deleteNotWorking(int id, bool inFlight, const Write &write);
};
