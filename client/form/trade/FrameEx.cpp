/*
 * Re-emits the frame's mouse events as signals carrying the event pointer, which is valid only
 * during the call, so receivers need direct connections.
 */
#include "form/trade/FrameEx.h"

FrameEx::FrameEx(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
}

void FrameEx::mouseReleaseEvent(QMouseEvent *event)
{
    // QFrame's handler is left uncalled, so the event stays accepted.
    emit mouseClicked(event);
}

void FrameEx::mousePressEvent(QMouseEvent *event)
{
    emit mousePressed(event);
}

void FrameEx::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit mouseDoubleClicked(event);
}

void FrameEx::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoved(event);
}

void FrameEx::enterEvent(QEvent *event)
{
    emit mouseEntered(event);
}

void FrameEx::leaveEvent(QEvent *event)
{
    emit mouseLeaved(event);
}
