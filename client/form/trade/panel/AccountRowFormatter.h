#pragma once

#include "model/TraderDataManagerTypes.h"

#include <QColor>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

// What each column of the account table says about an account: its header,
// its width and how soon it gives way in a narrow pane, and a cell's text,
// colour and tool tip. Plain functions of the record; the account panel
// puts them on its items (the tick box of column 0 and the report button of
// column 5 are the panel's own). Any thread.
class AccountRowFormatter
{
    Q_DECLARE_TR_FUNCTIONS(AccountRowFormatter)

public:
    using TraderData = TraderDataManagerTypes::TraderData;

    static constexpr int columnCount = 19;
    enum Column {
        Column_Tick = 0,
        Column_Ratio = 3,
        Column_State = 4,
        Column_Report = 5,
    };

    struct Cell
    {
        Cell() = default;
        Cell(QString text, QColor foreground = QColor(), QString toolTip = QString(), bool struckOut = false)
            : text(std::move(text)), foreground(foreground), toolTip(std::move(toolTip)), struckOut(struckOut)
        {
        }

        QString text;
        // Invalid: the table's own colour.
        QColor foreground;
        QString toolTip;
        // The ratio of an account while ratio ordering is off.
        bool struckOut = false;
    };

    static QStringList headerLabels();
    // Pixels before the interface's scale.
    static QVector<int> baseWidths();
    // Where the pane is too narrow for every column, the highest rank gives
    // way first (TableColumnFit); 0 always stays.
    static QVector<int> dropRanks();

    // stateText: the trader data's words for the account's state, a
    // refused login's reason in place of the state that follows it;
    // ratioApplied: ratio ordering is on.
    static Cell cell(const TraderData &account, int column, const QString &stateText, bool ratioApplied);

private:
    static Cell stateCell(const TraderData &account, const QString &stateText);
    static Cell ratioCell(double ratio, bool applied);
    static Cell profitCell(double value);
};
