#pragma once

#include "model/LocalPriceCondOrderModel.h"
#include "model/LocalTimeCondOrderModel.h"

#include <QString>

class LocalDBManager;

// What the trader reads of an order handed to the price or time engine to
// be added. An order is announced once its row is stored (the producer's
// own words: "用户添加持仓条件单：…", "自动止盈止损条件单：…"), never
// before: an order the database refused has no row, is never placed and
// never fires. Such a refusal, and a time order whose trigger time cannot
// be read, is told at once in the log view and a notice naming the order
// and what held the database: the producer (a dialog already closed, the
// automatic stops) is gone or has no window. The orders of one trader
// action (one per account chosen) cost one wait on a held database: once
// it refused one, the rest are refused with the same words.
//
// Plain functions; any thread (the engines call them on theirs).
class CondOrderAddNotice
{
public:
    // The producer's words, to the program log and the log view, once the
    // order is stored; nothing when empty.
    static void stored(const QString &announced);
    // Stores the order added, its new id written into it; false, the
    // trader told it was not added (and what held the database, when
    // known), when the database refused it. actionRefused (when given):
    // what held the database at an earlier order of the same trader action,
    // which refuses this one at once; set when the database refuses it.
    static bool store(LocalPriceCondOrderModel &order, QString *actionRefused);
    static bool store(LocalTimeCondOrderModel &order, QString *actionRefused);
    // The database did not store a working automatic stop rewritten for a
    // changed position: it works on as it was.
    static void rewriteUnstored(const LocalPriceCondOrderModel &order);
    // The time order's trigger time cannot be read (not "hh:mm:ss" of a
    // time of day): it was not added, or (changing) not changed.
    static void unreadableTime(const LocalTimeCondOrderModel &order, bool changing);
    // A stored time order whose trigger time cannot be read (an older
    // client's row, a damaged file), found at a start: it never fires.
    // Returns what its row says.
    static QString unreadableTimeLoaded(const LocalTimeCondOrderModel &order);

    // "合约：rb2405 ;当 最新价 小于等于 3400 时 卖 平仓 1 手，账号：880001",
    // a time order's "合约：rb2405 ;09:30:00 时 买 开仓 2 手，账号：acc1".
    static QString described(const LocalPriceCondOrderModel &order);
    static QString described(const LocalTimeCondOrderModel &order);

private:
    static void tell(const QString &title, const QString &text);
    template <class Order>
    static bool storeOne(Order &order, bool (LocalDBManager::*insert)(Order *), const QString &engine,
                         QString *actionRefused);
};
