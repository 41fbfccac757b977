#pragma once

#include "form/market/StackedWidgetShowType.h"

#include <QString>

class QuoteForm;

// What one dock of a market workspace shows; saved per dock in Settings.ini.
struct DockEntry
{
    // 0, 1, 6 a quote list of that market, 2 K-line, 3 time-share, 5 navigation.
    int WidgetType = StackedWidgetShowType_FuturesQuote;
    QString InstrumentID;
    bool IsConnet = false;
    // K-line period in minutes.
    int KLineType = 5;
    // Null while the dock shows a navigation pane; the dock owns the form.
    QuoteForm *form = nullptr;
};
