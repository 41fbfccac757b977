#pragma once

#include <QJsonValue>
#include <QString>

#include <string_view>

// The readings of push payload values that go beyond the strict readers of
// MarketMessageBase. The push servers are loose about types (a K-line "year"
// may come as the string "2025", a "high" as true), so bars and deal details
// are read leniently; flags are read exactly.
//
// Each reading is given twice: for a value of Qt's JSON types, as the
// message classes read a tree, and for a value as a pass of the JSON reader
// hands it on (Value), as the frame decoder reads a push without a tree; the
// two give the same for the same text.
class PushValueReader
{
public:
    // A value as a pass hands it on: its type, and its number, its flag or
    // its unescaped UTF-8 text (valid until the pass ends). An object or an
    // array is a value whose members the pass hands on after it.
    struct Value
    {
        enum Type { Null, Bool, Number, String, Object, Array };
        Type type = Null;
        bool flag = false;
        double number = 0.0;
        std::string_view text;

        bool isContainer() const { return type == Object || type == Array; }
    };

    // Only JSON true is true; 1 and "true" are not.
    static bool flag(const QJsonValue &value);
    static bool flag(const Value &value);
    // A number rounded to the nearest whole (a half rounds up), a string
    // holding a decimal integer, true 1, false 0; anything else 0. Callers
    // narrow the result to their field's width by keeping the low bits.
    static qint64 lenientInt(const QJsonValue &value);
    static qint64 lenientInt(const Value &value);
    // A number, a string holding a finite decimal number, true 1, false 0;
    // anything else 0.
    static double lenientNumber(const QJsonValue &value);
    static double lenientNumber(const Value &value);
    // A string as it stands, a number in its shortest decimal text, true and
    // false as "true" and "false"; anything else empty.
    static QString lenientText(const QJsonValue &value);
    static QString lenientText(const Value &value);
    // The strict readings of MarketMessageBase::readInt and readText.
    static int strictInt(const Value &value);
    static QString strictText(const Value &value);

    // Truncation toward zero, narrowed to 32 bits by keeping the low bits; a
    // value that is not finite or beyond 64 bits gives 0 instead of an
    // undefined conversion.
    static qint32 truncatedInt32(double value);

private:
    // A number as Qt's types hold it: a whole number is kept as an integer,
    // which has no negative zero.
    static double heldNumber(double value) { return value == 0.0 ? 0.0 : value; }
    static qint64 intOfText(const QString &text);
    static double numberOfText(const QString &text);
};
