#include "db/StoreRefusal.h"

#include <QSqlError>

namespace {

// SQLite's primary result codes of a file another connection holds.
constexpr int sqliteBusy = 5;
constexpr int sqliteLocked = 6;

thread_local QString lastRefusal;

} // namespace

QString StoreRefusal::held()
{
    return QStringLiteral("本地数据库正被其他程序占用");
}

bool StoreRefusal::isHeld(const QSqlError &error)
{
    bool numeric = false;
    // Extended codes carry the primary one in their low byte.
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    if (numeric)
        return code == sqliteBusy || code == sqliteLocked;
    // A failed commit comes without SQLite's code, with its words only.
    return error.databaseText().contains(QLatin1String("is locked"));
}

QString StoreRefusal::of(const QSqlError &error)
{
    if (isHeld(error))
        return held() + QStringLiteral("，请关闭占用它的程序后重试");
    // A connection that could not open has only the driver's words.
    const QString words = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    return QStringLiteral("本地数据库出错（%1）").arg(words);
}

QString StoreRefusal::shown(const QString &ownText, const QString &why)
{
    if (why.isEmpty())
        return ownText;
    // A text that ends its sentence takes the reason as the next one.
    const bool ended = ownText.endsWith(QStringLiteral("！")) || ownText.endsWith(QStringLiteral("。"));
    return ownText + (ended ? QString() : QStringLiteral("：")) + why;
}

void StoreRefusal::noteRefused(const QSqlError &error)
{
    if (error.isValid())
        lastRefusal = of(error);
}

QString StoreRefusal::lastRefused()
{
    return lastRefusal;
}

void StoreRefusal::forget()
{
    lastRefusal.clear();
}
