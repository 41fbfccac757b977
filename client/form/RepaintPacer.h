#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Paces the repaints of the application's windows that nobody asked for with
// the mouse or the keyboard. A window with a chart is composed whole, through
// OpenGL, on every repaint, which costs a software driver the whole window's
// pixels; the pushes of one quote batch reach the views a few tens of
// milliseconds apart and would each repaint it. While the user is not
// working the mouse or the keys, a window's repaint waits until holdMs after
// the first change asked for it, so that the changes of a batch show in one
// repaint. Within interactiveMs of an input event repaints go out at once,
// so the crosshair follows the mouse at full rate.
//
// An application-wide event filter; GUI thread only.
class RepaintPacer : public QObject
{
    Q_OBJECT

public:
    static constexpr int holdMs = 50;
    static constexpr int interactiveMs = 250;

    explicit RepaintPacer(QObject *parent = nullptr);
    ~RepaintPacer() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Whether a window's repaint still waits.
    bool holdsRepaints() const;

private:
    // True when the window's repaint is to wait.
    bool holdRepaint(QWidget *window);
    void release(QWidget *window);

    QElapsedTimer sinceInput;
    // The windows whose repaint waits; a window that goes is dropped.
    QList<QPointer<QWidget>> held;
    QWidget *releasing = nullptr;
};
