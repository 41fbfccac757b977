#pragma once

#include "util/LogManagerData.h"

#include <QString>

// What an engine says to the trader where the trader looks whatever the
// window shows: the file log, the log view and a notice titled after the
// engine. Any thread (the notice crosses to the GUI thread queued).
struct TraderNotice
{
    // level: LogLevelError for what went wrong, LogLevelInfo for what was
    // mended.
    static void tell(const QString &title, LogDataLevel level, const QString &text);
};
