#pragma once

#include "support/WaitFor.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

// Notes that the widget it filters was painted.
class PaintSeen : public QObject
{
public:
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            seen = true;
        return false;
    }
};

// Shows the window and lets the loop run until it was painted on its screen.
inline bool drawn(QWidget &window)
{
    PaintSeen paint;
    window.installEventFilter(&paint);
    window.show();
    window.update();
    const bool painted = waitFor([&] { return paint.seen; });
    window.removeEventFilter(&paint);
    return painted;
}
