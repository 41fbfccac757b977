#pragma once

#include <QByteArray>
#include <QString>

// What a client before the current secret form left behind: a key file of
// one 16-byte key (base64, no line break, owner-only) and values "aes1:" +
// base64 of a random IV and the AES-128-CBC cipher text (PKCS #7 padding)
// of the UTF-8 bytes under it.
class OlderSecretForm
{
public:
    // Writes the key file; false when it cannot.
    static bool writeKeyFile(const QString &path, const QByteArray &key);
    static QByteArray key();
    static QString encipher(const QString &plain, const QByteArray &key);
};
