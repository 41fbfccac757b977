/*
 * Keeps the button's checked state and a chart's order flag in step. A click or an answer changes
 * the button first and copies it to the chart, while end and leavePage clear both.
 */
#include "form/market/QuoteDisplay/QdChartOrderMode.h"

#include "form/market/QuoteDisplay/QdChartPages.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"

#include <QDebug>
#include <QPushButton>

using namespace QuoteDisplay;

QdChartOrderMode::QdChartOrderMode(QPushButton *orderButton, QdChartPages &charts)
    : button(orderButton)
    , pages(charts)
{
    button->hide();
}

void QdChartOrderMode::buttonClicked()
{
    if (QdBarWidgetControl *control = pages.current()) {
        control->getWidget()->setDrawOrder(button->isChecked());
        control->updateData();
    }
}

void QdChartOrderMode::answered(QdBarWidgetControl *control, bool placed, double price)
{
    if (placed)
        qDebug() << "order:" << price;
    // The button, not the chart's flag, is the source: if checked, both end up off, whether or not
    // the order was placed. setChecked emits no clicked signal.
    button->setChecked(!button->isChecked());
    control->getWidget()->setDrawOrder(button->isChecked());
    control->updateData();
}

void QdChartOrderMode::end(QdBarWidgetControl *control)
{
    control->getWidget()->setDrawOrder(false);
    control->updateData();
    button->setChecked(false);
}

void QdChartOrderMode::leavePage()
{
    // Must run before the page changes, as current() would then give the other chart.
    QdBarWidgetControl *control = pages.current();
    if (control && control->getWidget()->getDrawOrder())
        end(control);
    button->setChecked(false);
}
