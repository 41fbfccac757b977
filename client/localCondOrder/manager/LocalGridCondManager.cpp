#include "localCondOrder/manager/LocalGridCondManager.h"

#include "db/LocalDBManager.h"
#include "util/SingletonHolder.h"

#include <QMutexLocker>

#include <easylogging++.h>

namespace {
GridCondModel toModel(const LocalGridCond &row)
{
    GridCondModel model;
    model.id = row.id;
    model.accountId = row.accountId;
    model.accountName = row.accountName;
    model.instrumentid = row.instrumentid;
    model.triggerPriceType = row.triggerPriceType;
    model.isAllTraded = row.isAllTraded;
    model.isNowOrder = row.isNowOrder;
    model.buyParam = row.buyParam;
    model.sellParam = row.sellParam;
    model.cycleNum = row.cycleNum;
    return model;
}
} // namespace

LocalGridCondManager *LocalGridCondManager::instance()
{
    return SingletonHolder<LocalGridCondManager>::get(ExitOrder::LocalGridCondManagerPlace);
}

void LocalGridCondManager::init()
{
    QList<GridCondModel> loaded;
    for (const LocalGridCond &row : LocalDBManager::instance()->getLocalGridCond())
        loaded << toModel(row);
    {
        QMutexLocker lock(&m_mutex);
        m_gridConds = loaded;
    }
    LOG(INFO) << QString("共初始化了%1条GridCond类型数据").arg(loaded.size());
}

QList<GridCondModel> LocalGridCondManager::gridConds() const
{
    QMutexLocker lock(&m_mutex);
    return m_gridConds;
}
