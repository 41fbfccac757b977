#pragma once

#include <QTabBar>

// The tab bar of DragTabWidget: besides moving tabs along itself, it reports
// once per press when the mouse leaves it while dragging a tab. GUI thread.
class DragTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit DragTabBar(QWidget *parent = nullptr);

signals:
    void beginDragOut(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool pressed = false;
    bool draggingOut = false;
};
