#pragma once

#include "form/market/QuoteDisplay/QdChartMenu.h"

#include <QString>
#include <Qt>

#include <functional>
#include <memory>

class QMenu;
class QMouseEvent;
class QPoint;
class QWidget;
class QdChartPages;

namespace QuoteDisplay {
class QdBarWidgetControl;
class QdQuoteDisplayWidget;
}

// The chart window's mouse presses on its charts and what they open: the
// indicator menu of a pane title, and the right-click menu (QdChartMenu)
// with the drawing commands on the chart on show (settings, lock, delete,
// delete all), the custom list, the pane count and the window's layout; a
// right press while a drawing tool is active only cancels the tool. GUI
// thread only.
class QdChartMenus
{
public:
    // Shows a failure box; tests replace it, as the box is modal.
    using CriticalBox = std::function<void(QWidget *parent, const QString &title, const QString &text)>;

    // What the menus ask of the window.
    struct Host
    {
        // The instrument on show; an empty id for none.
        std::function<QString()> shownId;
        // Its price decimals.
        std::function<int()> decimals;
        // One may draw on the chart on show.
        std::function<bool()> canDraw;
        std::function<void(Qt::Orientation orientation)> openWidget;
        std::function<void()> closeWidget;
    };

    QdChartMenus(QWidget *window, QdChartPages &pages, Host host);
    ~QdChartMenus();

    QMenu *menu() const;
    // A mouse press on a chart's widget; true when it was taken.
    bool press(QuoteDisplay::QdBarWidgetControl *pressed, QMouseEvent *event);
    // After every drawing action, a page change and a cancelled tool.
    void updateState();
    void setPaneCount(int count);
    void deleteDrawing();
    void deleteAllDrawings();
    void setCriticalBox(CriticalBox box);

private:
    QdChartMenu::Commands commands();
    QdChartMenu::DrawingState drawingState() const;
    void openPaneMenu(QuoteDisplay::QdBarWidgetControl *control, int pane, const QPoint &corner);
    // A drawing command on the chart on show; the menu follows what it
    // changed.
    void drawingAction(const std::function<bool(QuoteDisplay::QdQuoteDisplayWidget &)> &action);

    QWidget *window;
    QdChartPages &pages;
    Host host;
    CriticalBox criticalBox;
    std::unique_ptr<QdChartMenu> contextMenu;
};
