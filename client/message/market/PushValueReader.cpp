/*
 * Converts single JSON values, from a Qt tree or from a streaming pass, to flags, integers,
 * numbers and text, giving false, zero or empty text instead of an error when a value does not
 * fit. The paired overloads share their rounding and text parsing helpers so that both routes
 * agree, but each has its own switch over the types, and a change to one has to be made in the
 * other.
 */
#include "message/market/PushValueReader.h"

#include "message/market/MarketMessageBase.h"
#include "util/JsonReader.h"

#include <QLocale>

#include <cmath>

namespace {

// 2^63: doubles at or beyond it do not fit a qint64.
constexpr double int64Bound = 9223372036854775808.0;

qint64 toInt64(double whole)
{
    // The upper bound is excluded and the lower one is not, because -2^63 fits a qint64 and 2^63
    // does not. Converting a double outside that range would be undefined.
    if (!std::isfinite(whole) || whole >= int64Bound || whole < -int64Bound)
        return 0;
    return qint64(whole);
}

qint64 roundedInt(double value)
{
    // 2.5 gives 3 and -2.5 gives -2.
    return toInt64(std::floor(value + 0.5));
}

QString shortestText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

bool PushValueReader::flag(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

bool PushValueReader::flag(const Value &value)
{
    return value.type == Value::Bool && value.flag;
}

qint64 PushValueReader::intOfText(const QString &text)
{
    bool ok = false;
    // The whole text must be an integer: "2025" gives 2025, while "12.5" gives 0 and is not
    // rounded to 13.
    const qint64 parsed = text.toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

double PushValueReader::numberOfText(const QString &text)
{
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0.0;
}

qint64 PushValueReader::lenientInt(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return roundedInt(value.toDouble());
    case QJsonValue::String:
        return intOfText(value.toString());
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

qint64 PushValueReader::lenientInt(const Value &value)
{
    switch (value.type) {
    case Value::Number:
        return roundedInt(value.number);
    case Value::String:
        return intOfText(JsonReader::textOf(value.text));
    case Value::Bool:
        return value.flag ? 1 : 0;
    default:
        return 0;
    }
}

double PushValueReader::lenientNumber(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return numberOfText(value.toString());
    case QJsonValue::Bool:
        return value.toBool() ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

double PushValueReader::lenientNumber(const Value &value)
{
    switch (value.type) {
    case Value::Number:
        return heldNumber(value.number);
    case Value::String:
        return numberOfText(JsonReader::textOf(value.text));
    case Value::Bool:
        return value.flag ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

QString PushValueReader::lenientText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return shortestText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

QString PushValueReader::lenientText(const Value &value)
{
    switch (value.type) {
    case Value::String:
        return JsonReader::textOf(value.text);
    case Value::Number:
        // Without heldNumber() a -0 from the pass would read "-0", where the tree's integer gives
        // "0".
        return shortestText(heldNumber(value.number));
    case Value::Bool:
        return value.flag ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

int PushValueReader::strictInt(const Value &value)
{
    return value.type == Value::Number ? MarketMessageBase::wholeInt(value.number) : 0;
}

QString PushValueReader::strictText(const Value &value)
{
    return value.type == Value::String ? JsonReader::textOf(value.text) : QString();
}

qint32 PushValueReader::truncatedInt32(double value)
{
    // -3.7 gives -3, and 4294967297.0 gives 1 once only the low 32 bits are kept.
    return qint32(toInt64(std::trunc(value)));
}
