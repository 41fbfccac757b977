#pragma once

#include <easylogging++.h>

// Whether a level of the default logger is written at all: routine lines
// whose text costs something to build (joined values, counts over the
// books) are built only then.
class LOCLogLevels
{
public:
    static bool enabled(el::Level level);
};
