/*
 * Tests a value's type, then its enciphered form, then whether it can pass as a secret in clear.
 */
#include "manager/UserSettingSecret.h"

#include "util/SecretCipher.h"

namespace {

// The longest secret a login takes in clear: a broker's password field.
constexpr int kLongestClearSecret = 40;

} // namespace

UserSettingSecret::Stored UserSettingSecret::judge(const QVariant &value, SecretCipher &cipher, QString *plain)
{
    if (value.userType() != QMetaType::QString)
        return Stored::Neither;
    const QString text = value.toString();
    if (SecretCipher::isEnciphered(text)) {
        // Ends here, so that enciphered text the key cannot read is never taken for a clear
        // password.
        if (!cipher.decipher(text, plain))
            return Stored::Neither;
        return SecretCipher::isCurrentForm(text) ? Stored::Current : Stored::Older;
    }
    // A text of 40 characters still passes the length test; one of 41 does not.
    if (text.size() > kLongestClearSecret || SecretCipher::mayBeLeftOfValue(text))
        return Stored::Neither;
    *plain = text;
    return Stored::Clear;
}
