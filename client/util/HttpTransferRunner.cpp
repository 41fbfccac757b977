/*
 * Pairs the easy handles given to the multi handle with their receivers in m_running, whose
 * entries tell removeFrom and takeEnded whether a transfer still runs.
 */
#include "util/HttpTransferRunner.h"

#include <utility>

namespace Tulvane {
namespace Http {

bool HttpTransferRunner::addTo(CURLM *multi, CURL *easy, Finished finished)
{
    if (!multi || !easy)
        return false;
    m_running[easy] = std::move(finished);
    if (curl_multi_add_handle(multi, easy) == CURLM_OK)
        return true;
    m_running.erase(easy);
    return false;
}

bool HttpTransferRunner::removeFrom(CURLM *multi, CURL *easy)
{
    if (m_running.erase(easy) == 0)
        return false;
    curl_multi_remove_handle(multi, easy);
    return true;
}

HttpTransferRunner::Finished HttpTransferRunner::takeEnded(CURLM *multi, CURL *easy)
{
    const auto found = m_running.find(easy);
    if (found == m_running.end())
        return Finished();
    // Moved out first, since the erase destroys the stored receiver and invalidates found.
    Finished finished = std::move(found->second);
    m_running.erase(found);
    curl_multi_remove_handle(multi, easy);
    return finished;
}

} // namespace Http
} // namespace Tulvane
