#pragma once

#include "form/trade/panel/InputOrderFormServices.h"

class NormalInputWidget;

// The shell's part of the trading window: the views and dialogs of the
// libraries above the trading panels, each run modally on the stack, and
// the client's process-wide services for the rest. The click-price windows
// are not part of this client yet, so their hooks stay empty. GUI thread.
class TradingWindowServices
{
public:
    static InputOrderFormServices create();
    // The grid and conditional-order dialogs of the standard order widget.
    static void installOrderDialogs(NormalInputWidget *widget);
};
