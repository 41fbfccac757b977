#pragma once

#include "form/market/BaseForm.h"

// The navigation pane of a new dock until the shell installs its own
// (MarketDockForm::setNavigationFactory): an empty pane with the base
// context menu, so that the dock can still be split or closed.
class NavigationPlaceholder : public BaseForm
{
    Q_OBJECT

public:
    NavigationPlaceholder();

    void showInstrument(QString instrumentId, int period, StackedWidgetShowType page) override;
    void setConnect(bool linked) override;
};
