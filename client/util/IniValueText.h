#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Keys and values read from the text QSettings::IniFormat gives them with the
// UTF-8 codec, as Qt reads them, for bytes that Qt's own reading never sees
// (the stored bytes of a remembered secret, UserSettingManager).
//
// A value: "@Invalid()" for none, "@ByteArray(…)" for bytes, "@String(…)"
// for a text, "@Variant(…)" (QDataStream, version Qt 4.0) and "@DateTime(…)"
// (version Qt 5.6) for other types, "@Rect(x y w h)", "@Size(w h)" and
// "@Point(x y)"; a text that begins with "@@" loses one '@'; any other text
// as it reads; the items of a list after ','. Quotes hide ';', ',' and '='
// and keep spaces; a backslash escapes '"', '\', the control characters of
// C's own escapes, "\x" and hexadecimal digits (all that follow) or octal
// digits; any other character after a backslash is dropped with it. Other
// bytes are read as UTF-8 (Qt writes the bytes of "@ByteArray(…)" and its
// kin from 0x7f up as "\x" escapes).
//
// A key: '\' as '/' (a group's separator), "%XX" and "%UXXXX" as the
// character of that code.
//
// Any thread; no state.
class IniValueText
{
public:
    // The value of `text`, a line's part after its '=' up to its end or to a
    // comment's ';'.
    static QVariant read(const QByteArray &text);
    // The key of `text`, a line's part before its '=' without the spaces and
    // tabs around it.
    static QString readKey(const QByteArray &text);
};
