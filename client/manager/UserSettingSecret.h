#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

class SecretCipher;

// What the stored bytes of a remembered secret (UserSettingSecretLines gives
// them, the lines of a value broken over several included) hold.
//
// Older clients wrote a secret through Qt's INI format: in quotes when its
// base64 ends in '=' padding, with escapes when it was in clear; people add
// comments; a damaged byte may fall anywhere. A value deciphers when, taken
// either without the spaces and tabs around it and the quotes around that,
// or as Qt's format reads its first line (up to an unquoted ';'), it is in
// either enciphered form and deciphers under the key. One in either form
// that does not decipher is Undecipherable. Otherwise it is taken for a
// secret written in clear, as Qt reads it, only when it is one line and no
// part of it, nor of what Qt reads, can be an enciphered value
// (SecretCipher::couldHoldValue): such a value is Damaged, a secret no key
// reads as it stands, which must neither reach a login nor be enciphered
// over.
//
// Any thread.
class UserSettingSecret
{
public:
    enum class Stored { Current, Older, Clear, Damaged, Undecipherable };

    // What the bytes hold; *plain is the secret for Current, Older and Clear.
    static Stored read(const QByteArray &stored, SecretCipher &cipher, QString *plain);

    // Each byte one character (Latin-1), without the spaces and tabs around
    // them and the quotes around that, when both ends have one.
    static QString secretText(const QByteArray &stored);
    // The value Qt's INI format reads from the first line of the bytes.
    static QVariant readByQt(const QByteArray &stored);
};
