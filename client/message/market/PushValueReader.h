#pragma once

#include <QJsonValue>
#include <QString>

// The readings of push payload values that go beyond the strict readers of
// MarketMessageBase. The push servers are loose about types (a K-line "year"
// may come as the string "2025", a "high" as true), so bars and deal details
// are read leniently; flags are read exactly.
class PushValueReader
{
public:
    // Only JSON true is true; 1 and "true" are not.
    static bool flag(const QJsonValue &value);
    // A number rounded to the nearest whole (a half rounds up), a string
    // holding a decimal integer, true 1, false 0; anything else 0. Callers
    // narrow the result to their field's width by keeping the low bits.
    static qint64 lenientInt(const QJsonValue &value);
    // A number, a string holding a finite decimal number, true 1, false 0;
    // anything else 0.
    static double lenientNumber(const QJsonValue &value);
    // A string as it stands, a number in its shortest decimal text, true and
    // false as "true" and "false"; anything else empty.
    static QString lenientText(const QJsonValue &value);

    // Truncation toward zero, narrowed to 32 bits by keeping the low bits; a
    // value that is not finite or beyond 64 bits gives 0 instead of an
    // undefined conversion.
    static qint32 truncatedInt32(double value);
};
