#pragma once

#include "model/StrategyModel.h"

#include <QList>
#include <QObject>

class CondOrderListBoxes;
class LocalStrategyManager;
class QAction;
class QMenu;
class QTableWidget;

// The algorithmic orders' tab of the conditional-order list: mirrors the
// rows the strategy manager reports, asks it to start, pause or stop the
// selected order, and shows the order's log. GUI thread; the manager's
// reports arrive queued from its thread.
class CondOrderStrategyTab : public QObject
{
    Q_OBJECT

public:
    // The menu and its actions are children of the boxes' dialog parent.
    CondOrderStrategyTab(QTableWidget *table, LocalStrategyManager &engine, const CondOrderListBoxes &boxes);

private:
    void setRow(const StrategyModel &model, int row);
    void updateRow(const StrategyModel &model, int row);
    void menuRequested();
    void start();
    void pause();
    void stop();
    void showLog();

    QTableWidget *const m_table;
    LocalStrategyManager &m_engine;
    const CondOrderListBoxes &m_boxes;
    QList<StrategyModel> m_strategies;
    QMenu *m_menu = nullptr;
    QAction *m_start = nullptr;
    QAction *m_pause = nullptr;
};
