/*
 * Looks the default logger up without registering it; while it is absent, no level counts as
 * enabled.
 */
#include "localctp/localunit/LOCLogLevels.h"

bool LOCLogLevels::enabled(el::Level level)
{
    el::Logger *const logger = el::Loggers::getLogger("default", false);
    return logger != nullptr && logger->enabled(level);
}
