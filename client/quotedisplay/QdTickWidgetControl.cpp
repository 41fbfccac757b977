#include "quotedisplay/QdTickWidgetControl.h"

#include "quotedisplay/QdAxis.h"
#include "quotedisplay/QdDocument.h"
#include "quotedisplay/QdSeries.h"
#include "quotedisplay/QdTickGraph.h"

namespace QuoteDisplay {

QdTickWidgetControl::QdTickWidgetControl(QWidget *parent)
    : QdWidgetControl(parent)
    , tickGraph(std::make_shared<QdTickGraph>())
{
    QdDocument &document = getDocument();
    QdAxis *price = document.getAxisAt(0);
    price->setName(QStringLiteral("闪电图"));
    price->setColor(QColor(Qt::yellow));
    price->getSeriesAt(0)->addGraph(tickGraph);
    price->getSeriesAt(0)->setName(QStringLiteral("PRICE"));

    QdAxis *volume = document.addAxis();
    volume->setName(QStringLiteral("成交量-持仓量"));
    volume->setColor(QColor(Qt::green));
    QdSeries *volumeSeries = volume->getSeriesAt(0);
    volumeSeries->setName(QStringLiteral("VOLUME"));
    volumeSeries->setPrecision(0);
    QdSeries *interest = volume->addSeries();
    interest->setName(QStringLiteral("OPENINTEREST"));
    interest->setPrecision(0);
    volumeSeries->addGraph(tickGraph);
    interest->addGraph(tickGraph);
}

void QdTickWidgetControl::addTicks(std::shared_ptr<QdTickList> &ticks)
{
    tickGraph->addTicks(ticks);
}

} // namespace QuoteDisplay
