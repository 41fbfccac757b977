#include "platform/WorkingSet.h"

#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One mapping of /proc/self/smaps, from its first line and its fields.
struct Mapping
{
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool code = false;
    std::string path;
    // Resident, and the process's own among them (written or not backed
    // by the file), in kB.
    std::size_t residentKiB = 0;
    std::size_t ownKiB = 0;
};

std::string programPath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, std::size_t(length)) : std::string();
}

// Whether the range still belongs to the loaded object `handle` holds: the
// object cannot be unloaded while held, so the range cannot have been
// unmapped and mapped again as other memory (whose pages would be lost).
bool heldBy(void *handle, const Mapping &mapping)
{
    link_map *held = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &held) != 0 || !held)
        return false;
    for (const std::uintptr_t address : {mapping.begin, mapping.end - 1}) {
        Dl_info info;
        link_map *owner = nullptr;
        if (dladdr1(reinterpret_cast<void *>(address), &info, reinterpret_cast<void **>(&owner), RTLD_DL_LINKMAP) == 0
            || owner != held)
            return false;
    }
    return true;
}

std::size_t dropPages(const Mapping &mapping)
{
    if (madvise(reinterpret_cast<void *>(mapping.begin), mapping.end - mapping.begin, MADV_DONTNEED) != 0)
        return 0;
    return mapping.residentKiB * 1024;
}

std::size_t release(const Mapping &mapping, const std::string &program)
{
    if (!mapping.code || mapping.residentKiB == 0 || mapping.ownKiB != 0)
        return 0;
    // The program's own code stays mapped as long as the process runs.
    if (mapping.path == program)
        return dropPages(mapping);
    void *handle = dlopen(mapping.path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return 0;
    const std::size_t released = heldBy(handle, mapping) ? dropPages(mapping) : 0;
    dlclose(handle);
    return released;
}

std::size_t kiBOf(const char *line, const char *field)
{
    const std::size_t length = std::strlen(field);
    if (std::strncmp(line, field, length) != 0)
        return 0;
    std::size_t kiB = 0;
    std::sscanf(line + length, " %zu", &kiB);
    return kiB;
}

// A mapping's first line: range, permissions, offset, device, inode, path.
bool readHeader(const char *line, Mapping &mapping)
{
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    char perms[8] = {};
    unsigned long long inode = 0;
    int pathAt = 0;
    if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %7s %*s %*s %llu %n", &begin, &end, perms, &inode, &pathAt) != 4)
        return false;
    mapping = Mapping();
    mapping.begin = begin;
    mapping.end = end;
    mapping.code = inode != 0 && std::strcmp(perms, "r-xp") == 0;
    mapping.path = line + pathAt;
    while (!mapping.path.empty() && (mapping.path.back() == '\n' || mapping.path.back() == ' '))
        mapping.path.pop_back();
    return true;
}

} // namespace

std::size_t WorkingSet::trim()
{
    FILE *smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps)
        return 0;
    const std::string program = programPath();
    std::size_t released = 0;
    Mapping mapping;
    char line[PATH_MAX + 256];
    while (std::fgets(line, sizeof line, smaps)) {
        Mapping next;
        if (readHeader(line, next)) {
            released += release(mapping, program);
            mapping = next;
            continue;
        }
        mapping.residentKiB += kiBOf(line, "Rss:");
        mapping.ownKiB += kiBOf(line, "Private_Dirty:") + kiBOf(line, "Anonymous:");
    }
    released += release(mapping, program);
    std::fclose(smaps);
    // Every arena's free pages, not only those at the top of the main one.
    malloc_trim(0);
    return released;
}
