/*
 * Reads memory figures from the text of /proc/self/status. reset() stores the current sizes as
 * bases, and each growth call subtracts its base from the matching peak line, so a figure means
 * something only after reset() returned true.
 */
#include "support/ResidentPeak.h"

#include <QFile>
#include <QRegularExpression>

namespace {

qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    // The file counts in units of 1024 bytes: "VmRSS: 2048 kB" gives 2097152. A field without such
    // a line gives -1.
    return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : -1;
}

} // namespace

bool ResidentPeak::reset()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return false;
    clear.close();
    m_base = statusBytes("VmRSS");
    m_addressBase = statusBytes("VmSize");
    return m_base > 0 && m_addressBase > 0;
}

qint64 ResidentPeak::growth() const
{
    return statusBytes("VmHWM") - m_base;
}

qint64 ResidentPeak::addressGrowth() const
{
    return statusBytes("VmPeak") - m_addressBase;
}
