#include "localStrategy/LocalStrategyManager.h"

#include "util/SingletonHolder.h"


LocalStrategyManager *LocalStrategyManager::instance()
{
    return SingletonHolder<LocalStrategyManager>::get(ExitOrder::LocalStrategyManagerPlace);
}

void LocalStrategyManager::init()
{
    moveToOwnThread();
}
