#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

class QIODevice;

// The text of the user's settings file, an INI file as QSettings::IniFormat
// writes it (keys and values by IniValueText), read and written through a
// QSettings format of its own so that the remembered secrets
// (UserSettingManager::isSecretValue) keep the very bytes the file holds.
//
// Qt's own format reads every value through its quotes, escapes and
// comments and writes back what it read. One damaged byte in a secret's
// "aes2:" prefix (a ';' that starts a comment, a ',' that makes a list, a
// quote, a backslash, a line break, a byte of no UTF-8 character) cut the
// value or changed it, and the next write of any setting put what was left
// in its place. Here a secret's value is the rest of its line as it stands,
// handed out as bytes (a QByteArray) for UserSettingManager to judge, and
// written back as it was read. A line break that fell into a secret's prefix
// keeps the line after it with the secret, when the two read as one value of
// a damaged prefix (SecretCipher::looksDamaged); the file then holds them as
// it did. A secret set as a text (by hand, by an older client, through
// `settings`) is written as any other value.
//
// Lines: a line break ("\n", "\r" or "\r\n") always ends one (Qt's writer
// never puts one in a value). A line is a section ("[name]"; "[General]" is
// the top level), a comment (';' first), a setting ("key=value", the value
// ending at an unquoted ';') or nothing; what is nothing is left out when
// the file is written, as Qt leaves it out. The file is written top level
// first, then each section, the keys of each in order.
//
// Any thread: QSettings calls the two functions under its own lock.
class UserSettingsFormat
{
public:
    // The format, registered with the extension "ini" at the first call.
    static QSettings::Format format();

    // The text a secret's stored bytes are judged by: each byte one
    // character (Latin-1), without the spaces and tabs around it and the
    // quotes around that, if both ends have one.
    static QString secretText(const QByteArray &stored);

private:
    static bool read(QIODevice &device, QSettings::SettingsMap &map);
    static bool write(QIODevice &device, const QSettings::SettingsMap &map);
};
