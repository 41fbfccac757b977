/*
 * Pairs libcurl's global set-up with one cleanup through a mutex-guarded flag; a failed set-up
 * leaves it false, so the next call tries again.
 */
#include "util/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace {

std::mutex g_mutex;
bool g_setUp = false;

} // namespace

bool CurlGlobal::setUp()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_setUp)
        g_setUp = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return g_setUp;
}

void CurlGlobal::cleanUp()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_setUp)
        return;
    curl_global_cleanup();
    g_setUp = false;
}
