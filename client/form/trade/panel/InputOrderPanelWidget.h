#pragma once

#include "manager/trade/TraderDataManager.h"
#include "model/LOCOrderModel.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class LOCTradeProcessManager;
class MarketInstrumentManager;
class MarketProductManager;
class QAction;
class QMenu;
class TableColumnFit;

namespace Ui {
class InputOrderPanelWidgetClass;
}

// The trading window's "委托" tab: the orders of the ticked accounts, newest
// first, filtered (all, cancelled, cancellable), with cancels of the selected
// order (context menu, double click) and of every cancellable order at once.
// It keeps its own merged copy of the orders and refills only the visible
// rows, in a rebuild deferred by a short timer so that a burst of updates
// costs one refill. GUI thread only.
class InputOrderPanelWidget : public QWidget
{
    Q_OBJECT

public:
    // Null members stand for the process-wide managers.
    struct Services
    {
        TraderDataManager *traders = nullptr;
        LOCTradeProcessManager *engine = nullptr;
        MarketInstrumentManager *instruments = nullptr;
        MarketProductManager *products = nullptr;
    };

    // Filters, as `filter` holds them.
    enum Filter : int {
        FilterAll = 0,
        FilterCancelled = 1,
        FilterCancellable = 2,
    };

    static constexpr int kColumnCount = 15;
    static constexpr int kRebuildMs = 150;
    static constexpr int kFilterRebuildMs = 50;

    explicit InputOrderPanelWidget(QWidget *parent = nullptr);
    InputOrderPanelWidget(QWidget *parent, const Services &services);
    ~InputOrderPanelWidget() override;

    void updateOrders(const QList<LOCOrderModel> &orders, TraderDataManager::OrderChangeType type);
    void removeAccountRows(QString accountKey);
    void updateRowData(int row, const LOCOrderModel &order);
    void setRowBackgroundColor(int row, QColor color);

    static bool isCancellable(const LOCOrderModel &order);
    // Column 3: the status, and for a refused order the broker's or the
    // exchange's reason.
    static QString statusText(const LOCOrderModel &order);

    // The least width at which the table shows the columns it never leaves
    // out without scrolling sideways.
    int leastReadableWidth() const;

    const QList<LOCOrderModel> &orderList() const { return orders; }
    int currentFilter() const { return filter; }
    bool oneKeyCancelRunning() const { return cancellingAll; }

    // Pause between the cancels of the one-key cancel.
    int cancelPaceMs = 100;

public slots:
    void cancelSelectedOrder();
    void cancelAllOrders();
    void rebuildTable();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setupTable();
    void requestRebuild(int ms);
    void setFilter(int value);
    void scrollValueChanged(int value);
    // Copies the changing fields into the listed order of the same key and
    // account; false when none is listed.
    bool mergeProgress(const LOCOrderModel &order);
    // Checks the guard and sends the cancel; false when it was not sent.
    bool sendCancel(const LOCOrderModel &order, bool logLine);

    std::unique_ptr<Ui::InputOrderPanelWidgetClass> ui;
    Services services;
    bool rebuildPending = false;
    QList<LOCOrderModel> orders;
    int filter = FilterAll;
    int visibleRowCount = 10;
    int firstVisibleRow = 0;
    QMenu *contextMenu = nullptr;
    QAction *cancelAction = nullptr;
    TableColumnFit *columnFit = nullptr;
    // The one-key cancel's paced loop runs; the button stays disabled.
    bool cancellingAll = false;
};
