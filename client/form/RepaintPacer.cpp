/*
 * Filters the whole application's events: input events restart a clock, and a widget's
 * UpdateRequest is either let through or swallowed. A swallowed request leaves its window in held
 * until a timer, or the destructor, calls release(), which sends a substitute request. That
 * request passes this same filter, so releasing names the window that must not be held again.
 */
#include "form/RepaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

RepaintPacer::RepaintPacer(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

// What still waits goes out now.
RepaintPacer::~RepaintPacer()
{
    // Iterates over a copy because release() removes entries from held.
    const QList<QPointer<QWidget>> waiting = held;
    held.clear();
    for (const QPointer<QWidget> &window : waiting) {
        if (window)
            release(window);
    }
}

bool RepaintPacer::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        sinceInput.start();
        return false;
    case QEvent::UpdateRequest:
        return watched->isWidgetType() && holdRepaint(static_cast<QWidget *>(watched));
    default:
        return false;
    }
}

bool RepaintPacer::holdsRepaints() const
{
    for (const QPointer<QWidget> &window : held) {
        if (window)
            return true;
    }
    return false;
}

bool RepaintPacer::holdRepaint(QWidget *window)
{
    if (window == releasing)
        return false;
    held.removeAll(QPointer<QWidget>());
    // The timer is not restarted: requests at 0 and 30 ms both show in the one repaint at 50 ms.
    if (held.contains(window))
        return true;
    // The clock is invalid until the first input event, so repaints are held from the start.
    if (sinceInput.isValid() && sinceInput.elapsed() < interactiveMs)
        return false;
    // The window's pending paints stay marked; the request that paints them
    // comes back when the hold ends. A window that goes cancels the timer.
    held.append(window);
    QTimer::singleShot(holdMs, window, [this, window] { release(window); });
    return true;
}

void RepaintPacer::release(QWidget *window)
{
    held.removeAll(window);
    QEvent request(QEvent::UpdateRequest);
    releasing = window;
    QCoreApplication::sendEvent(window, &request);
    releasing = nullptr;
}
