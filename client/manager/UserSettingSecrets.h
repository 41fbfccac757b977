#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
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
// know, those as Qt writes them, kept as they stand (the keys below a
// secret's name among them). A name is the whole of Qt's key: one holding a
// NUL, or in a section, is not a secret's.
//
// Qt writes some keys it reads back under another name: "/login_password_1"
// as the password's name, "a/b/" as a line it cannot read. Those never stand
// in the one form: a key Qt would write back as a secret's is no secret's,
// and the form is only ever a text Qt reads back whole.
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
    // names the text read held as Qt writes them, but for the keys dropped;
    // *keepsAll (when given) tells whether Qt reads back every one of those
    // as it read it.
    static bool text(const Values &values, const Read &read, QByteArray *text, QString *error,
                     const QStringList &dropped = QStringList(), bool *keepsAll = nullptr);
    // An INI text as Qt writes it without the secrets and the keys dropped:
    // a key Qt writes back under a secret's name, and a line it cannot read
    // back, go too. *kept is what Qt reads of the text written.
    static bool withoutSecrets(const QByteArray &text, const QStringList &dropped, QByteArray *written,
                               QVariantMap *kept, QString *error);
    // Whether a value may stand in the one form.
    static bool isStorable(const QByteArray &value);
    // Whether a key Qt read, no secret's name, may be a secret's line that a
    // hand or an editor changed: its name under a byte-order mark (which Qt
    // reads into the key), cut by a NUL, or in other letters' case.
    static bool mayBeSecretName(const QString &key);
    // The key as a person can read it in a message (a NUL, a byte-order mark
    // and other control characters shown as "\xNN").
    static QString shownKey(const QString &key);
};
