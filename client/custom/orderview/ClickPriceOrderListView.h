#pragma once

#include "custom/orderview/CilckPriceOrderModel.h"
#include "custom/orderview/ITitleViewListener.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QStringList>
#include <QWidget>

class ClickPriceOrderListMainView;
class ClickPriceOrderListTitleView;

// The price ladder: the title strip over the rows view, both painted into
// this widget and fed its mouse events in its coordinates, the strip first.
// GUI thread.
class ClickPriceOrderListView : public QWidget, public ITitleViewListener
{
    Q_OBJECT

public:
    explicit ClickPriceOrderListView(QWidget *parent = nullptr);

    // A new ladder, centred on the best-ask row.
    void setPriceRows(const QList<CilckPriceOrderModel> &rows);
    void titleItemClicked(const QString &code, const QString &text) override;

    ClickPriceOrderListMainView *mainView;
    ClickPriceOrderListTitleView *titleView;
    QList<CilckPriceOrderModel> rows;
    QStringList titleTexts;
    // The strip's height and the rows' height.
    int titleHeight = 28;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyDefaultStyle();
    void layoutViews();

    QFont titleFont;
    QColor titleSelectedFill;
    QColor titleSelectedText;
    QFont hoverFont;
    QFont rowFont;
    QColor gridColour;
};
