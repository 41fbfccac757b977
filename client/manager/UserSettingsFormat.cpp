/*
 * Gives QSettings a format that carries the remembered secrets through as raw bytes. read() cuts
 * the file into lines, follows the section headers and fills the map, with a secret as the
 * QByteArray storedSecret() cuts from the file and other values decoded by IniValueText. write()
 * groups the map by section again, and keptAsStored() picks out by key and type the values that go
 * back unencoded. The type is thus the link between the two: a secret turned into a QString on the
 * way is encoded like other text.
 */
#include "manager/UserSettingsFormat.h"

#include "manager/UserSettingManager.h"
#include "util/IniValueText.h"
#include "util/SecretCipher.h"

#include <QIODevice>
#include <QMap>
#include <QVector>

#include <algorithm>

namespace {

// One line of the file: [begin, end) without its line break.
struct Line
{
    int begin;
    int end;
};

// Gives offsets instead of copies, so that storedSecret() can take the bytes of two lines together
// with the break between them. "a\r\nb" gives [0,1) and [3,4).
QVector<Line> splitLines(const QByteArray &data)
{
    QVector<Line> lines;
    int begin = 0;
    for (int i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (c != '\n' && c != '\r')
            continue;
        lines.append({begin, i});
        if (c == '\r' && i + 1 < data.size() && data.at(i + 1) == '\n')
            ++i;
        begin = i + 1;
    }
    // A last line without a line break still counts; a text that ends in one adds no empty line.
    if (begin < data.size())
        lines.append({begin, int(data.size())});
    return lines;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// "[name]": the section's key prefix ("" for the top level).
QString sectionOf(const QByteArray &line)
{
    const int close = line.indexOf(']');
    const QByteArray name = (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    // "[General]" means the top level, so a section really of that name stands as "[%General]" and
    // its keys get the prefix "General/". sectionLine() does the reverse.
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(name.mid(1)) + QLatin1Char('/');
    return IniValueText::readKey(name) + QLatin1Char('/');
}

QByteArray sectionLine(const QString &section)
{
    if (section.isEmpty())
        return QByteArrayLiteral("[General]\n");
    if (section.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0)
        return QByteArrayLiteral("[%General]\n");
    return '[' + IniValueText::writtenKey(section) + "]\n";
}

// A setting's line from its first character: where its key ends (spaces
// before the '=' left out), its '=' (-1 for a line with none) and where its
// value ends (at an unquoted ';' or the line's end). A backslash hides the
// character after it; a quote hides what follows up to the next.
struct Setting
{
    int keyEnd = -1;
    int equals = -1;
    int valueEnd = -1;
};

// For the line a = "x;y" ;c from 0, equals is 2, keyEnd 1 and valueEnd 10: the first ';' is
// quoted, the second ends the value.
Setting settingOf(const QByteArray &line, int start)
{
    Setting setting;
    bool inQuotes = false;
    int i = start;
    for (; i < line.size(); ++i) {
        const char c = line.at(i);
        if (c == '\\')
            ++i;
        else if (c == '"')
            inQuotes = !inQuotes;
        else if (c == '=' && !inQuotes && setting.equals < 0)
            setting.equals = i;
        else if (c == ';' && !inQuotes)
            break;
    }
    // A backslash as the line's last character moves i one past the size, hence the limit.
    setting.valueEnd = std::min(i, int(line.size()));
    setting.keyEnd = setting.equals;
    while (setting.keyEnd > start && (line.at(setting.keyEnd - 1) == ' ' || line.at(setting.keyEnd - 1) == '\t'))
        --setting.keyEnd;
    return setting;
}

// A secret's stored bytes from just after its '=': the rest of its line, and
// the line after it when a line break fell into a damaged prefix.
QByteArray storedSecret(const QByteArray &data, const QVector<Line> &lines, int *line, int valueBegin)
{
    const QByteArray rest = data.mid(valueBegin, lines[*line].end - valueBegin);
    if (*line + 1 >= lines.size())
        return rest;
    const QString alone = UserSettingsFormat::secretText(rest);
    // A value that can be judged by its own line never takes the next one, which is then a setting
    // of its own.
    if (SecretCipher::isEnciphered(alone) || SecretCipher::looksDamaged(alone))
        return rest;
    const QByteArray joined = data.mid(valueBegin, lines[*line + 1].end - valueBegin);
    if (!SecretCipher::looksDamaged(UserSettingsFormat::secretText(joined)))
        return rest;
    // Moves the loop index of read(), so that the joined line is not read again as a setting.
    ++*line;
    return joined;
}

bool keptAsStored(const QString &key, const QVariant &value)
{
    return value.userType() == QMetaType::QByteArray && UserSettingManager::isSecretValue(key);
}

} // namespace

QSettings::Format UserSettingsFormat::format()
{
    // The static makes the registration happen once, even with several threads calling. Each
    // registration would otherwise use up another of the limited custom formats QSettings has.
    static const QSettings::Format registered = QSettings::registerFormat(QStringLiteral("ini"), &read, &write);
    return registered;
}

QString UserSettingsFormat::secretText(const QByteArray &stored)
{
    // With its size: a NUL is one more damaged byte, not the text's end.
    const QString text = QString::fromLatin1(stored.constData(), stored.size());
    int begin = 0;
    int end = text.size();
    while (begin < end && (text.at(begin) == QLatin1Char(' ') || text.at(begin) == QLatin1Char('\t')))
        ++begin;
    while (end > begin && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QLatin1Char('\t')))
        --end;
    // The size check keeps a lone quote from counting as both ends. One pair is removed, and
    // spaces inside it stay.
    if (end - begin >= 2 && text.at(begin) == QLatin1Char('"') && text.at(end - 1) == QLatin1Char('"')) {
        ++begin;
        --end;
    }
    return text.mid(begin, end - begin);
}

bool UserSettingsFormat::read(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray data = device.readAll();
    const QVector<Line> lines = splitLines(data);
    QString section;
    for (int n = 0; n < lines.size(); ++n) {
        const QByteArray line = data.mid(lines[n].begin, lines[n].end - lines[n].begin);
        int start = 0;
        while (start < line.size() && isSpace(line.at(start)))
            ++start;
        if (start == line.size() || line.at(start) == ';')
            continue;
        if (line.at(start) == '[') {
            section = sectionOf(line.mid(start));
            continue;
        }
        const Setting setting = settingOf(line, start);
        // A line without '=' gives no setting, so the next write leaves it out.
        if (setting.equals < 0)
            continue;
        const QString key = section + IniValueText::readKey(line.mid(start, setting.keyEnd - start));
        if (UserSettingManager::isSecretValue(key)) {
            // Starts after the '=' and ignores valueEnd, so a ';' in the secret stays part of it.
            // The offset is worked out before storedSecret() can move n. Of duplicate keys the
            // last one in the file wins, here and below.
            map.insert(key, storedSecret(data, lines, &n, lines[n].begin + setting.equals + 1));
            continue;
        }
        map.insert(key, IniValueText::read(line.mid(setting.equals + 1, setting.valueEnd - setting.equals - 1)));
    }
    return true;
}

bool UserSettingsFormat::write(QIODevice &device, const QSettings::SettingsMap &map)
{
    // The top level has the empty name, which QMap sorts first, so its keys come before those of
    // the sections.
    QMap<QString, QByteArray> sections;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Only the first slash separates the section: "a/b/c" goes to section "a" with the key
        // "b/c".
        const int slash = it.key().indexOf(QLatin1Char('/'));
        QByteArray &lines = sections[slash < 0 ? QString() : it.key().left(slash)];
        lines += IniValueText::writtenKey(slash < 0 ? it.key() : it.key().mid(slash + 1));
        lines += '=';
        lines += keptAsStored(it.key(), it.value()) ? it.value().toByteArray() : IniValueText::written(it.value());
        lines += '\n';
    }
    QByteArray text;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        if (!text.isEmpty())
            text += '\n';
        text += sectionLine(it.key()) + it.value();
    }
    // A short write counts as a failure too, as the file would then lack settings.
    return device.write(text) == text.size();
}
