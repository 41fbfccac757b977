#pragma once

#include <QString>

// Stand-in for the Windows version resource: every program that links this
// file carries the marker "VKFILEVERSION:<major>.<minor>.<patch>.<tweak>"
// (the project version) in its image, and read() finds it in a built file.
class FileVersion
{
public:
    // The version compiled into this program, "a.b.c.d".
    static QString current();
    // The four-part version of the file's first valid marker, each part
    // 0-65535 as in a version resource; empty when the file is missing,
    // unreadable or carries no marker.
    static QString read(const QString &path);
    // The same search over bytes already in memory.
    static QString find(const QByteArray &image);
};
