/*
 * Passes a widget's deals and its paint, resize, mouse and wheel events on to a view object that
 * keeps the deals, lays out the columns and draws. The constructor hands over fonts, colour, row
 * height and rectangle before the first resizeView, because the layout is computed from them.
 */
#include "form/market/QuoteTraderDetailListView.h"

#include "form/market/QuoteTraderDetailMainView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
// 宋体 where it is installed, else the CJK font the system has.
QFont songFont(int pointSize, int weight)
{
    QFont font(QStringLiteral("宋体"), pointSize, weight);
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    return font;
}
} // namespace

QuoteTraderDetailListView::QuoteTraderDetailListView(QWidget *parent)
    : QWidget(parent), titleFont(songFont(10, QFont::Normal)), rowFont(songFont(9, 75)), timeFont(songFont(9, 75)),
      mainView(new QuoteTraderDetailMainView(this))
{
    mainView->rowHeight = rowHeight;
    mainView->titleFont = titleFont;
    mainView->rowFont = rowFont;
    mainView->timeFont = timeFont;
    mainView->textColor = textColor;
    mainView->viewRect = QRect(0, 0, width(), height());
    mainView->resizeView();
}

QuoteTraderDetailListView::~QuoteTraderDetailListView()
{
    delete mainView;
}

void QuoteTraderDetailListView::instrumentDealDetailChanged(InstrumentDealDetailModel deal, InstrumentQuoteModel quote)
{
    if (quote.instrumentID.isEmpty())
        return;
    mainView->addDeal(deal, quote);
}

void QuoteTraderDetailListView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    mainView->paintView(&painter);
}

void QuoteTraderDetailListView::resizeEvent(QResizeEvent *event)
{
    mainView->viewRect = QRect(0, 0, event->size().width(), event->size().height());
    mainView->resizeView();
    update();
}

void QuoteTraderDetailListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        mainView->mousePressAt(event->x(), event->y());
    else
        QWidget::mousePressEvent(event);
}

void QuoteTraderDetailListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends a normal press before the double click, so the row under the mouse has already been
    // selected by mousePressAt.
    if (event->button() == Qt::LeftButton)
        mainView->mouseDoubleClickAt(event->x(), event->y());
}

void QuoteTraderDetailListView::wheelEvent(QWheelEvent *event)
{
    // angleDelta counts eighths of a degree: a common wheel notch of 120 becomes 15 degrees, which
    // wheelAt turns into three rows.
    mainView->wheelAt(event->angleDelta().y() / 8);
}
