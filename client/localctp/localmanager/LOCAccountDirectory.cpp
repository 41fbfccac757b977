/*
 * Keeps one process-wide directory pointer behind a mutex; installed() returns a shared copy, so a
 * later install() cannot destroy a directory in use.
 */
#include "localctp/localmanager/LOCAccountDirectory.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<LOCAccountDirectory> g_directory;
} // namespace

void LOCAccountDirectory::install(std::shared_ptr<LOCAccountDirectory> directory)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_directory = std::move(directory);
}

std::shared_ptr<LOCAccountDirectory> LOCAccountDirectory::installed()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_directory;
}
