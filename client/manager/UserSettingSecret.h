#pragma once

#include <QString>
#include <QVariant>

class SecretCipher;

// What a secret an older client left in the settings file holds, taken as
// Qt's INI format (that client) reads it, judged once, when it is taken
// into the secrets file (UserSettingManager).
//
// A value of either enciphered form that deciphers under the key is the
// secret (Current, Older); one that does not is Neither. Any other text is
// a secret written in clear (by hand, or by a client before the ciphers)
// only when it can be one a login takes: at most 40 characters (a broker's
// password field) and not what may be left of an enciphered value cut short
// or with its prefix damaged (SecretCipher::mayBeLeftOfValue). Anything else
// (a longer text, such a rest, a value Qt reads as another type than a text)
// is Neither: no key reads it and it is no password, so it is neither used
// at a login nor stored.
//
// Any thread.
class UserSettingSecret
{
public:
    enum class Stored { Current, Older, Clear, Neither };

    // What the value holds; *plain is the secret for Current, Older and
    // Clear (an empty text is Clear: no secret remembered).
    static Stored judge(const QVariant &value, SecretCipher &cipher, QString *plain);
};
