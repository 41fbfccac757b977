#pragma once

#include "model/PositionStrategyModel.h"

#include <QList>
#include <QObject>

class CondOrderListBoxes;
class LocalPositionStrategyManager;
class QAction;
class QMenu;
class QTableWidget;

// The roll-overs' tab of the conditional-order list: mirrors the rows the
// roll-over engine reports, and asks the engine to start, pause or stop the
// selected roll-over. GUI thread; the engine's reports arrive queued from
// its thread.
class CondOrderRollOverTab : public QObject
{
    Q_OBJECT

public:
    // The menu and its actions are children of the boxes' dialog parent.
    CondOrderRollOverTab(QTableWidget *table, LocalPositionStrategyManager &engine, const CondOrderListBoxes &boxes);

private:
    void setRow(const PositionStrategyModel &model, int row);
    void updateRow(const PositionStrategyModel &model, int row);
    void menuRequested();
    void start();
    void pause();
    void stop();

    QTableWidget *const m_table;
    LocalPositionStrategyManager &m_engine;
    const CondOrderListBoxes &m_boxes;
    QList<PositionStrategyModel> m_rollOvers;
    QMenu *m_menu = nullptr;
    QAction *m_start = nullptr;
    QAction *m_pause = nullptr;
};
