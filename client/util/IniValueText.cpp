#include "util/IniValueText.h"

#include <QDataStream>
#include <QIODevice>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVariantList>

namespace {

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

// The numbers of "@Rect(1 2 3 4)" and its kin, as Qt splits them: at each
// space and at each ')', which does not end the item it ends.
QStringList numbersOf(const QString &text, int open)
{
    QStringList numbers;
    QString item;
    for (int i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(')')) {
            numbers.append(item);
        } else if (c == QLatin1Char(' ')) {
            numbers.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return numbers;
}

// "@Variant(…)" (QDataStream of Qt 4.0) and "@DateTime(…)" (of Qt 5.6,
// which keeps a time's offset from UTC).
QVariant streamedValue(const QString &text)
{
    const bool dateTime = text.startsWith(QLatin1String("@DateTime("));
    QByteArray bytes = text.midRef(dateTime ? 10 : 9).toLatin1();
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
    QVariant value;
    stream >> value;
    return value;
}

// A geometry form of the given numbers, or none when it has other counts.
QVariant geometryValue(const QString &text)
{
    if (text.startsWith(QLatin1String("@Rect("))) {
        const QStringList n = numbersOf(text, 5);
        if (n.size() == 4)
            return QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt());
    } else if (text.startsWith(QLatin1String("@Size("))) {
        const QStringList n = numbersOf(text, 5);
        if (n.size() == 2)
            return QSize(n[0].toInt(), n[1].toInt());
    } else if (text.startsWith(QLatin1String("@Point("))) {
        const QStringList n = numbersOf(text, 6);
        if (n.size() == 2)
            return QPoint(n[0].toInt(), n[1].toInt());
    }
    return QVariant();
}

QVariant textToVariant(const QString &text)
{
    if (text.startsWith(QLatin1Char('@'))) {
        if (text.endsWith(QLatin1Char(')'))) {
            if (text.startsWith(QLatin1String("@ByteArray(")))
                return QVariant(text.midRef(11, text.size() - 12).toLatin1());
            if (text.startsWith(QLatin1String("@String(")))
                return QVariant(text.mid(8, text.size() - 9));
            if (text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime(")))
                return streamedValue(text);
            const QVariant geometry = geometryValue(text);
            if (geometry.isValid())
                return geometry;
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
