#include "manager/trade/TraderDataManager.h"

#include "util/SingletonHolder.h"

TraderDataManager *TraderDataManager::instance()
{
    return SingletonHolder<TraderDataManager>::get(ExitOrder::TraderDataManagerPlace);
}

void TraderDataManager::init()
{
    m_initialised = true;
}

bool TraderDataManager::isInitialised() const
{
    return m_initialised;
}
