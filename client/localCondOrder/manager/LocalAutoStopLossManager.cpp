#include "localCondOrder/manager/LocalAutoStopLossManager.h"

#include "util/SingletonHolder.h"


LocalAutoStopLossManager *LocalAutoStopLossManager::instance()
{
    return SingletonHolder<LocalAutoStopLossManager>::get(ExitOrder::LocalAutoStopLossManagerPlace);
}

void LocalAutoStopLossManager::init()
{
    moveToOwnThread();
}
