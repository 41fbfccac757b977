#pragma once

#include <QFontMetrics>
#include <QList>
#include <QString>
#include <QStringList>

// A settlement statement's table as brokers print it: cells padded by
// character count, a Han character counting two columns.
inline QStringList statementTableLines()
{
    return {
        QStringLiteral("|   合约   |  买持  |  买均价  |  昨结算  |  投/保 |"),
        QStringLiteral("|  rb2405  |   3    | 3950.00  | 3950.00  |  投机  |"),
        QStringLiteral("|  m2405   |   0    |   0.00   | 3150.00  |  套保  |"),
    };
}

// The pixel offsets of a line's column rules '|' under the font.
inline QList<int> ruleOffsets(const QFontMetrics &metrics, const QString &line)
{
    QList<int> offsets;
    for (int i = line.indexOf(QLatin1Char('|')); i >= 0; i = line.indexOf(QLatin1Char('|'), i + 1))
        offsets.append(metrics.horizontalAdvance(line.left(i)));
    return offsets;
}

// Whether every line of statementTableLines() puts its rules where the
// first one does, under the font.
inline bool statementRulesLineUp(const QFont &font)
{
    const QFontMetrics metrics(font);
    const QStringList lines = statementTableLines();
    for (const QString &line : lines) {
        if (ruleOffsets(metrics, line) != ruleOffsets(metrics, lines.first()))
            return false;
    }
    return true;
}
