/*
 * Recognises a tab dragged out of the bar on top of the moving the base class does. A left press
 * arms it, the first move outside the bar's contents emits beginDragOut, and a release resets both
 * flags for the next press.
 */
#include "form/DragTabBar.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>

DragTabBar::DragTabBar(QWidget *parent)
    : QTabBar(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setMovable(true);
    setTabsClosable(true);
}

void DragTabBar::mousePressEvent(QMouseEvent *event)
{
    QTabBar::mousePressEvent(event);
    // The base handler has run by now, so currentIndex already counts a tab this press selected.
    if (event->button() == Qt::LeftButton && currentIndex() >= 0)
        pressed = true;
}

void DragTabBar::mouseMoveEvent(QMouseEvent *event)
{
    QTabBar::mouseMoveEvent(event);
    // draggingOut keeps further moves outside the bar from reporting the same drag again.
    if (!pressed || event->buttons() == Qt::NoButton || draggingOut || contentsRect().contains(event->pos()))
        return;
    draggingOut = true;
    emit beginDragOut(currentIndex());
    // The drag that follows takes the mouse; posted, the release ends the
    // bar's own tab-moving gesture once events run again.
    const QPoint local = mapFromGlobal(QCursor::pos());
    QCoreApplication::postEvent(this, new QMouseEvent(QEvent::MouseButtonRelease, local, mapToGlobal(local),
                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void DragTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    QTabBar::mouseReleaseEvent(event);
    pressed = false;
    draggingOut = false;
}
