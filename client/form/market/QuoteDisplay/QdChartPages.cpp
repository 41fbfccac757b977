/*
 * Creates one chart control for each of the first two stack pages and passes calls on to them. The
 * stack's current index is the only record of which page is on show, so current and page follow a
 * switch made directly on the stack too. Overlay calls go to both controls, while update can be
 * limited to one. Each change to a control is followed by updateData, except during construction,
 * where the caller has to lay out the charts afterwards.
 */
#include "form/market/QuoteDisplay/QdChartPages.h"

#include "form/market/QuoteDisplay/QdPaneParams.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"

#include <QGridLayout>
#include <QStackedWidget>

using namespace QuoteDisplay;

namespace {

// A chart control filling a page of the stack, showing the bars on the time
// scale.
QdBarWidgetControl *chartOnPage(QWidget *window, QWidget *page, std::shared_ptr<QdBarList> &bars,
                                std::shared_ptr<QdTimeScale> &timeScale)
{
    auto *control = new QdBarWidgetControl(window);
    auto *layout = new QGridLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the chart widget a child of the page, while the control itself is created
    // with the window.
    layout->addWidget(control->getWidget());
    control->setBars(bars);
    control->setTimeScale(timeScale);
    return control;
}

} // namespace

QdChartPages::QdChartPages(QWidget *window, QStackedWidget *pages, std::shared_ptr<QdTimeScale> timeScale,
                           std::shared_ptr<QdBarList> kLineBars, std::shared_ptr<QdBarList> trendBars,
                           std::function<void(QdNeedDataArgs &)> needData)
    : stack(pages)
{
    // The stack must already hold its two pages, as they are fetched by index here and below.
    kLineControl = chartOnPage(window, stack->widget(0), kLineBars, timeScale);
    // Set on this control alone; the time-share chart gets no such callback.
    kLineControl->setOnNeedData(std::move(needData));
    kLineControl->setGraphParam(0, QdPaneParams::ofType(QStringLiteral("BAR-PRICE-MA")));
    kLineControl->setGraphParam(1, QdPaneParams::ofType(QStringLiteral("BAR-VO")));
    kLineControl->setGraphParam(2, QdPaneParams::ofType(QStringLiteral("BAR-MACD")));

    trendControl = chartOnPage(window, stack->widget(1), trendBars, timeScale);
    trendControl->setShowSubScale(true);
    trendControl->setGraphParam(0, QdPaneParams::ofType(QStringLiteral("TREND-PRICE")));
    trendControl->setGraphParam(1, QdPaneParams::ofType(QStringLiteral("TREND-VO")));
}

QdBarWidgetControl *QdChartPages::kLine() const
{
    return kLineControl;
}

QdBarWidgetControl *QdChartPages::trend() const
{
    return trendControl;
}

QdBarWidgetControl *QdChartPages::current() const
{
    // With an empty stack the index is -1, which also ends in the default case.
    switch (stack->currentIndex()) {
    case 0:
        return kLineControl;
    case 1:
        return trendControl;
    default:
        return nullptr;
    }
}

int QdChartPages::page() const
{
    return stack->currentIndex();
}

void QdChartPages::showPage(int page)
{
    stack->setCurrentIndex(page);
}

QdBarWidgetControl *QdChartPages::controlOf(const QObject *widget) const
{
    for (QdBarWidgetControl *control : {kLineControl, trendControl}) {
        // Compares addresses only, so a child of the chart widget is not matched.
        if (widget == control->getWidget())
            return control;
    }
    return nullptr;
}

void QdChartPages::update(int which)
{
    // Each test excludes the other chart's number: 1 updates only the K-line chart, 2 only the
    // time-share chart, and 0 passes both tests.
    if (which != 2)
        kLineControl->updateData();
    if (which != 1)
        trendControl->updateData();
}

void QdChartPages::showPositionLines(const QdPositionOverlaySet &lines)
{
    // The hidden chart gets the lines as well, so a later page switch needs no second call.
    for (QdBarWidgetControl *control : {kLineControl, trendControl}) {
        control->setPositionOverlays(lines);
        control->updateData();
    }
}

void QdChartPages::showOrderLines(const QList<QdOverlayLineItem> &lines)
{
    for (QdBarWidgetControl *control : {kLineControl, trendControl}) {
        control->setOrderOverlays(lines);
        control->updateData();
    }
}

void QdChartPages::clearLines()
{
    for (QdBarWidgetControl *control : {kLineControl, trendControl}) {
        control->setPositionOverlays(QdPositionOverlaySet());
        control->updateData();
        // Position and order lines are separate sets, so clearing one leaves the other in place.
        control->setOrderOverlays({});
        control->updateData();
    }
}
