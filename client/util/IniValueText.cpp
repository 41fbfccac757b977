#include "util/IniValueText.h"

#include <QDataStream>
#include <QIODevice>
#include <QStringList>
#include <QVariantList>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// The escapes of one character, both ways.
const char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                            {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The value of a digit in the base (16 or 8), -1 for none.
int digitValue(char c, int base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

bool isHexDigit(ushort c)
{
    return c < 0x80 && digitValue(char(c), 16) >= 0;
}

QVariant textToVariant(const QString &text)
{
    if (text.startsWith(QLatin1Char('@'))) {
        if (text.endsWith(QLatin1Char(')'))) {
            if (text.startsWith(QLatin1String("@ByteArray(")))
                return QVariant(text.midRef(11, text.size() - 12).toLatin1());
            if (text.startsWith(QLatin1String("@String(")))
                return QVariant(text.mid(8, text.size() - 9));
            if (text.startsWith(QLatin1String("@Variant("))) {
                QByteArray bytes = text.midRef(9, text.size() - 10).toLatin1();
                QDataStream stream(&bytes, QIODevice::ReadOnly);
                stream.setVersion(QDataStream::Qt_4_0);
                QVariant value;
                stream >> value;
                return value;
            }
            if (text == QLatin1String("@Invalid()"))
                return QVariant();
        }
        if (text.startsWith(QLatin1String("@@")))
            return QVariant(text.mid(1));
    }
    return QVariant(text);
}

// A list of texts, unless one item has the form of another type: then a
// list of the items' values.
QVariant listToVariant(QStringList items)
{
    for (QString &item : items) {
        if (!item.startsWith(QLatin1Char('@')))
            continue;
        if (item.startsWith(QLatin1String("@@"))) {
            item.remove(0, 1);
            continue;
        }
        QVariantList values;
        for (const QString &text : items)
            values.append(textToVariant(text));
        return values;
    }
    return items;
}

QString variantToText(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QLatin1String("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double: {
        QString text = value.toString();
        if (text.contains(QChar::Null))
            return QLatin1String("@String(") + text + QLatin1Char(')');
        if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        return text;
    }
    default: {
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(QDataStream::Qt_4_0);
            stream << value;
        }
        return QLatin1String("@Variant(") + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    }
}

QByteArray hexEscape(ushort c)
{
    return QByteArrayLiteral("\\x") + QByteArray::number(c, 16);
}

// One character that needs no quotes' help, escaped as Qt's writer does.
// `hexEscaped` says whether the one before it ended in a "\x" escape.
void appendEscaped(const QString &text, int *at, bool bytes, bool *hexEscaped, QByteArray *out)
{
    const ushort c = text.at(*at).unicode();
    if (*hexEscaped && isHexDigit(c)) {
        *out += hexEscape(c);
        return;
    }
    *hexEscaped = false;
    if (c == 0) {
        *out += "\\0";
        *hexEscaped = true;
        return;
    }
    for (const auto &escape : kEscapes) {
        if (c == uchar(escape[1]) && escape[0] != '?' && escape[0] != '\'') {
            *out += '\\';
            *out += escape[0];
            return;
        }
    }
    if (c <= 0x1f || (c >= 0x7f && bytes)) {
        *out += hexEscape(c);
        *hexEscaped = true;
    } else if (c < 0x7f) {
        *out += char(c);
    } else {
        // A character beyond the first plane is two units, written as one.
        const int units = QChar::isHighSurrogate(c) && *at + 1 < text.size() && text.at(*at + 1).isLowSurrogate() ? 2 : 1;
        *out += text.mid(*at, units).toUtf8();
        *at += units - 1;
    }
}

QByteArray escapedText(const QString &text)
{
    const bool bytes = text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant("));
    QByteArray out;
    bool quoted = false;
    bool hexEscaped = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(';') || c == QLatin1Char(',') || c == QLatin1Char('='))
            quoted = true;
        appendEscaped(text, &i, bytes, &hexEscaped, &out);
    }
    if (quoted || (!out.isEmpty() && (out.front() == ' ' || out.back() == ' ')))
        return '"' + out + '"';
    return out;
}

// Qt's reading of one value: quotes, escapes, and the commas that make a
// list. Spaces are cut at the start of each item and at its end unless the
// item was quoted, never from text a quote or an escape ended.
class ValueReader
{
public:
    explicit ValueReader(const QByteArray &text)
        : m_text(text)
    {
    }

    QVariant read()
    {
        skipBlanks();
        while (m_at < m_text.size()) {
            const char c = m_text.at(m_at);
            if (c == '\\') {
                ++m_at;
                readEscape();
            } else if (c == '"') {
                ++m_at;
                m_quoted = true;
                m_inQuotes = !m_inQuotes;
                if (!m_inQuotes)
                    skipBlanks();
            } else if (c == ',' && !m_inQuotes) {
                cutTrailingBlanks();
                m_items << m_current;
                m_current.clear();
                m_quoted = false;
                m_isList = true;
                ++m_at;
                skipBlanks();
            } else {
                readRun();
            }
        }
        if (!m_endedInEscape)
            cutTrailingBlanks();
        if (!m_isList)
            return textToVariant(m_current);
        m_items << m_current;
        return listToVariant(m_items);
    }

private:
    void skipBlanks()
    {
        while (m_at < m_text.size() && (m_text.at(m_at) == ' ' || m_text.at(m_at) == '\t'))
            ++m_at;
        m_keep = m_current.size();
    }

    void cutTrailingBlanks()
    {
        if (m_quoted)
            return;
        int end = m_current.size();
        while (end > m_keep && isBlank(m_current.at(end - 1)))
            --end;
        m_current.truncate(end);
    }

    // Bytes up to the next quote, escape or comma, as UTF-8.
    void readRun()
    {
        int end = m_at + 1;
        while (end < m_text.size() && m_text.at(end) != '\\' && m_text.at(end) != '"' && m_text.at(end) != ',')
            ++end;
        m_current += QString::fromUtf8(m_text.constData() + m_at, end - m_at);
        m_at = end;
    }

    // After a backslash: a named escape, "\x" and hexadecimal digits, octal
    // digits, or any other character, which is dropped with it.
    void readEscape()
    {
        if (m_at >= m_text.size()) {
            m_endedInEscape = true;
            return;
        }
        const char c = m_text.at(m_at++);
        for (const auto &escape : kEscapes) {
            if (c == escape[0]) {
                append(QChar(ushort(uchar(escape[1]))));
                return;
            }
        }
        if (c == 'x' && m_at >= m_text.size()) {
            m_endedInEscape = true;
            return;
        }
        if (c == 'x' && digitValue(m_text.at(m_at), 16) >= 0) {
            readCode(16, 0);
            return;
        }
        if (digitValue(c, 8) >= 0) {
            readCode(8, ushort(c - '0'));
            return;
        }
        m_keep = m_current.size();
    }

    // Every digit of the base that follows; the code is cut to 16 bits.
    void readCode(int base, ushort code)
    {
        int digit = 0;
        while (m_at < m_text.size() && (digit = digitValue(m_text.at(m_at), base)) >= 0) {
            code = ushort(code * base + digit);
            ++m_at;
        }
        m_endedInEscape = m_at >= m_text.size();
        append(QChar(code));
    }

    void append(QChar c)
    {
        m_current += c;
        m_keep = m_current.size();
    }

    const QByteArray &m_text;
    int m_at = 0;
    QString m_current;
    QStringList m_items;
    // Characters before this index of m_current are never cut as trailing spaces.
    int m_keep = 0;
    bool m_quoted = false;
    bool m_inQuotes = false;
    bool m_isList = false;
    bool m_endedInEscape = false;
};

} // namespace

QVariant IniValueText::read(const QByteArray &text)
{
    return ValueReader(text).read();
}

QByteArray IniValueText::written(const QVariant &value)
{
    const bool list = value.userType() == QMetaType::QStringList
                      || (value.userType() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!list)
        return escapedText(variantToText(value));
    const QVariantList items = value.toList();
    // An empty list reads back as none, which gives an empty list.
    if (items.isEmpty())
        return QByteArrayLiteral("@Invalid()");
    QByteArray out = escapedText(variantToText(items.first()));
    for (int i = 1; i < items.size(); ++i)
        out += ", " + escapedText(variantToText(items.at(i)));
    return out;
}

QString IniValueText::readKey(const QByteArray &text)
{
    QString key;
    int i = 0;
    while (i < text.size()) {
        const char c = text.at(i);
        if (c == '\\') {
            key += QLatin1Char('/');
            ++i;
            continue;
        }
        const int digits = i + 1 < text.size() && text.at(i + 1) == 'U' ? 4 : 2;
        const int first = i + 1 + (digits == 4 ? 1 : 0);
        bool ok = false;
        const int code = c == '%' && first + digits <= text.size() ? text.mid(first, digits).toInt(&ok, 16) : 0;
        if (!ok) {
            key += QLatin1Char(c);
            ++i;
            continue;
        }
        key += QChar(ushort(code));
        i = first + digits;
    }
    return key;
}

QByteArray IniValueText::writtenKey(const QString &key)
{
    QByteArray out;
    for (const QChar c : key) {
        const ushort code = c.unicode();
        if (c == QLatin1Char('/')) {
            out += '\\';
        } else if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')
                   || code == '_' || code == '-' || code == '.') {
            out += char(code);
        } else if (code <= 0xff) {
            out += '%';
            out += kHexDigits[code / 16];
            out += kHexDigits[code % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHexDigits[(code >> shift) & 0xf];
        }
    }
    return out;
}
