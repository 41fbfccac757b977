/*
 * Reads the log files of a folder once, in the constructor, and splits them into messages with
 * level, source file and text. The queries work on that copy, so lines written later are not seen.
 * A message over several lines keeps its full form only for reports; matching looks at its first
 * line.
 */
#include "ClientRunLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

const QList<ClientRunLog::NamedError> &ClientRunLog::namedErrors()
{
    static const QList<NamedError> named = {
        {QStringLiteral("返回错误.ErrorID=31, ErrorMsg=CTP:资金不足"),
         "the broker refuses the script's order for funds (refuse-request): the adapters log every error answer"},
        {QStringLiteral("返回错误.ErrorID=31, ErrorMsg=CTP:账户已被限制开仓"),
         "the broker refuses the script's opening order (refuse-orders), shown on the trader's row: the adapters "
         "log every error answer"},
    };
    return named;
}

ClientRunLog::ClientRunLog(const QString &folder)
{
    // "%datetime %level[%fbase:%line] %msg"; a line without that start
    // continues the message before it.
    static const QRegularExpression shape(
        "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2},\\d{3} (\\w+)\\[([^:\\]]*):\\d+\\] (.*)$");
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        // A file that cannot be opened is left out; if nothing could be read, isEmpty() tells the
        // caller.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString &text : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match = shape.match(text);
            // After the time, "ERROR[A.cpp:12] no funds" gives level ERROR, file A.cpp and text
            // "no funds". A line of another shape is added to the message before it, or dropped if
            // there is none yet.
            if (match.hasMatch())
                lines.append(Line{text, match.captured(1), match.captured(2), match.captured(3)});
            else if (!lines.isEmpty())
                lines.last().whole += '\n' + text;
        }
    }
}

QStringList ClientRunLog::unnamedErrors() const
{
    QStringList unnamed;
    for (const Line &line : lines) {
        if (line.level != QLatin1String("ERROR"))
            continue;
        // Part of the text is enough for a match, so an entry also covers messages with more
        // around it.
        const bool named = std::any_of(namedErrors().begin(), namedErrors().end(),
                                       [&line](const NamedError &entry) { return line.text.contains(entry.text); });
        if (!named)
            unnamed.append(line.whole);
    }
    return unnamed;
}

int ClientRunLog::count(const QString &level, const QString &file, const QString &text) const
{
    return int(std::count_if(lines.begin(), lines.end(), [&](const Line &line) {
        // Level and file must match exactly, the text only at the end: " 200" counts "bars 200"
        // but not "bars 1200".
        return line.level == level && line.file == file && line.text.endsWith(text);
    }));
}

bool ClientRunLog::isEmpty() const
{
    return lines.isEmpty();
}
