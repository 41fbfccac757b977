#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Qt's own INI format (QSettings::IniFormat, UTF-8) applied to a text held
// in memory: the settings Qt reads from the text as it reads a file, and the
// text Qt writes when it writes that file again with some settings changed,
// so that the one reader and the one writer of an INI file are Qt's,
// whatever holds the bytes.
//
// Qt reads and writes only files, and keeps what it read of a file under the
// file's name while the file's size and time (to the millisecond) stay the
// same: each call goes through a file of a name never used before in the
// process, in a folder of the process's own in memory (MemoryFolder;
// owner-only, removed when the process exits, left behind when it is
// killed), removed when the call returns.
//
// Any thread.
class QtIniText
{
public:
    struct Read
    {
        QVariantMap settings;
        // Whether every line was read as Qt reads a setting, a section or a
        // comment; false when Qt passed over one it could not read.
        bool whole = true;
    };

    // False with the reason when the text could not be handed to Qt.
    static bool read(const QByteArray &text, Read *read, QString *error);
    // The whole file Qt writes for the text with the settings set and the
    // keys removed (each with the keys below it, as QSettings::remove does),
    // every other setting it read kept as it writes it (keys with '/' in
    // sections, an empty key Qt reads but gives no value of included).
    static bool rewrite(const QByteArray &text, const QVariantMap &set, const QStringList &removed,
                        QByteArray *written, QString *error);
};
