#pragma once

#include "quotedisplay/QdNeedDataArgs.h"
#include "quotedisplay/QdOverlayLineItem.h"
#include "quotedisplay/QdPositionOverlaySet.h"

#include <QList>

#include <functional>
#include <memory>

class QObject;
class QStackedWidget;
class QWidget;

namespace QuoteDisplay {
class QdBarList;
class QdBarWidgetControl;
class QdTimeScale;
}

// The chart window's two pages on its stack: the K-line chart (page 0, with
// the price, volume and MACD panes) and the time-share chart (page 1, price
// and volume), each a chart control holding its bar list, both on the
// window's one time scale. The K-line chart asks the window for history; the
// time-share chart is filled by the window's loads. The controls belong to
// the window through Qt parenthood. GUI thread only.
class QdChartPages
{
public:
    QdChartPages(QWidget *window, QStackedWidget *stack,
                 std::shared_ptr<QuoteDisplay::QdTimeScale> timeScale,
                 std::shared_ptr<QuoteDisplay::QdBarList> kLineBars,
                 std::shared_ptr<QuoteDisplay::QdBarList> trendBars,
                 std::function<void(QuoteDisplay::QdNeedDataArgs &)> needData);

    QuoteDisplay::QdBarWidgetControl *kLine() const;
    QuoteDisplay::QdBarWidgetControl *trend() const;
    // The control of the page on show; null on any other page.
    QuoteDisplay::QdBarWidgetControl *current() const;
    int page() const;
    void showPage(int page);
    // The control whose chart widget the object is; null for any other.
    QuoteDisplay::QdBarWidgetControl *controlOf(const QObject *widget) const;
    // Lays out the K-line chart for 1, the time-share chart for 2, both for
    // anything else.
    void update(int which);
    // The current account's lines, on both charts.
    void showPositionLines(const QuoteDisplay::QdPositionOverlaySet &lines);
    void showOrderLines(const QList<QuoteDisplay::QdOverlayLineItem> &lines);
    void clearLines();

private:
    QStackedWidget *stack;
    QuoteDisplay::QdBarWidgetControl *kLineControl = nullptr;
    QuoteDisplay::QdBarWidgetControl *trendControl = nullptr;
};
