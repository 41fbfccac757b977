#pragma once

#include <QList>
#include <QStringList>

class QMenu;
class QTableWidget;
class QWidget;

// The look every tab of the conditional-order list shares: the columns with
// their widths (scaled) and hidden ones, bold headers, whole-row selection
// in the colours on which the state colours read (SelectionColours), no
// editing, and a context menu whose actions come in the order given. GUI
// thread.
class CondOrderTableSetup
{
public:
    struct Column
    {
        const char *header;
        int width;
        bool hidden;
    };

    // The menu and its actions are the owner's children, named menuName
    // (tests find them there).
    static QMenu *setUp(QTableWidget *table, const QList<Column> &columns, const QStringList &actions,
                        const char *menuName, QWidget *owner);
};
