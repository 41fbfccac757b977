#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// The one form of the secrets file (UserSettingManager), the only one this
// client writes and the only one it reads: a line "<name>=<value>\n" for
// each remembered secret (UserSettingManager::isSecretValue), each name at
// most once, the value empty (no secret remembered) or a value of
// SecretCipher's current form as it writes it ("aes2:" and base64, padded,
// nothing around it). A text with anything else (another line, a second line
// of a name, a comment, a carriage return, a quote, a value in another form,
// no line break at the end) is not this client's and nothing of it is read.
//
// Any thread; no state.
class UserSettingSecrets
{
public:
    // Stored value by secret name.
    using Values = QMap<QString, QByteArray>;

    // The values of a text in the form; none for any other text.
    static std::optional<Values> read(const QByteArray &text);
    // The text of the values, in the form (the password's line first).
    static QByteArray text(const Values &values);
    // Whether a value may stand in the form.
    static bool isStorable(const QByteArray &value);
};
