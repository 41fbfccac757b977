#pragma once

#include "util/PrivateFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class SecretCipher;

// What the user's settings (UserSettingManager) keep beside their files, and
// what must not stay there: the whole copies of the settings file
// ("<file>.copy-<time>": the one kept before an older client's secrets are
// taken out of it, and one of a file whose keys Qt writes back as a
// secret's), the secrets files set aside ("<secrets>.damaged-<time>"), and
// what a save killed on the way left.
//
// One copy a run of an older client's file: a later taking of its secrets
// (that client saved again meanwhile) keeps a copy of the file as it then
// stood, and once that taking is proven the run's earlier copies go, their
// file superseded by the one the older client wrote since. One set-aside a
// damage: a file of those bytes kept beside already stands for it, however
// many reads or starts find the damage. No copy keeps a secret in clear
// once its taking is proven: a secret that Qt reads as one in clear
// (UserSettingSecret) is enciphered where it stands, the rest of the copy as
// Qt reads it. A secret forgotten leaves every copy and set-aside file too.
// What a killed save left is removed: this client's temporaries of either
// file (PrivateFile::removeTemporaries), never a file a person named.
//
// Threads: the manager's, under its locks.
class UserSettingCopies
{
public:
    UserSettingCopies(SecretCipher *cipher, PrivateFile::Faults faults);

    // A whole owner-only copy of the settings file's bytes beside it, made
    // once for the same bytes; why it could not be, empty when it was.
    QString keep(PrivateFile settings, const QByteArray &bytes);
    // The copy last kept.
    QString current() const { return m_copy; }
    // The taking of the current copy proven: it keeps no secret in clear,
    // and the run's other copies go.
    void settle();
    // The bytes kept beside the file as a file of the kind ("damaged",
    // "copy"): the user's own file beside it that holds those bytes already,
    // or a new one. False with the reason when neither could be had.
    bool keepOnce(PrivateFile file, const QByteArray &bytes, const QString &kind, QString *path, QString *error);
    // The newest secrets file set aside beside the secrets file (the user's
    // own regular file of one name), by the time in its name; empty when
    // there is none.
    QString newestAside(const PrivateFile &secrets) const;
    // Removes what killed saves left beside the files, and enciphers the
    // secrets every copy beside them keeps in clear.
    void tidyBeside(PrivateFile settings, PrivateFile secrets);
    // Takes the secrets, the lines that may be a secret's (a name Qt reads
    // otherwise, a line it cannot read) out of every copy and set-aside file
    // beside the files, removing a file left with no setting; the files
    // that still hold them (logged).
    QStringList forgetSecrets(const PrivateFile &settings, const PrivateFile &secrets);

private:
    void encipherClearSecretsOf(const QString &copy);
    // Whether the file no longer holds a secret; removed when nothing else
    // was in it.
    bool forgetIn(const QString &path);
    QStringList ownBeside(const PrivateFile &settings, const PrivateFile &secrets) const;

    SecretCipher *m_cipher;
    PrivateFile::Faults m_faults;
    QByteArray m_copied;
    QString m_copy;
    QStringList m_copies;
};
