#pragma once

#include <QPoint>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace QuoteDisplay {
class QdQuoteDisplayWidget;
}

// The chart window's right-click menu: its actions in their order and which
// of them show for what was pressed (a drawing, the chart on show or the
// other one) and what the chart on show holds. The window runs the
// commands; GUI thread only.
class QdChartMenu
{
public:
    struct Commands
    {
        std::function<void()> addCustom;
        std::function<void()> removeCustom;
        std::function<void()> drawSettings;
        std::function<void()> toggleLock;
        std::function<void()> deleteDrawing;
        std::function<void()> deleteAll;
        std::function<void(int panes)> setPaneCount;
        std::function<void()> topBottom;
        std::function<void()> leftRight;
        std::function<void()> close;
    };

    // What the chart on show allows: drawing at all, a drawing selected, that
    // one locked; the K-line page on show.
    struct DrawingState
    {
        bool canDraw = false;
        bool selected = false;
        bool locked = false;
        bool kLinePage = false;
    };

    // What a right press met.
    struct Press
    {
        bool instrumentShown = false;
        bool custom = false;
        bool onDrawing = false;
        bool onVisibleChart = false;
    };

    QdChartMenu(QWidget *parent, Commands commands);

    // The state of a chart one may draw on (null when one may not).
    static DrawingState stateOf(const QuoteDisplay::QdQuoteDisplayWidget *chart, bool kLinePage);

    QMenu *menu() const { return contextMenu; }
    // After every drawing action, a page change and a cancelled tool.
    void showState(const DrawingState &state);
    // Sets the actions for a right press and opens the menu at the point.
    void popupFor(const Press &press, const DrawingState &state, const QPoint &at);
    // The indicator menu of a pane title, dropping down from its corner;
    // chosen gets the graph type picked.
    static void popupPaneMenu(QWidget *parent, int pane, const QPoint &corner,
                              const std::function<void(const QString &type)> &chosen);

private:
    QMenu *contextMenu = nullptr;
    QAction *addCustom = nullptr;
    QAction *removeCustom = nullptr;
    QAction *separator1 = nullptr;
    QAction *drawSettings = nullptr;
    QAction *lock = nullptr;
    QAction *deleteDrawing = nullptr;
    QAction *deleteAll = nullptr;
    QAction *switchView = nullptr;
    QAction *separator2 = nullptr;
    QAction *topBottom = nullptr;
    QAction *leftRight = nullptr;
    QAction *close = nullptr;
};
