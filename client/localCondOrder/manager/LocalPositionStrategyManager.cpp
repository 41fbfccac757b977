#include "localCondOrder/manager/LocalPositionStrategyManager.h"

#include "util/SingletonHolder.h"


LocalPositionStrategyManager *LocalPositionStrategyManager::instance()
{
    return SingletonHolder<LocalPositionStrategyManager>::get(ExitOrder::LocalPositionStrategyManagerPlace);
}

void LocalPositionStrategyManager::init()
{
    moveToOwnThread();
}
