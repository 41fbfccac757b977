/*
 * Turns a frame zone into window edges and has Qt ask the platform for the move or resize. True
 * means the zone was recognised and the request passed on, not that the platform carried it out.
 */
#include "coreWidgets/FramelessDrag.h"

#include <QWindow>

bool FramelessDrag::start(QWindow *window, int zone)
{
    if (!window)
        return false;
    Qt::Edges edges;
    switch (zone) {
    case HitCaption:
        window->startSystemMove();
        return true;
    case HitLeft: edges = Qt::LeftEdge; break;
    case HitRight: edges = Qt::RightEdge; break;
    case HitTop: edges = Qt::TopEdge; break;
    case HitTopLeft: edges = Qt::TopEdge | Qt::LeftEdge; break;
    case HitTopRight: edges = Qt::TopEdge | Qt::RightEdge; break;
    case HitBottom: edges = Qt::BottomEdge; break;
    case HitBottomLeft: edges = Qt::BottomEdge | Qt::LeftEdge; break;
    case HitBottomRight: edges = Qt::BottomEdge | Qt::RightEdge; break;
    default:
        return false;
    }
    window->startSystemResize(edges);
    return true;
}
