/*
 * Holds copies of two global addresses for one scope and restores them once the pool is idle.
 */
#include "support/SavedMarketServers.h"

#include "util/PooledTask.h"

SavedMarketServers::SavedMarketServers()
    : m_inner(currentInnerMarketServer)
    , m_outer(currentOuterMarketServer)
{
}

SavedMarketServers::~SavedMarketServers()
{
    PooledTask::waitForDone();
    currentInnerMarketServer = m_inner;
    currentOuterMarketServer = m_outer;
}
