#include "quotedisplay/QdQuoteDisplayWidget.h"

#include "quotedisplay/QdQuoteDisplayWidgetClass.h"

#include <QScreen>

namespace QuoteDisplay {

QdQuoteDisplayWidget::QdQuoteDisplayWidget(QWidget *parent)
    : QOpenGLWidget(parent)
{
}

QdQuoteDisplayWidget *QdQuoteDisplayWidget::Create(QWidget *parent)
{
    qRegisterMetaType<QdDrawToolType>("QuoteDisplay::QdDrawToolType");
    return new QdQuoteDisplayWidgetClass(parent);
}

double QdQuoteDisplayWidget::getDpi() const
{
    const QScreen *shown = screen();
    return shown ? shown->devicePixelRatio() : 1.0;
}

} // namespace QuoteDisplay
