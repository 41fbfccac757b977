#pragma once

#include <QFrame>

class QEvent;
class QMouseEvent;

// A frame that reports mouse activity as signals, so that a panel with its
// labels works as one button. The handlers do not pass the events on: the
// parent never sees them. A click is the release, wherever the press was.
// GUI thread.
class FrameEx : public QFrame
{
    Q_OBJECT

public:
    explicit FrameEx(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

signals:
    void mouseClicked(QMouseEvent *event);
    void mousePressed(QMouseEvent *event);
    void mouseDoubleClicked(QMouseEvent *event);
    void mouseMoved(QMouseEvent *event);
    void mouseEntered(QEvent *event);
    void mouseLeaved(QEvent *event);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
