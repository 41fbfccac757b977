#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariantMap>

// The secrets file (UserSettingManager): read as Qt's INI format reads any
// INI file (QtIniText, Qt's own reader), so that every form a version of
// this client wrote into it (the previous one copied an older client's
// lines, in Qt's quotes) and every edit that changes no value as Qt reads it
// (spaces, comments, line ends, sections, a duplicate line, quotes) reads
// the same; written in one form: a line "<name>=<value>\n" for each
// remembered secret (UserSettingManager::isSecretValue), the password's
// first, the value empty (no secret remembered) or a value of SecretCipher's
// current form as it writes it ("aes2:" and base64, padded, nothing around
// it), then, when the file held settings of names this client does not
// know, those as Qt writes them, kept as they stand. A name is the whole of
// Qt's key: one holding a NUL, or in a section, is not a secret's.
//
// Any thread; no state.
class UserSettingSecrets
{
public:
    // Stored value by secret name, in the one form.
    using Values = QMap<QString, QByteArray>;

    struct Read
    {
        // The secrets' values as Qt reads them, of any type.
        QVariantMap secrets;
        // The settings of other names.
        QVariantMap others;
        // Whether Qt read every line (see QtIniText::Read::whole).
        bool whole = true;
        // The text read.
        QByteArray text;
    };

    // False with the reason when the text could not be handed to Qt.
    static bool read(const QByteArray &text, Read *read, QString *error);
    // The text of the values, in the one form, with the settings of other
    // names the text read held, as Qt writes them.
    static bool text(const Values &values, const Read &read, QByteArray *text, QString *error);
    // Whether a value may stand in the one form.
    static bool isStorable(const QByteArray &value);
};
