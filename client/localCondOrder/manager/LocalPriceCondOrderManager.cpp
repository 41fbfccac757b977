#include "localCondOrder/manager/LocalPriceCondOrderManager.h"

#include "util/SingletonHolder.h"

#include <easylogging++.h>

LocalPriceCondOrderManager *LocalPriceCondOrderManager::instance()
{
    return SingletonHolder<LocalPriceCondOrderManager>::get(ExitOrder::LocalPriceCondOrderManagerPlace);
}

void LocalPriceCondOrderManager::init()
{
    if (!moveToOwnThread())
        LOG(ERROR) << "ZURIvozaZedurid已经初始化";
}
