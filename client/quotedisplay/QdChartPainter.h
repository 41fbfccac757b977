#pragma once

#include "quotedisplay/QdDrawObjectParam.h"
#include "quotedisplay/QdOverlayLineItem.h"
#include "quotedisplay/QdPositionOverlaySet.h"

#include <QList>
#include <QPen>
#include <QDate>
#include <QRectF>

#include <memory>
#include <vector>

class QPainter;

namespace QuoteDisplay {

class QdAxisClass;
struct QdBarType;
struct QdPalette;
class QdChartView;
class QdDrawObjectMapper;

// Paints one whole frame of a chart widget on any painter: the widget's own
// surface, or an image in tests and benchmarks. Nothing is kept between
// frames except what the view holds. GUI thread only.
class QdChartPainter
{
public:
    // What the widget draws on top of the main pane.
    struct Overlays
    {
        const QList<QdDrawObjectParam> *drawings = nullptr;
        int selectedIndex = -1;
        bool creating = false;
        QdDrawObjectParam newObject;
        QdPositionOverlaySet positions;
        QList<QdOverlayLineItem> orders;
    };

    // One row of the information box; an invalid colour keeps the pen of
    // the row above.
    struct InfoRow
    {
        QString text;
        QColor color;
    };

    QdChartPainter(QdChartView &view, QPainter &painter, double pixelRatio);

    void paintFrame(const Overlays &overlays, const QdDrawObjectMapper &mapper);

    // Where the time axis gets its ticks, thinned so that labels do not
    // overlap.
    std::vector<double> tickPositions(const QRectF &plot, double plotBottom) const;
    // The label of a tick: the full date first, then the time within the
    // same day, the month and day on a new day, the year in a new year.
    static QString dateAwareLabel(const QDateTime &time, QDate &memory);
    static QString crosshairTimeFormat(int timeLabelFormat, bool trendWindow);
    static std::vector<InfoRow> infoRows(const QdBarType &bar, double referencePrice, int precision,
                                         const QdPalette &palette);

private:
    void paintDocument();
    void paintDaySeparators(double plotBottom);
    void paintTickLabels(const std::vector<double> &ticks, const QRectF &plot, double plotBottom,
                         const QRectF &crosshairLabel);
    void paintCrosshairTime(const QRectF &plot, double plotBottom, const QRectF &crosshairLabel);
    void paintPane(QdAxisClass &axis);
    void paintTitle(QdAxisClass &axis, const QRectF &outer, const QRectF &inner);
    void paintPriceScale(QdAxisClass &axis, const QRectF &outer, const QRectF &inner);
    void paintPriceLabel(QdAxisClass &axis, const QRectF &outer, const QRectF &inner, double y);
    void paintCursorPrice(const QRectF &outer, const QRectF &inner, double y, const QColor &lineColor);
    void paintInfoBox(const QRectF &outer, const QRectF &inner);
    void paintCrosshairSubScale(QdAxisClass &axis, const QRectF &outer, const QRectF &inner, double y);
    void paintGraphs(QdAxisClass &axis, const QRectF &inner);
    void paintLegends(QdAxisClass &axis);
    void paintOverlays(const Overlays &overlays, const QdDrawObjectMapper &mapper);
    // The context's value scale from the series.
    void takeSeriesScale(int seriesIndex, QdAxisClass &axis);
    // Moves a label rectangle inside the widget.
    QRectF keepInside(QRectF rect) const;
    QPen pen(const QColor &color, double width) const;
    QString priceText(double value) const;

    QdChartView &view;
    QPainter &painter;
    double ratio;
    QRectF widgetRect;
};

} // namespace QuoteDisplay
