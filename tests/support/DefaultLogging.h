#pragma once

#include <easylogging++.h>

// Puts the process-wide file log back to the logging library's defaults
// after a test configured it, so that later tests of the program write into
// no file of a removed folder.
inline void restoreDefaultLogging()
{
    el::Helpers::uninstallPreRollOutCallback();
    el::Loggers::removeFlag(el::LoggingFlag::StrictLogFileSizeCheck);
    el::Configurations defaults;
    defaults.setToDefault();
    el::Loggers::reconfigureAllLoggers(defaults);
}
