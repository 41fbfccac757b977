#pragma once

#include "form/trade/panel/InputOrderFormServices.h"

class NormalInputWidget;
class QWidget;

// The shell's part of the trading window: the views and dialogs of the
// libraries above the trading panels, each run modally on the stack, and
// the client's process-wide services for the rest, and the click-price
// windows it opens. GUI thread.
class TradingWindowServices
{
public:
    static InputOrderFormServices create();
    // The grid and conditional-order dialogs of the standard order widget.
    static void installOrderDialogs(NormalInputWidget *widget);
    // Sizes a click-price window to the trading window's screen and puts it
    // beside the trading window, before it is shown.
    static void placeClickPriceWindow(QWidget *window, QWidget *tradingWindow);
};
