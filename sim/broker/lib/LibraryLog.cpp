/*
 * Passes text as an argument, so percent signs in it print unchanged.
 */
#include "LibraryLog.h"

#include <cstdio>

void libraryLog(const std::string& text)
{
    std::fprintf(stderr, "[thosttraderapi %s] %s\n", VK_BROKER_VENDOR_NAME, text.c_str());
}
