#pragma once

#include <QRect>
#include <QWidget>

class QPainter;

// A view drawn by hand into another widget (its host, the parent given at
// construction), in the host's coordinates. The host forwards its events to
// the five operations. The view itself is never shown: it would otherwise
// take the host's mouse events over its own area.
class TraderDetailViewBase : public QWidget
{
    Q_OBJECT

public:
    explicit TraderDetailViewBase(QWidget *host);

    virtual void resizeView() = 0;
    virtual void paintView(QPainter *painter) = 0;
    // True when the point was the view's to handle.
    virtual bool mousePressAt(int x, int y) = 0;
    virtual bool mouseDoubleClickAt(int x, int y) = 0;
    virtual void wheelAt(int degrees) = 0;

    QRect viewRect{0, 0, 0, 0};
    QWidget *const host;
};
