#pragma once

#include "model/GridCondModel.h"

#include <QList>
#include <QObject>

class CondOrderListBoxes;
class LocalGridCondManager;
class QAction;
class QMenu;
class QTableWidget;

// The grid orders' tab of the conditional-order list: mirrors the rows the
// grid engine reports, and starts, stops, changes (in the grid dialog) and
// deletes the selected grid through the engine; a deletion's row goes when
// the store's answer comes. While the stored grids are not read, a row
// "未加载" says so. GUI thread.
class CondOrderGridTab : public QObject
{
    Q_OBJECT

public:
    // The menu and its actions are children of the boxes' dialog parent.
    CondOrderGridTab(QTableWidget *table, LocalGridCondManager &engine, const CondOrderListBoxes &boxes);

private:
    void setRow(const GridCondModel &grid, int row);
    void updateRow(const GridCondModel &grid, int row);
    void menuRequested();
    void start();
    void stop();
    void change();
    void remove();
    void removed(qint64 id, bool stored, const QString &words);
    void showNotLoaded(bool unread);

    QTableWidget *const m_table;
    LocalGridCondManager &m_engine;
    const CondOrderListBoxes &m_boxes;
    QList<GridCondModel> m_grids;
    QMenu *m_menu = nullptr;
    QAction *m_start = nullptr;
    QAction *m_stop = nullptr;
};
