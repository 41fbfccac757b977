#include "message/market/PushValueReader.h"

#include <QLocale>

#include <cmath>

namespace {

// 2^63: doubles at or beyond it do not fit a qint64.
constexpr double int64Bound = 9223372036854775808.0;

qint64 toInt64(double whole)
{
    if (!std::isfinite(whole) || whole >= int64Bound || whole < -int64Bound)
        return 0;
    return qint64(whole);
}

} // namespace

bool PushValueReader::flag(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

qint64 PushValueReader::lenientInt(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return toInt64(std::floor(value.toDouble() + 0.5));
    case QJsonValue::String: {
        bool ok = false;
        const qint64 parsed = value.toString().toLongLong(&ok, 10);
        return ok ? parsed : 0;
    }
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

double PushValueReader::lenientNumber(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String: {
        bool ok = false;
        const double parsed = value.toString().toDouble(&ok);
        return ok && std::isfinite(parsed) ? parsed : 0.0;
    }
    case QJsonValue::Bool:
        return value.toBool() ? 1.0 : 0.0;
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
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

qint32 PushValueReader::truncatedInt32(double value)
{
    return qint32(toInt64(std::trunc(value)));
}
