#pragma once

#include "localCondOrder/CondOrderDialogServices.h"
#include "model/GridCondModel.h"
#include "model/LocalCondOrderState.h"
#include "model/LocalPriceCondOrderModel.h"
#include "model/LocalTimeCondOrderModel.h"
#include "model/PositionStrategyModel.h"
#include "model/StrategyModel.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class LocalPositionStrategyManager;
class LocalStrategyManager;
class QAction;
class QMenu;
class QTableWidget;

namespace Ui {
class LocalCondOrderListViewClass;
}

// The trading window's list of the orders the client watches or executes
// itself, one tab per kind: price and time conditional orders, grid orders,
// roll-overs and algorithmic orders. It owns no order state: each tab
// mirrors the rows its engine reports, and every change is asked of the
// engine. GUI thread; the engines' reports arrive queued from their threads.
class LocalCondOrderListView : public QWidget
{
    Q_OBJECT

public:
    // The engines and boxes the list works with; members left empty are the
    // process-wide engines and modal boxes. Tests give their own.
    struct Services : CondOrderDialogServices
    {
        LocalPositionStrategyManager *rollOverEngine = nullptr;
        LocalStrategyManager *strategyEngine = nullptr;
        // A Yes/No question; true on Yes.
        std::function<bool(QWidget *parent, const QString &title, const QString &text)> confirm;
    };

    explicit LocalCondOrderListView(QWidget *parent = nullptr);
    explicit LocalCondOrderListView(Services services, QWidget *parent = nullptr);
    ~LocalCondOrderListView() override;

public slots:
    void slotInitTableWidget(QList<LocalPriceCondOrderModel> orders);
    void slotAddPriceCondOrder(LocalPriceCondOrderModel order);
    void slotUpdatePriceCondOrder(LocalPriceCondOrderModel order);
    void slotDeletePriceCondOrder(int id);
    void slotStatePriceCondOrder(int id, LocalCondOrderState state, QString text);
    void updatePriceCondOrderActionTriggeredSlot();
    void deletePriceCondOrderActionTriggeredSlot();
    void StartPriceCondOrderActionTriggeredSlot();
    void PausePriceCondOrderActionTriggeredSlot();
    void priceCondOrderTableMenuRequestedSlot(QPoint pos);
    void slotInitTimeCondOrderTableWidget(QList<LocalTimeCondOrderModel> orders);
    void slotAddTimeCondOrder(LocalTimeCondOrderModel order);
    void slotUpdateTimeCondOrder(LocalTimeCondOrderModel order);
    void slotStateTimeCondOrder(int id, LocalCondOrderState state, QString text);
    void updateTimeCondOrderActionTriggeredSlot();
    void deleteTimeCondOrderActionTriggeredSlot();
    void timeCondOrderTableMenuRequestedSlot(QPoint pos);

private:
    struct Column
    {
        const char *header;
        int width;
        bool hidden;
    };

    LocalPriceCondOrderManager &priceEngine() const;
    LocalTimeCondOrderManager &timeEngine() const;
    LocalGridCondManager &gridEngine() const;
    LocalPositionStrategyManager &rollOverEngine() const;
    LocalStrategyManager &strategyEngine() const;

    // The shared table set-up; the menu gets its actions in that order.
    QMenu *setUpTable(QTableWidget *table, const QList<Column> &columns, const QStringList &actions,
                      const char *menuName);
    void refuse(const QString &title, const QString &text);
    bool confirm(const QString &title, const QString &text);
    // Refuses (with its message) the modification of a triggered or expired
    // conditional order.
    bool modificationRefused(LocalCondOrderState state);
    // Opens the menu at the cursor.
    static void openMenu(QMenu *menu);

    void setUpPriceTab();
    void setUpTimeTab();
    void connectPriceAndTimeEngines();
    void setUpStrategyTab();
    void setUpGridTab();
    void setUpRollOverTab();

    void setPriceCondOrderRow(const LocalPriceCondOrderModel &order, int row);
    void updatePriceCondOrderRow(const LocalPriceCondOrderModel &order, int row);
    void setTimeCondOrderRow(const LocalTimeCondOrderModel &order, int row);
    void updateTimeCondOrderRow(const LocalTimeCondOrderModel &order, int row);
    // Sends the selected rows' orders that are in state from with state to.
    void changePriceCondOrderState(LocalCondOrderState from, LocalCondOrderState to);
    void timeCondOrderDeleted(int id, bool deleted);
    // Starts the selected time order that the engine paused.
    void startTimeCondOrder();

    void setGridCondRow(const GridCondModel &grid, int row);
    void updateGridCondRow(const GridCondModel &grid, int row);
    void startGridCond();
    void stopGridCond();
    void updateGridCond();
    void deleteGridCond();
    void gridCondMenuRequested();

    void setPositionStrategyRow(const PositionStrategyModel &model, int row);
    void updatePositionStrategyRow(const PositionStrategyModel &model, int row);
    void startPositionStrategy();
    void pausePositionStrategy();
    void stopPositionStrategy();
    void positionStrategyMenuRequested();

    void setStrategyRow(const StrategyModel &model, int row);
    void updateStrategyRow(const StrategyModel &model, int row);
    void startStrategy();
    void pauseStrategy();
    void stopStrategy();
    void showStrategyLog();
    void strategyMenuRequested();

    Services services;

    QList<LocalPriceCondOrderModel> priceCondOrderList;
    QMenu *priceCondOrderMenu = nullptr;
    QAction *updatePriceCondOrderAction = nullptr;
    QAction *deletePriceCondOrderAction = nullptr;
    QAction *StartPriceCondOrderAction = nullptr;
    QAction *PausePriceCondOrderAction = nullptr;

    QList<LocalTimeCondOrderModel> timeCondOrderList;
    QMenu *timeCondOrderMenu = nullptr;
    QAction *startTimeCondOrderAction = nullptr;
    QAction *updateTimeCondOrderAction = nullptr;
    QAction *deleteTimeCondOrderAction = nullptr;

    QList<GridCondModel> gridCondList;
    QMenu *gridCondMenu = nullptr;
    QAction *startGridCondAction = nullptr;
    QAction *stopGridCondAction = nullptr;
    QAction *updateGridCondAction = nullptr;
    QAction *deleteGridCondAction = nullptr;

    QList<PositionStrategyModel> positionStrategyList;
    QMenu *positionStrategyMenu = nullptr;
    QAction *startPositionStrategyAction = nullptr;
    QAction *stopPositionStrategyAction = nullptr;
    QAction *pausePositionStrategyAction = nullptr;

    QList<StrategyModel> strategyList;
    QMenu *strategyMenu = nullptr;
    QAction *startStrategyAction = nullptr;
    QAction *stopStrategyAction = nullptr;
    QAction *pauseStrategyAction = nullptr;

    std::unique_ptr<Ui::LocalCondOrderListViewClass> ui;
};
