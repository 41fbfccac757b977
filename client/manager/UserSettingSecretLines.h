#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// Where the remembered secrets (UserSettingManager::isSecretValue) stand in
// the text of an INI file: in the user's settings file, where older clients
// wrote them, and in the secrets file, which holds them in the same lines.
//
// A secret's line is one that Qt's INI format reads as the secret's key at
// the top level, the lines found as Qt finds them: spaces, tabs and line
// breaks before a line passed over; ';' first a comment to the line's end,
// an unquoted ';' the end of a line; a quoted part or a backslash at a
// line's end running a line on; '[' first a section, named up to its ']'
// ("General" in any case the top level); a UTF-8 byte-order mark passed over
// before a section, part of a key otherwise; only spaces and tabs before the
// '=' cut from a key. Its value, though, is not what Qt reads: it is the
// rest of the line after the '=' as the bytes stand, quotes, escapes,
// comments and all, so that no damaged byte cuts or changes it, and its line
// ends at its line break even where Qt's would run on (a quote or a
// backslash damaged): the lines after it are lines of their own.
//
// A line break that fell into an enciphered value leaves the value's rest on
// the lines after it, which Qt reads as keys of their own ("Q+bc==" the key
// "Q+bc") or as nothing. The lines after a secret's line that hold nothing
// but what such a rest holds (a quote, base64 digits and ':', '=' signs, a
// quote, then spaces and maybe a comment) go with its value, all of them
// that follow one another, when together with it they can make an
// enciphered value (SecretCipher::couldHoldValue, each line break left out
// or standing for the character it replaced); so none goes with a value in
// clear or with none. A setting right after a secret's
// line whose key has only letters and digits and whose value is empty or
// '=' signs would go with it too: this client writes no such key.
//
// Any thread; no state.
class UserSettingSecretLines
{
public:
    struct Line
    {
        QString name;
        // From the start of the secret's line to after the line break of
        // the last line that goes with it.
        int begin = 0;
        int end = 0;
        // After the '=' to the end of that last line, line breaks between
        // the lines included.
        QByteArray value;
    };

    // The secrets' lines of the text, in order.
    static QVector<Line> find(const QByteArray &text);
    // The last line of the name in the text (the one Qt's reading would
    // take), none when it has none.
    static std::optional<Line> last(const QByteArray &text, const QString &name);
    // The text without the lines.
    static QByteArray without(const QByteArray &text, const QVector<Line> &lines);
};
