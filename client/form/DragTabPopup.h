#pragma once

#include <QDialog>
#include <QPoint>
#include <QTimer>

// The floating window of a workspace page dragged out of DragTabWidget. It
// reports the user's drag of the window so that the tab widget can take the
// page back when the window is let go over its tab bar. GUI thread.
//
// X11 has no message for a window being dragged by its title bar, and the
// window manager holds the mouse meanwhile, so no release reaches the window.
// The drag is seen in the window's Move events instead: a move that carried
// the window along with the cursor (the cursor moved, and holds the window at
// the same point as at the previous move) is the user's, as a placement by
// the program or the window manager does not follow the cursor; it reports
// the cursor as dragMove; when no such move has come for releaseSettleMs, the drag counts
// as released at the cursor (dragRelease). A release that does reach the
// window (client area or frame) is reported at once.
class DragTabPopup : public QDialog
{
    Q_OBJECT

public:
    static constexpr int releaseSettleMs = 250;

    explicit DragTabPopup(QWidget *parent);

    QWidget *page = nullptr;

signals:
    void dragRelease(QPoint globalPos);
    void focusIn(QString name);
    void dragMove(QPoint globalPos);

protected:
    bool event(QEvent *event) override;

private:
    QString pageName() const;
    void onMoved();

    QTimer settle;
    QPoint lastCursor;
    // Where the cursor holds the window; constant while the user drags it.
    QPoint lastGrip;
};
