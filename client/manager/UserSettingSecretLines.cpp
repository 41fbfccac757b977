#include "manager/UserSettingSecretLines.h"

#include "manager/UserSettingManager.h"
#include "util/IniValueText.h"
#include "util/SecretCipher.h"

namespace {

const QByteArray kByteOrderMark("\xef\xbb\xbf");

bool isBreak(char c)
{
    return c == '\n' || c == '\r';
}

// What Qt passes over before a line.
bool isLineSpace(char c)
{
    return c == ' ' || c == '\t' || isBreak(c);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One line as Qt's INI reader takes it: [begin, end), its first unquoted
// '=' (-1 for none).
struct IniLine
{
    int begin = 0;
    int end = 0;
    int equals = -1;
};

// After a backslash at `at`: the character it escapes, a line break of two
// characters ("\r\n" or "\n\r") taken whole.
int afterEscape(const QByteArray &text, int at)
{
    if (at >= text.size())
        return at;
    const char escaped = text.at(at++);
    if (at < text.size()) {
        const char next = text.at(at);
        if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
            ++at;
    }
    return at;
}

// The next line from *at as Qt reads it; false at the text's end.
bool nextIniLine(const QByteArray &text, int *at, IniLine *line)
{
    int begin = *at;
    while (begin < text.size() && isLineSpace(text.at(begin)))
        ++begin;
    int equals = -1;
    bool inQuotes = false;
    int i = begin;
    while (i < text.size()) {
        const char c = text.at(i++);
        if (c == '=') {
            if (!inQuotes && equals < 0)
                equals = i - 1;
        } else if (isBreak(c)) {
            if (i == begin + 1) {
                ++begin;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            i = afterEscape(text, i);
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == begin + 1) {
                // A comment: passed over with the spaces and breaks after it.
                while (i < text.size() && !isBreak(text.at(i)))
                    ++i;
                while (i < text.size() && isLineSpace(text.at(i)))
                    ++i;
                begin = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    *at = i;
    *line = {begin, i, equals};
    return i > begin;
}

// Whether the section a line names is the top level.
bool isTopLevel(const QByteArray &text, const IniLine &line)
{
    const int close = text.indexOf(']', line.begin);
    const int nameEnd = close < 0 || close >= line.end ? line.end : close;
    return text.mid(line.begin + 1, nameEnd - line.begin - 1).trimmed().compare("general", Qt::CaseInsensitive) == 0;
}

QString keyOf(const QByteArray &text, const IniLine &line)
{
    int end = line.equals;
    while (end > line.begin && isBlank(text.at(end - 1)))
        --end;
    return IniValueText::readKey(text.mid(line.begin, end - line.begin));
}

int lineEnd(const QByteArray &text, int at)
{
    while (at < text.size() && !isBreak(text.at(at)))
        ++at;
    return at;
}

int afterBreak(const QByteArray &text, int at)
{
    if (at < text.size() && text.at(at) == '\r' && at + 1 < text.size() && text.at(at + 1) == '\n')
        return at + 2;
    return std::min(at + 1, int(text.size()));
}

bool isValueCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
           || c == ':';
}

// A line that holds nothing but what the rest of a broken enciphered value
// holds: a quote, base64 digits and ':', '=' signs, a quote, then spaces and
// tabs and maybe a comment.
bool isValueRest(const QByteArray &line)
{
    int i = 0;
    const auto skip = [&](auto belongs) {
        while (i < line.size() && belongs(line.at(i)))
            ++i;
    };
    if (i < line.size() && line.at(i) == '"')
        ++i;
    skip(isValueCharacter);
    skip([](char c) { return c == '='; });
    if (i < line.size() && line.at(i) == '"')
        ++i;
    if (i == 0)
        return false;
    skip(isBlank);
    return i == line.size() || line.at(i) == ';';
}

QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

// Whether the value with the line after it can be an enciphered one, the
// line breaks in it inserted into one (left out) or each standing for a
// character it lost.
bool continuesValue(const QByteArray &value, const QByteArray &rest)
{
    QByteArray inserted = value + rest;
    inserted.replace('\r', QByteArray()).replace('\n', QByteArray());
    QByteArray replaced = value + 'A' + rest;
    replaced.replace("\r\n", "A").replace('\r', 'A').replace('\n', 'A');
    return SecretCipher::couldHoldValue(latin1(inserted)) || SecretCipher::couldHoldValue(latin1(replaced));
}

// The secret's line from `begin`, its value from `valueBegin`, with the
// lines after it that hold the rest of its value.
UserSettingSecretLines::Line secretLine(const QByteArray &text, const QString &name, int begin, int valueBegin)
{
    const int end = lineEnd(text, valueBegin);
    const QByteArray value = text.mid(valueBegin, end - valueBegin);
    // The lines of a rest's shape after it go with it when, all of them,
    // they can make an enciphered value with it. Fewer of them never could:
    // a text that can hold such a value still can with more after it.
    int restEnd = end;
    for (int next = afterBreak(text, end); next < text.size(); next = afterBreak(text, restEnd)) {
        const int nextEnd = lineEnd(text, next);
        if (!isValueRest(text.mid(next, nextEnd - next)))
            break;
        restEnd = nextEnd;
    }
    const int rest = afterBreak(text, end);
    const int valueEnd = restEnd > end && continuesValue(value, text.mid(rest, restEnd - rest)) ? restEnd : end;
    return {name, begin, afterBreak(text, valueEnd), text.mid(valueBegin, valueEnd - valueBegin)};
}

} // namespace

QVector<UserSettingSecretLines::Line> UserSettingSecretLines::find(const QByteArray &text)
{
    QVector<Line> lines;
    bool topLevel = true;
    int at = 0;
    // Qt passes over a byte-order mark only to see a section right after it;
    // a key there keeps the mark's bytes.
    if (text.startsWith(kByteOrderMark)) {
        int afterMark = kByteOrderMark.size();
        IniLine line;
        if (nextIniLine(text, &afterMark, &line) && text.at(line.begin) == '[') {
            topLevel = isTopLevel(text, line);
            at = afterMark;
        }
    }
    for (int from = at;; from = at) {
        IniLine line;
        if (!nextIniLine(text, &at, &line))
            break;
        if (text.at(line.begin) == '[') {
            topLevel = isTopLevel(text, line);
            continue;
        }
        if (!topLevel || line.equals < 0)
            continue;
        const QString name = keyOf(text, line);
        if (!UserSettingManager::isSecretValue(name))
            continue;
        // From the line's start: only spaces and tabs stand before its key.
        int begin = line.begin;
        while (begin > from && isBlank(text.at(begin - 1)))
            --begin;
        lines.append(secretLine(text, name, begin, line.equals + 1));
        at = lines.last().end;
    }
    return lines;
}

std::optional<UserSettingSecretLines::Line> UserSettingSecretLines::last(const QByteArray &text, const QString &name)
{
    const QVector<Line> lines = find(text);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->name == name)
            return *it;
    }
    return std::nullopt;
}

QByteArray UserSettingSecretLines::without(const QByteArray &text, const QVector<Line> &lines)
{
    QByteArray kept;
    int from = 0;
    for (const Line &line : lines) {
        kept += text.mid(from, line.begin - from);
        from = line.end;
    }
    return kept + text.mid(from);
}
