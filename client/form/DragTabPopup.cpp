/*
 * Turns the window's Move events into drag reports. A move that follows the cursor emits dragMove
 * and restarts the settle timer, whose timeout emits dragRelease; a left release that arrives as
 * an event stops the timer and reports at once.
 */
#include "form/DragTabPopup.h"

#include <QCursor>
#include <QMouseEvent>

DragTabPopup::DragTabPopup(QWidget *parent)
    : QDialog(parent)
    , lastCursor(QCursor::pos())
{
    setAttribute(Qt::WA_DeleteOnClose);
    settle.setSingleShot(true);
    settle.setInterval(releaseSettleMs);
    connect(&settle, &QTimer::timeout, this, [this] { emit dragRelease(QCursor::pos()); });
}

bool DragTabPopup::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            settle.stop();
            emit dragRelease(mouse->globalPos());
        }
        emit focusIn(pageName());
        break;
    }
    case QEvent::FocusIn:
        emit focusIn(pageName());
        break;
    case QEvent::Move:
        onMoved();
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

QString DragTabPopup::pageName() const
{
    return page ? page->objectName() : QString();
}

void DragTabPopup::onMoved()
{
    const QPoint cursor = QCursor::pos();
    const QPoint grip = cursor - pos();
    // With the cursor going from (500, 300) to (510, 300) and the window from (400, 290) to (410,
    // 290), the grip stays (100, 10): a drag. A window moved under a resting cursor is none.
    const bool dragged = cursor != lastCursor && grip == lastGrip;
    lastCursor = cursor;
    lastGrip = grip;
    if (!dragged)
        return;
    emit dragMove(cursor);
    settle.start();
}
