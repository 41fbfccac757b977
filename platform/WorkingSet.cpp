#include "platform/WorkingSet.h"

#include <malloc.h>

bool WorkingSet::trim()
{
    // Every arena's free pages, not only those at the top of the main one.
    return malloc_trim(0) != 0;
}
