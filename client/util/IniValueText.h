#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Keys and values in the text QSettings::IniFormat gives them with the UTF-8
// codec, so that a file written here loads in Qt (in an older client) and one
// Qt wrote loads here with the same values.
//
// A value: "@Invalid()" for none, "@ByteArray(…)" for bytes, a number or a
// text as it reads, "@Variant(…)" (QDataStream, version Qt 4.0) for any other
// type, the items of a list (not of one item) after ", "; a text that begins
// with '@' takes a second one, one that holds a NUL is "@String(…)". Quotes
// go around a value that holds ';', ',' or '=', or begins or ends with a
// space. A backslash escapes '"', '\', NUL ("\0") and the control characters
// of C's own escapes; any other control character is "\x" and its code, after
// which every hexadecimal digit that follows is written as such an escape too
// (the reader takes all digits after "\x" into the code). Other characters
// are UTF-8, but in "@ByteArray(…)" and "@Variant(…)", where each is one byte
// and those from 0x7f up take a "\x" escape. (Qt also gives rectangles,
// sizes, points and times forms of their own; no setting written here has
// such a type, and such a form reads as a text.)
//
// A key: '/' (a group's separator) as '\', any character but ASCII letters,
// digits, '_', '-' and '.' as "%XX" or "%UXXXX".
//
// Any thread; no state.
class IniValueText
{
public:
    // The value of `text`, a line's part after its '=' up to its end or to a
    // comment's ';'.
    static QVariant read(const QByteArray &text);
    static QByteArray written(const QVariant &value);

    static QString readKey(const QByteArray &text);
    static QByteArray writtenKey(const QString &key);
};
