#pragma once

#include <QMetaType>

// What a pane or dock of the market workspace shows. 0, 1 and 6 double as the
// market of a quote list; the values are stored in Settings.ini.
enum StackedWidgetShowType {
    StackedWidgetShowType_FuturesQuote = 0,
    StackedWidgetShowType_OptionQuote = 1,
    StackedWidgetShowType_KLine = 2,
    StackedWidgetShowType_TimeShare = 3,
    StackedWidgetShowType_None = 4,
    StackedWidgetShowType_Navigation = 5,
    StackedWidgetShowType_OuterQuote = 6,
};

Q_DECLARE_METATYPE(StackedWidgetShowType)
