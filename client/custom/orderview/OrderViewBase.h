#pragma once

#include "custom/orderview/MousePressBttonType.h"

#include <QRect>
#include <QWidget>

class QEvent;
class QPainter;

// A part of the price ladder that its host paints and feeds with input in
// host coordinates. The view is a hidden child of the host, so it never
// covers the host or takes its events itself. GUI thread.
class OrderViewBase : public QWidget
{
    Q_OBJECT

public:
    explicit OrderViewBase(QWidget *host);

    virtual void resizeView() = 0;
    virtual void paintView(QPainter *painter) = 0;
    virtual bool mousePressAt(int x, int y, MousePressBttonType button) = 0;
    virtual bool mouseMoveAt(int x, int y) = 0;
    // Degrees, positive away from the user.
    virtual void wheelAt(int degrees) = 0;
    virtual void mouseLeft(QEvent *event) = 0;

    // The part of the host the view covers; set before resizeView.
    QRect area;
    QWidget *hostWidget;
};
