#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Qt's own INI format (QSettings::IniFormat with the UTF-8 codec), in which
// older clients wrote the user's settings file: what it writes for some
// values, and what it reads from a text. Every call uses a file of a name not
// used before in the process: Qt keeps what it read of a file under its name
// and takes it again while the file's size and time (to the millisecond) stay
// the same, whatever format asks.
class QtIniFormat
{
public:
    // Files go into the folder, which must exist.
    explicit QtIniFormat(QString folder);

    // The whole file Qt writes for the settings (keys with '/' in sections).
    QByteArray written(const QVariantMap &settings);
    // The value Qt writes for one setting: its line's part after "k=".
    QByteArray writtenValue(const QVariant &value);
    // The settings Qt reads from the text of a file.
    QVariantMap read(const QByteArray &text);
    // A file Qt wrote of a time of a named zone and a text setting, one byte
    // of its "@DateTime(…)" damaged so that Qt reads a time whose zone it
    // cannot make out (its writer crashes on it); empty when no byte does.
    QByteArray withTimeQtCannotWrite(const QString &textKey, const QVariant &text);

private:
    QString freshPath();

    const QString m_folder;
};
