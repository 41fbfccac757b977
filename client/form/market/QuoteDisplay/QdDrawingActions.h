#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace QuoteDisplay {
class QdQuoteDisplayWidget;
}

// The drawing commands of the chart window's menu and of the workspace's
// toolbar, on the chart of the page on show. Each returns true when it
// changed the drawings, so that the window brings its menu up to date; the
// chart is repainted by the command. GUI thread only.
class QdDrawingActions
{
public:
    using Refusal = std::function<void(const QString &title, const QString &text)>;

    // The selected drawing's settings dialog; parameters it refuses are
    // reported and leave the drawing as it was.
    static bool edit(QuoteDisplay::QdQuoteDisplayWidget &chart, char decimals, QWidget *parent,
                     const Refusal &refuse);
    static bool toggleLock(QuoteDisplay::QdQuoteDisplayWidget &chart);
    static bool deleteSelected(QuoteDisplay::QdQuoteDisplayWidget &chart);
    static bool deleteUnlocked(QuoteDisplay::QdQuoteDisplayWidget &chart);
};
