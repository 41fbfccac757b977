/*
 * Joins the title strip and the price rows into one widget: it gives both their areas, paints them
 * with one painter and passes mouse input on, to the strip first. A pressed caption comes back
 * through the listener call and scrolls the rows; the rows in turn report where the market went,
 * which the strip shows as a mark.
 */
#include "custom/orderview/ClickPriceOrderListView.h"

#include "custom/orderview/ClickPriceOrderListMainView.h"
#include "custom/orderview/ClickPriceOrderListTitleView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

ClickPriceOrderListView::ClickPriceOrderListView(QWidget *parent)
    : QWidget(parent),
      mainView(new ClickPriceOrderListMainView(this)),
      titleView(new ClickPriceOrderListTitleView(this))
{
    titleView->listener = this;
    // Moves must arrive with no button held, for the hover and for pointerOnRows.
    setAttribute(Qt::WA_MouseTracking);
    connect(mainView, &ClickPriceOrderListMainView::marketOutOfView, this, [this](int direction) {
        titleView->marketDirection = direction;
        update(titleView->area);
    });
}

void ClickPriceOrderListView::applyDefaultStyle()
{
    titleHeight = 26;
    titleFont = QFont(QStringLiteral("宋体"), 10);
    titleSelectedFill = QColor(181, 181, 181);
    titleSelectedText = QColor(43, 43, 43);
    hoverFont = QFont(QStringLiteral("宋体"), 10);
    rowFont = QFont(QStringLiteral("宋体"), 9, 75);
    gridColour = QColor(128, 128, 128);
}

void ClickPriceOrderListView::layoutViews()
{
    titleView->area = QRect(QPoint(0, 0), QPoint(width() - 1, titleHeight - 1));
    titleView->resizeView();
    mainView->area = QRect(QPoint(0, titleHeight), QPoint(width() - 1, height() - 1));
    mainView->resizeView();
}

// The style comes first because it sets titleHeight, from which both areas and the row height
// follow. The rows view is laid out before its rowsRect is measured, and again once the first
// visible row is known. The strip's selectedIndex is left as it was.
void ClickPriceOrderListView::setPriceRows(const QList<CilckPriceOrderModel> &newRows)
{
    rows = newRows;
    applyDefaultStyle();
    titleView->titleFont = titleFont;
    titleView->selectedFill = titleSelectedFill;
    titleView->selectedText = titleSelectedText;
    titleView->area = QRect(QPoint(0, 0), QPoint(width() - 1, titleHeight - 1));
    mainView->rowHeight = titleHeight;
    mainView->hoverFont = hoverFont;
    mainView->rowFont = rowFont;
    mainView->gridColour = gridColour;
    mainView->area = QRect(QPoint(0, titleHeight), QPoint(width() - 1, height() - 1));
    mainView->resizeView();

    mainView->setRowModels(rows);
    mainView->firstVisibleRow = 0;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).rowType == 4) {
            // Half the rows in view, a partly shown one counted: 530 pixels at 26 give 20.38, plus
            // 0.99 is cut to 21, and half is 10. A best ask at row 40 then puts row 30 on top; at
            // row 4 the top stays 0. With no row of type 4 the ladder starts at its first row.
            const int half = int(double(mainView->rowsRect.height()) / mainView->rowHeight + 0.99) / 2;
            mainView->firstVisibleRow = std::max(0, i - half);
            break;
        }
    }
    mainView->resizeView();

    titleTexts = QStringList{tr("市买"), tr("最新"), tr("买一"), tr("卖一"), tr("手动"), tr("市卖")};
    titleView->titleTexts = titleTexts;
    titleView->items.clear();
    titleView->resizeView();
    update();
}

void ClickPriceOrderListView::titleItemClicked(const QString &, const QString &text)
{
    mainView->jumpToPrice(text);
}

// The rows get only a press the strip declined. A left press ends here and stays accepted, while
// other buttons go on to QWidget, which ignores the event and so offers it to the parent.
void ClickPriceOrderListView::mousePressEvent(QMouseEvent *event)
{
    const int x = event->pos().x();
    const int y = event->pos().y();
    if (event->button() == Qt::LeftButton) {
        if (!titleView->mousePressAt(x, y, MousePressBttonType_Left))
            mainView->mousePressAt(x, y, MousePressBttonType_Left);
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (!titleView->mousePressAt(x, y, MousePressBttonType_Right))
            mainView->mousePressAt(x, y, MousePressBttonType_Right);
    }
    QWidget::mousePressEvent(event);
}

// The press that opened the double click has already ordered or cancelled;
// QWidget would hand the second press to mousePressEvent and send it again.
void ClickPriceOrderListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void ClickPriceOrderListView::mouseMoveEvent(QMouseEvent *event)
{
    // Over the strip the pointer no longer aims at a price, so followMarket may move the rows
    // again.
    if (titleView->mouseMoveAt(event->pos().x(), event->pos().y()))
        mainView->pointerOnRows = false;
    else
        mainView->mouseMoveAt(event->pos().x(), event->pos().y());
    QWidget::mouseMoveEvent(event);
}

void ClickPriceOrderListView::wheelEvent(QWheelEvent *event)
{
    // Qt counts in eighths of a degree: a common notch of 120 becomes 15 degrees. The wheel
    // scrolls the rows even when turned over the strip.
    mainView->wheelAt(event->angleDelta().y() / 8);
    QWidget::wheelEvent(event);
}

void ClickPriceOrderListView::leaveEvent(QEvent *event)
{
    mainView->mouseLeft(event);
    QWidget::leaveEvent(event);
}

void ClickPriceOrderListView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    titleView->paintView(&painter);
    mainView->paintView(&painter);
}

void ClickPriceOrderListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The new areas must be in place before followMarket judges what is in view.
    layoutViews();
    // Rows centred for another height (the window cut to the screen after
    // they came) keep the market in the middle of those now in view.
    mainView->followMarket();
    update();
}
