#pragma once

#include "custom/orderview/ITitleViewListener.h"
#include "custom/orderview/OrderViewBase.h"
#include "custom/orderview/TitleItem.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPair>
#include <QStringList>

// The strip of price-source items above the ladder rows ("市买" .. "市卖").
// A press selects an item and tells the listener. GUI thread.
class ClickPriceOrderListTitleView : public OrderViewBase
{
    Q_OBJECT

public:
    explicit ClickPriceOrderListTitleView(QWidget *host);

    void resizeView() override;
    void paintView(QPainter *painter) override;
    bool mousePressAt(int x, int y, MousePressBttonType button) override;
    bool mouseMoveAt(int x, int y) override;
    void wheelAt(int degrees) override;
    void mouseLeft(QEvent *event) override;

    QStringList titleTexts;
    QFont titleFont;
    QColor selectedFill;
    QColor selectedText;
    QList<TitleItem> items;
    QList<QPair<int, QRect>> visibleItems;
    int selectedIndex = -1;
    ITitleViewListener *listener = nullptr;
};
