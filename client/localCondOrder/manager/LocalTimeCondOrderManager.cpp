#include "localCondOrder/manager/LocalTimeCondOrderManager.h"

#include "util/SingletonHolder.h"

#include <easylogging++.h>

LocalTimeCondOrderManager *LocalTimeCondOrderManager::instance()
{
    return SingletonHolder<LocalTimeCondOrderManager>::get(ExitOrder::LocalTimeCondOrderManagerPlace);
}

void LocalTimeCondOrderManager::init()
{
    if (!moveToOwnThread())
        LOG(ERROR) << "ZURIvozaZedurid已经初始化";
}
