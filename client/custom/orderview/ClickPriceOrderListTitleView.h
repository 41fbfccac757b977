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
// A press selects an item and tells the listener; a press on the selected
// "最新", "买一" or "卖一" tells it again, as the market may have moved
// since. GUI thread.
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
    // Where the last price lies while the rows hold still away from it (1
    // above them, -1 below, 0 in view): "最新" then stands out with an
    // arrow, as the click that brings the rows back.
    int marketDirection = 0;

    // The items that scroll the rows to a price of the quote.
    static bool jumpsToPrice(const QString &text);
};
