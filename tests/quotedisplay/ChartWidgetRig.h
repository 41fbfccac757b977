/*
 * Builds a real chart widget over generated sessions and bars, and drives it without showing it.
 * The rig's graph and the test share one bar list: load() appends to it and has the widget update,
 * paint() renders a frame into an image, and move() sends a mouse event. The generators use the
 * same session hours, so bars from kFirstDay on fall inside the rig's time scale. A QApplication
 * must exist before a rig is made.
 */
#pragma once

#include "ChartTestTimes.h"

#include "quotedisplay/QdBarGraph.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdChartView.h"
#include "quotedisplay/QdQuoteDisplayWidgetClass.h"
#include "quotedisplay/QdTimeScale.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <memory>
#include <vector>

// Day sessions 09:00-11:30 and 13:30-15:00 on consecutive calendar days.
inline std::shared_ptr<QuoteDisplay::QdTimeScale> daySessions(const QDate &first, int days)
{
    std::vector<QuoteDisplay::QdTimeSegment> sessions;
    for (int d = 0; d < days; ++d) {
        const QDate day = first.addDays(d);
        // The trading day is the date as one number: 1 October 2026 gives 20261001. Both sessions
        // of a day carry it.
        const int tradingDay = day.year() * 10000 + day.month() * 100 + day.day();
        sessions.push_back(chartSession(bj(day.year(), day.month(), day.day(), 9, 0),
                                        bj(day.year(), day.month(), day.day(), 11, 30), tradingDay));
        sessions.push_back(chartSession(bj(day.year(), day.month(), day.day(), 13, 30),
                                        bj(day.year(), day.month(), day.day(), 15, 0), tradingDay));
    }
    auto scale = QuoteDisplay::QdTimeScale::Create();
    scale->addSegments(sessions);
    return scale;
}

// One-minute bars through the day sessions from the first day, 240 a day.
inline std::vector<QuoteDisplay::QdBarType> minuteBars(const QDate &first, int count, double base = 100.0)
{
    std::vector<QuoteDisplay::QdBarType> out;
    for (int i = 0; i < count; ++i) {
        // A day has 150 morning and 90 afternoon minutes. Bar 149 starts at 11:29, bar 150 at
        // 13:30 after the break, and bar 240 at 09:00 the next day.
        const int day = i / 240;
        const int minute = i % 240;
        const QDate date = first.addDays(day);
        const QDateTime start = minute < 150 ? bj(date.year(), date.month(), date.day(), 9, 0).addSecs(60 * minute)
                                             : bj(date.year(), date.month(), date.day(), 13, 30)
                                                   .addSecs(60 * (minute - 150));
        QuoteDisplay::QdBarType bar = chartBar(start, start.addSecs(60));
        // The remainders repeat the same prices on each run. For i = 5 and base 100 the open is
        // 102 and the close 112, which makes the high 113 and the low 101.
        bar.open = base + (i * 7) % 11;
        bar.close = base + (i * 5) % 13;
        bar.high = std::max(bar.open, bar.close) + 1;
        bar.low = std::min(bar.open, bar.close) - 1;
        bar.volume = 10 + i % 17;
        bar.openInterest = 1000 + i % 29;
        out.push_back(bar);
    }
    return out;
}

// One bar per calendar day, 09:00-15:00.
inline std::vector<QuoteDisplay::QdBarType> dailyBars(const QDate &first, int count)
{
    std::vector<QuoteDisplay::QdBarType> out;
    for (int i = 0; i < count; ++i) {
        const QDate date = first.addDays(i);
        // The bar spans the midday break as well, and its price is flat at 100.
        QuoteDisplay::QdBarType bar = chartBar(bj(date.year(), date.month(), date.day(), 9, 0),
                                               bj(date.year(), date.month(), date.day(), 15, 0), 100.0);
        out.push_back(bar);
    }
    return out;
}

inline const QDate kFirstDay(2026, 10, 1);

// A K-line chart widget, never shown: candles over a bar list in the main
// pane, day sessions over 400 days, a clock fixed at the last day's 14:00.
struct ChartWidgetRig
{
    // The cast relies on Create() returning this very class. The widget gets no parent, so the rig
    // owns it.
    ChartWidgetRig(int width, int height)
        : widget(static_cast<QuoteDisplay::QdQuoteDisplayWidgetClass *>(
              QuoteDisplay::QdQuoteDisplayWidget::Create(nullptr)))
    {
        widget->resize(width, height);
        // This date is kFirstDay plus 399 days, the last of the 400 below; change the three
        // together. At 14:00 the afternoon session is running.
        widget->setClock([] { return bj(2027, 11, 4, 14, 0); });
        std::shared_ptr<QuoteDisplay::QdTimeScale> scale = daySessions(kFirstDay, 400);
        widget->setTimeScale(scale);
        // The graph is given the list while it is still empty; load() fills that same list later.
        graph->setBars(bars);
        widget->getDocument().getMainAxis()->getMainSeries()->setName(QStringLiteral("PRICE"));
        widget->getDocument().getMainAxis()->getMainSeries()->addGraph(graph);
    }
    // The widget goes first, while the bars and the graph it uses are still alive, as members are
    // destroyed after this body.
    ~ChartWidgetRig() { delete widget; }
    ChartWidgetRig(const ChartWidgetRig &) = delete;
    ChartWidgetRig &operator=(const ChartWidgetRig &) = delete;

    void load(const std::vector<QuoteDisplay::QdBarType> &list)
    {
        // Bars are added to those already there, so a second call must continue the list, not
        // replace it.
        for (const auto &bar : list)
            bars->AddBar(bar);
        widget->updateData();
    }

    QuoteDisplay::QdChartView &view() { return widget->getView(); }

    QImage paint()
    {
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        widget->paintFrame(painter);
        return image;
    }

    void move(const QPoint &pos, Qt::MouseButtons buttons = Qt::NoButton)
    {
        // A move has no button of its own; those held during a drag go in buttons. sendEvent()
        // returns after the widget has handled the event, so its effect can be checked at once.
        QMouseEvent event(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    QuoteDisplay::QdQuoteDisplayWidgetClass *widget;
    std::shared_ptr<QuoteDisplay::QdBarList> bars = std::make_shared<QuoteDisplay::QdBarList>();
    std::shared_ptr<QuoteDisplay::QdBarGraph> graph = std::make_shared<QuoteDisplay::QdBarGraph>();
};
