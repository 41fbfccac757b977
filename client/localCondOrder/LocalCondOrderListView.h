#pragma once

#include "localCondOrder/CondOrderDialogServices.h"
#include "localCondOrder/CondOrderListBoxes.h"
#include "model/LocalCondOrderState.h"
#include "model/LocalPriceCondOrderModel.h"
#include "model/LocalTimeCondOrderModel.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class CondOrderGridTab;
class CondOrderRollOverTab;
class CondOrderStrategyTab;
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
// engine. The view keeps the price and time tabs, whose slots are its
// published face; the grid, roll-over and algorithmic tabs are parts of
// their own (CondOrderGridTab, CondOrderRollOverTab, CondOrderStrategyTab),
// each given its table, its engine and the boxes (CondOrderListBoxes), and
// every tab is laid out by CondOrderTableSetup. GUI thread; the engines'
// reports arrive queued from their threads.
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
    LocalPriceCondOrderManager &priceEngine() const;
    LocalTimeCondOrderManager &timeEngine() const;

    // Refuses (with its message) the modification of a triggered or expired
    // conditional order.
    bool modificationRefused(LocalCondOrderState state);

    void setUpPriceTab();
    void setUpTimeTab();
    void connectPriceAndTimeEngines();

    void setPriceCondOrderRow(const LocalPriceCondOrderModel &order, int row);
    void updatePriceCondOrderRow(const LocalPriceCondOrderModel &order, int row);
    void setTimeCondOrderRow(const LocalTimeCondOrderModel &order, int row);
    void updateTimeCondOrderRow(const LocalTimeCondOrderModel &order, int row);
    // Sends the selected rows' orders that are in state from with state to.
    void changePriceCondOrderState(LocalCondOrderState from, LocalCondOrderState to);
    void timeCondOrderDeleted(int id);
    // The engine could not delete the order: its row shows again, and why.
    void timeCondOrderNotDeleted(int id, const QString &why);
    // Starts the selected time order that the engine paused.
    void startTimeCondOrder();

    Services services;
    CondOrderListBoxes boxes;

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

    std::unique_ptr<Ui::LocalCondOrderListViewClass> ui;
    std::unique_ptr<CondOrderStrategyTab> strategyTab;
    std::unique_ptr<CondOrderGridTab> gridTab;
    std::unique_ptr<CondOrderRollOverTab> rollOverTab;
};
