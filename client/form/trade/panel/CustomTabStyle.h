#pragma once

#include <QProxyStyle>

// Draws the west tabs of the trading window's order-entry side as rounded
// labels with vertical text.
class CustomTabStyle : public QProxyStyle
{
    Q_OBJECT

public:
    CustomTabStyle();

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
};
