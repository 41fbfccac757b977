#pragma once

#include <QDateTime>

// Volume counted from quote deltas for one minute, not yet confirmed by the
// K-line push of that minute. A null minute marks an entry that was only
// looked up by a push.
struct MinuteVolume
{
    QDateTime minute;
    int volume = 0;
};
