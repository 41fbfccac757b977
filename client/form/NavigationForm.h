#pragma once

#include "form/market/BaseForm.h"

// What an empty dock of a workspace shows: a column of buttons with which the
// user turns the dock into a quote list, splits it or closes it. The pane only
// emits BaseForm's signals; the dock and its workspace carry them out. The
// overseas button is there only when an overseas market server is configured.
// GUI thread only.
class NavigationForm : public BaseForm
{
    Q_OBJECT

public:
    NavigationForm();

    void showInstrument(QString instrumentID, int period, StackedWidgetShowType type) override;
    void setConnect(bool linked) override;
    void changeMarket(StackedWidgetShowType market) override;

protected:
    // Taken and dropped: a press on the pane reaches neither the dock nor the
    // base's context menu.
    void mousePressEvent(QMouseEvent *event) override;
};
