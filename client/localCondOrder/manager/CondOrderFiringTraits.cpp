#include "localCondOrder/manager/CondOrderFiringTraits.h"

#include "db/LocalDBManager.h"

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
