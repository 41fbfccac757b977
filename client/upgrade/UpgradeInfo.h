#pragma once

#include <QString>

// What the upgrade service says about a segment: the current program version
// and default-configuration version. Only an answer with httpStatus 200 and
// code 0 is used.
struct UpgradeInfo
{
    // 0 when the request failed before any status, 500 after a time-out.
    int httpStatus = -1;
    // Result code of the service; 0 success, -1 an unusable answer (no
    // answer, an empty body, text that is not a JSON object).
    int code = -1;
    QString message;
    // Four decimal numbers joined by ".".
    QString programVersion;
    // An integer as text.
    QString settingVersion;
    // Description of the new version, may hold rich text.
    QString memo;
    // An integer as text; above 0 the upgrade may not be declined.
    QString forceUpgrade;
};
