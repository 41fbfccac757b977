#pragma once

#include <QPoint>
#include <Qt>

#include <functional>

namespace QuoteDisplay {

class QdAxisClass;
class QdChartView;
class QdDrawingEditor;

// How the mouse and the keys move a chart: a left press goes to the first
// of the drawing tool, the selection, order mode, a pane border and a pan
// that takes it; drags pan the view, resize two panes or move the selected
// drawing; hovering sets the cursor; the wheel and the arrow keys zoom, the
// keys step the crosshair and page. It works on the view and the drawings
// it is handed; the widget gives it the cursor, the order confirmation and
// the order signal. GUI thread only.
class QdChartInteraction
{
public:
    // What the interaction needs of its widget.
    struct Host
    {
        std::function<void(Qt::CursorShape shape)> setCursor;
        // Moves the mouse cursor to a point of the widget.
        std::function<void(const QPoint &point)> moveCursor;
        // Asks the user to confirm an order click; true for Yes.
        std::function<bool()> confirmOrder;
        std::function<void(bool confirmed, double price)> order;
        std::function<void()> repaint;
    };

    QdChartInteraction(QdChartView &view, QdDrawingEditor &drawings, Host host);

    void press(Qt::MouseButton button, const QPoint &pos);
    void move(const QPoint &pos);
    void release();
    void doubleClick();
    // A wheel turn at x by the vertical angle delta (120 a notch).
    void wheel(double x, int delta);
    void leave();
    void key(int key);

private:
    void leftPress(const QPoint &pos);
    bool selectionPress(const QPoint &pos);
    bool orderPress(const QPoint &pos);
    bool borderPress(const QPoint &pos);
    void hover(const QPoint &pos);
    void followRule(const QPoint &pos);
    void resizePanes(const QPoint &pos);
    void setCursorForPart(int part, bool pressed);

    QdChartView &view;
    QdDrawingEditor &drawings;
    Host host;
    int resizeUpperWeight = 0;
    int resizeLowerWeight = 0;
    QdAxisClass *resizeUpper = nullptr;
    QdAxisClass *resizeLower = nullptr;
};

} // namespace QuoteDisplay
