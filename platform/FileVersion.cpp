#include "platform/FileVersion.h"

#include <QFile>
#include <QStringList>

#include <limits>

#define VK_STRINGIFY2(x) #x
#define VK_STRINGIFY(x) VK_STRINGIFY2(x)

namespace {
// Marked used so that neither the compiler nor a later tidy-up drops it from
// the image; read() looks for it in the file.
__attribute__((used)) const char kVersionMarker[] =
    "VKFILEVERSION:" VK_STRINGIFY(VK_VERSION_MAJOR) "." VK_STRINGIFY(VK_VERSION_MINOR) "."
    VK_STRINGIFY(VK_VERSION_PATCH) "." VK_STRINGIFY(VK_VERSION_TWEAK);

// The prefix is built at run time so that the search text itself, which also
// lies in the image, does not look like a marker.
QByteArray markerPrefix()
{
    return QByteArray("VKFILE") + QByteArray("VERSION:");
}

// Reads "a.b.c.d" at pos, each part a decimal 0-65535; empty otherwise.
QString parseVersionAt(const char *data, int size, int pos)
{
    QStringList parts;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= size || data[pos] != '.')
                return QString();
            ++pos;
        }
        const int start = pos;
        quint32 value = 0;
        while (pos < size && data[pos] >= '0' && data[pos] <= '9' && pos - start < 5) {
            value = value * 10 + quint32(data[pos] - '0');
            ++pos;
        }
        if (pos == start || value > 0xFFFF)
            return QString();
        parts << QString::number(value);
    }
    // A marker ends with its terminating zero byte (or the end of the data).
    if (pos < size && data[pos] != '\0')
        return QString();
    return parts.join('.');
}
} // namespace

QString FileVersion::current()
{
    return QString::fromLatin1(kVersionMarker + markerPrefix().size());
}

QString FileVersion::find(const QByteArray &image)
{
    const QByteArray prefix = markerPrefix();
    for (int at = image.indexOf(prefix); at >= 0; at = image.indexOf(prefix, at + 1)) {
        const QString version = parseVersionAt(image.constData(), image.size(), at + prefix.size());
        if (!version.isEmpty())
            return version;
    }
    return QString();
}

QString FileVersion::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const qint64 size = file.size();
    if (size <= 0 || size > std::numeric_limits<int>::max())
        return QString();
    // Mapping avoids copying a program image of many megabytes.
    if (uchar *mapped = file.map(0, size)) {
        const QByteArray image = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), int(size));
        const QString version = find(image);
        file.unmap(mapped);
        return version;
    }
    return find(file.readAll());
}
