/*
 * Gives the shared firing step what differs between price and time orders: fixed words and table
 * names, and order reads and writes forwarded to the one LocalDBManager. Code written for both
 * kinds picks a specialisation by its order type, and its calls then reach that kind's table. The
 * order reads and writes hand on LocalDBManager's success or failure unchanged, and nothing is
 * kept here between calls.
 */
#include "localCondOrder/manager/CondOrderFiringTraits.h"

#include "db/LocalDBManager.h"

std::optional<QString> condOrderDatabaseIdentity()
{
    QString identity;
    // The flag is tested before the string is used: an empty string alone could not tell a failed
    // read from a database without a name.
    if (!LocalDBManager::instance()->databaseIdentity(&identity))
        return std::nullopt;
    return identity;
}

QString condOrderNameDatabase()
{
    // Starts empty, so the caller gets an empty name when the call leaves it unset.
    QString identity;
    LocalDBManager::instance()->nameDatabase(&identity);
    return identity;
}

QString CondOrderFiringTraits<LocalPriceCondOrderModel>::engineName()
{
    return QStringLiteral("价格条件单");
}

QString CondOrderFiringTraits<LocalPriceCondOrderModel>::workingWord()
{
    return QStringLiteral("正常");
}

QString CondOrderFiringTraits<LocalPriceCondOrderModel>::table()
{
    return QStringLiteral("LocalPriceCond");
}

bool CondOrderFiringTraits<LocalPriceCondOrderModel>::storeAll(const QList<Order> &rows)
{
    return LocalDBManager::instance()->updateLocalPriceConds(rows);
}

bool CondOrderFiringTraits<LocalPriceCondOrderModel>::storeOne(const Order &row)
{
    return LocalDBManager::instance()->updateLocalPriceCond(row);
}

QList<LocalPriceCondOrderModel> CondOrderFiringTraits<LocalPriceCondOrderModel>::readWorking(bool *ok)
{
    return LocalDBManager::instance()->getLocalPriceCond(ok);
}

QList<LocalPriceCondOrderModel> CondOrderFiringTraits<LocalPriceCondOrderModel>::readInFlight(bool *ok)
{
    return LocalDBManager::instance()->getFiringLocalPriceCond(ok);
}

bool CondOrderFiringTraits<LocalPriceCondOrderModel>::readOne(int id, Order *row, bool *found)
{
    return LocalDBManager::instance()->getLocalPriceCondById(id, row, found);
}

bool CondOrderFiringTraits<LocalPriceCondOrderModel>::otherHalves(const Order &one, const Order &other)
{
    // Two null pair ids would compare equal, so the null test keeps orders without a pair from
    // matching. Orders 7 and 8 with one pair id and opposite compareCond match; order 7 against
    // itself fails on the id, and two orders with the same compareCond fail on the last test.
    return one.isStopLossProfit != 0 && other.isStopLossProfit != 0 && !one.stopLossProfitOrderId.isNull()
        && one.stopLossProfitOrderId == other.stopLossProfitOrderId && one.id != other.id
        && one.compareCond != other.compareCond;
}

QString CondOrderFiringTraits<LocalTimeCondOrderModel>::engineName()
{
    return QStringLiteral("时间条件单");
}

QString CondOrderFiringTraits<LocalTimeCondOrderModel>::workingWord()
{
    return QStringLiteral("等待");
}

QString CondOrderFiringTraits<LocalTimeCondOrderModel>::table()
{
    return QStringLiteral("LocalTimeCond");
}

bool CondOrderFiringTraits<LocalTimeCondOrderModel>::storeAll(const QList<Order> &rows)
{
    return LocalDBManager::instance()->updateLocalTimeConds(rows);
}

bool CondOrderFiringTraits<LocalTimeCondOrderModel>::storeOne(const Order &row)
{
    return LocalDBManager::instance()->updateLocalTimeCond(row);
}

QList<LocalTimeCondOrderModel> CondOrderFiringTraits<LocalTimeCondOrderModel>::readWorking(bool *ok)
{
    return LocalDBManager::instance()->getLocalTimeCond(ok);
}

QList<LocalTimeCondOrderModel> CondOrderFiringTraits<LocalTimeCondOrderModel>::readInFlight(bool *ok)
{
    return LocalDBManager::instance()->getFiringLocalTimeCond(ok);
}

bool CondOrderFiringTraits<LocalTimeCondOrderModel>::readOne(int id, Order *row, bool *found)
{
    return LocalDBManager::instance()->getLocalTimeCondById(id, row, found);
}
