/*
 * Paints a chart document into an image without a widget and offers a legend context that records
 * what is drawn, plus a fixed list of bars to feed them. A test fills the rig's document, sets the
 * bar window, then calls frame(), or layout() before paint(), since painting reads the pane
 * rectangles kept in the document. The context is shared by these steps and is rewritten for each
 * pane and series.
 */
#pragma once

#include "ChartTestTimes.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdDocumentClass.h"
#include "quotedisplay/QdLegendContext.h"
#include "quotedisplay/QdPaintContextClass.h"
#include "quotedisplay/QdPalette.h"
#include "quotedisplay/QdSeriesClass.h"

#include <QImage>
#include <QPainter>

#include <memory>
#include <utility>
#include <vector>

// Drives a chart document through the passes the chart widget runs for one
// frame and paints it into an image: time layout, layout, pane geometry,
// then every series of every pane with its value range in the context.
struct ChartPaintRig
{
    ChartPaintRig(int width, int height)
        : image(width, height, QImage::Format_ARGB32_Premultiplied)
    {
        // The context borrows the palette of this rig's own document, so the rig has to stay where
        // it was built.
        context.palette = &document.palette;
    }

    // Both indices are inclusive and must exist in the list, which is borrowed and has to outlive
    // its use in the context. With indicatorFixture(), 0 and 39 give a view from 09:00 to 09:40.
    void setBarWindow(QuoteDisplay::QdBarList *list, int first, int last)
    {
        context.barWindowList = list;
        context.barWindowFirst = first;
        context.barWindowLast = last;
        const QuoteDisplay::QdBarList &bars = *list;
        context.viewBeginTime = bars[first].startTime;
        context.viewEndTime = bars[last].endTime;
    }

    void layout()
    {
        // paint() leaves the last pane's rectangle here, so each layout starts again from the full
        // image.
        context.plotRect = QRectF(image.rect());
        document.runTimeLayout(context);
        document.runLayout(context);
        document.layoutAxisPlotRect(context);
    }

    void paint()
    {
        image.fill(Qt::black);
        QPainter painter(&image);
        context.painter = &painter;
        for (QuoteDisplay::QdAxisClass &axis : document.axes) {
            context.axis = &axis;
            context.inverted = axis.inverted;
            context.plotRect = axis.plotRect;
            for (QuoteDisplay::QdSeriesClass &series : axis.series) {
                context.series = &series;
                context.minValue = series.minValue;
                context.maxValue = series.maxValue;
                context.precision = series.precision;
                // A flat series gets a span of 1 to keep the divisor from being zero: 98 to 104
                // gives 6, 100 to 100 gives 1.
                context.valueSpan = series.maxValue != series.minValue ? series.maxValue - series.minValue : 1.0;
                for (const auto &graph : series.graphs) {
                    if (graph->visible)
                        graph->OnPaint(context);
                }
            }
        }
        // The painter is local to this call, so the context must not keep its address.
        context.painter = nullptr;
    }

    void frame()
    {
        layout();
        paint();
    }

    // The pane comes first, then the series within it; neither index is checked.
    QuoteDisplay::QdSeriesClass &series(int axis, int index)
    {
        return document.axes[static_cast<size_t>(axis)].series[static_cast<size_t>(index)];
    }

    QuoteDisplay::QdDocumentClass document;
    QuoteDisplay::QdPaintContextClass context;
    QImage image;
};

// Records the legend items a graph draws.
class RecordingLegendContext : public QuoteDisplay::QdLegendContext
{
public:
    // Items pile up in drawing order over repeated calls; the third argument is not recorded.
    void drawText(const QString &text, const QColor &color, double) override
    {
        items.emplace_back(text, color);
    }
    // Each x maps to mouseTime, so a test picks the bar by setting that field, not by a position.
    QDateTime xToTime(double) override { return mouseTime; }
    QuoteDisplay::QdPalette *getPalette() const override { return const_cast<QuoteDisplay::QdPalette *>(&palette); }
    QPointF getMousePos() const override { return {}; }
    QDateTime getMouseTime() override { return mouseTime; }
    int getReservedInt() const override { return 0; }
    int getPrecision() const override { return precision; }
    QuoteDisplay::QdAxis *getAxis() const override { return nullptr; }
    QuoteDisplay::QdSeries *getSeries() const override
    {
        return const_cast<QuoteDisplay::QdSeriesClass *>(&series);
    }
    bool isCrosshairVisible() const override { return crosshair; }
    void setLegendBar(const QuoteDisplay::QdBarType &bar, double referencePrice) override
    {
        legendBar = bar;
        legendReference = referencePrice;
        // Tells a bar that was set from the default one legendBar starts with.
        legendBarSet = true;
    }

    QStringList texts() const
    {
        QStringList out;
        for (const auto &item : items)
            out << item.first;
        return out;
    }

    std::vector<std::pair<QString, QColor>> items;
    QDateTime mouseTime;
    int precision = 2;
    bool crosshair = true;
    QuoteDisplay::QdPalette palette;
    QuoteDisplay::QdSeriesClass series;
    QuoteDisplay::QdBarType legendBar;
    double legendReference = 0.0;
    bool legendBarSet = false;
};

inline QDateTime fixtureMinute(int m)
{
    // Adding seconds carries past the hour: minute 75 is 10:15.
    return bj(2026, 12, 11, 9, 0).addSecs(60 * m);
}

// The bars reference_indicators.py computes from: 40 one-minute bars whose
// prices are integers and halves.
inline std::shared_ptr<QuoteDisplay::QdBarList> indicatorFixture()
{
    auto list = std::make_shared<QuoteDisplay::QdBarList>();
    for (int i = 0; i < 40; ++i) {
        QuoteDisplay::QdBarType bar;
        bar.startTime = fixtureMinute(i);
        bar.endTime = fixtureMinute(i + 1);
        // These formulas have to stay in step with the script, or its reference values no longer
        // apply. For i = 5 the close is 100 + 1 - 11 + 1 = 91, the open 100 + 18 - 9 = 109, the
        // high 109 + 1 = 110 and the low 91 - 2 = 89.
        bar.close = 100 + (i * 37) % 23 - 11 + 0.5 * (i % 3);
        bar.open = 100 + (i * 53) % 19 - 9;
        bar.high = std::max(bar.open, bar.close) + i % 4;
        bar.low = std::min(bar.open, bar.close) - (i * 7) % 3;
        bar.volume = 10 + i;
        bar.openInterest = 1000 + i;
        list->AddBar(bar);
    }
    return list;
}
