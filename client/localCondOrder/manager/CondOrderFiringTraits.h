#pragma once

#include "model/LocalPriceCondOrderModel.h"
#include "model/LocalTimeCondOrderModel.h"

#include <QList>
#include <QString>

#include <optional>

// What tells the price and time engines apart where they share the firing
// step: the words the trader reads of their orders and where their orders
// are stored and read from. One specialisation per engine's order record.
template <class Order>
struct CondOrderFiringTraits;

// The database's own name (LocalDBManager::databaseIdentity), which the
// engines' notes files name; empty when it has none, none when it could
// not be read.
std::optional<QString> condOrderDatabaseIdentity();
// Names a database that has none (LocalDBManager::nameDatabase): its
// name then, empty when none could be stored or read.
QString condOrderNameDatabase();

template <>
struct CondOrderFiringTraits<LocalPriceCondOrderModel>
{
    using Order = LocalPriceCondOrderModel;
    // Names the engine's orders in what the trader reads.
    static QString engineName();
    // What an order returns to.
    static QString workingWord();
    // The table of the orders, which names the file of the orders held for
    // the trader beside the database (UnstoredFirings).
    static QString table();
    // Stores the rows in one transaction; false when none was stored.
    static bool storeAll(const QList<Order> &rows);
    static bool storeOne(const Order &row);
    // The stored working (waiting, paused) orders, and those whose request
    // was on its way when last written; *ok false when the table could not
    // be read (not an empty table).
    static QList<Order> readWorking(bool *ok);
    static QList<Order> readInFlight(bool *ok);
    // The order of that id as stored, whatever its state; false when the
    // table could not be read, *found whether it holds the order.
    static bool readOne(int id, Order *row, bool *found);
    // Whether the two are the halves of one stop pair (the stop-loss and
    // the take-profit of one position): the same pair, other ids, opposite
    // conditions.
    static bool otherHalves(const Order &one, const Order &other);
};

template <>
struct CondOrderFiringTraits<LocalTimeCondOrderModel>
{
    using Order = LocalTimeCondOrderModel;
    static QString engineName();
    static QString workingWord();
    static QString table();
    static bool storeAll(const QList<Order> &rows);
    static bool storeOne(const Order &row);
    static QList<Order> readWorking(bool *ok);
    static QList<Order> readInFlight(bool *ok);
    static bool readOne(int id, Order *row, bool *found);
    // Time orders come in no pairs.
    static bool otherHalves(const Order &, const Order &) { return false; }
};
