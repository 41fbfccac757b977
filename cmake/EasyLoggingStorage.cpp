// The logging library's one source, compiled here so that the storage it
// defines gets a second owner right after it is made (one translation unit:
// the definitions initialise in order).
//
// The storage outlives every thread. The threads that log (the global
// thread pool's, the managers') are joined before main returns, but Qt joins
// them under its own locks, which the race detector cannot see, while the
// library's own owner is a static object destroyed at exit with the loggers,
// their configurations and streams: every line such a thread logged would be
// reported against that teardown. Owned once more here, the storage is never
// freed; each line is flushed as it is written, and the files close with the
// process.
#include <easylogging++.cc>

el::base::type::StoragePointer *vkLogStorageOwner = new el::base::type::StoragePointer(el::base::elStorage);
