/*
 * Sets up a chart whose first axis shows the price and whose second shows volume and open
 * interest. One tick graph is shared by all three series, so a list passed to addTicks once serves
 * both axes.
 */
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
    // Axis 0 and its first series must exist once the base class is constructed; only the second
    // axis is added here.
    QdAxis *price = document.getAxisAt(0);
    price->setName(QStringLiteral("闪电图"));
    price->setColor(QColor(Qt::yellow));
    price->getSeriesAt(0)->addGraph(tickGraph);
    price->getSeriesAt(0)->setName(QStringLiteral("PRICE"));

    // Series live in the pane by value: look each up after the last one is
    // added.
    QdAxis *volume = document.addAxis();
    volume->setName(QStringLiteral("成交量-持仓量"));
    volume->setColor(QColor(Qt::green));
    // The loop below needs two series and one is added, so the new axis must come with its first.
    volume->addSeries();
    const QString names[2] = {QStringLiteral("VOLUME"), QStringLiteral("OPENINTEREST")};
    for (int i = 0; i < 2; ++i) {
        QdSeries *series = volume->getSeriesAt(i);
        series->setName(names[i]);
        series->setPrecision(0);
        series->addGraph(tickGraph);
    }
}

void QdTickWidgetControl::addTicks(std::shared_ptr<QdTickList> &ticks)
{
    tickGraph->addTicks(ticks);
}

} // namespace QuoteDisplay
