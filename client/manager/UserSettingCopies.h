#pragma once

#include "util/PrivateFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class SecretCipher;

// What the user's settings (UserSettingManager) keep beside their files, and
// what must not stay there: the whole copy of the settings file kept before
// an older client's secrets are taken out of it ("<file>.copy-<time>"), the
// secrets files set aside ("<secrets>.damaged-<time>"), and what a save
// killed on the way left.
//
// One copy a run: a later taking of an older client's secrets (that client
// saved again meanwhile) keeps a copy of the file as it then stood, and once
// that taking is proven the run's earlier copies go, their file superseded
// by the one the older client wrote since. No copy keeps a secret in clear
// once its taking is proven: a secret that Qt reads as one in clear
// (UserSettingSecret) is enciphered where it stands, the rest of the copy
// as Qt reads it. What a killed save left (this client's temporaries of
// either file, Qt's of the settings file) is removed: the user's own regular
// files of one name, never through a link.
//
// Threads: the manager's (GUI thread), under its locks.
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
    // Removes what killed saves left beside the files, and enciphers the
    // secrets every copy beside them keeps in clear.
    void tidyBeside(PrivateFile settings, PrivateFile secrets);

private:
    void encipherClearSecretsOf(const QString &copy);

    SecretCipher *m_cipher;
    PrivateFile::Faults m_faults;
    QByteArray m_copied;
    QString m_copy;
    QStringList m_copies;
};
