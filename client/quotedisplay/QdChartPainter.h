#pragma once

#include "quotedisplay/QdDrawObjectParam.h"
#include "quotedisplay/QdInfoBox.h"
#include "quotedisplay/QdOverlayLabelLayout.h"
#include "quotedisplay/QdOverlayLineItem.h"
#include "quotedisplay/QdPositionOverlaySet.h"
#include "quotedisplay/QdTextPainter.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QPen>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace QuoteDisplay {

class QdAxisClass;
class QdBarList;
struct QdBarType;
struct QdPalette;
class QdChartView;
class QdDrawObjectMapper;


// Paints a chart widget's frame on any painter in two layers. The base
// layer holds what changes only with the data, the view or the style: the
// background, grid, time axis marks, panes with their titles and price
// scales, the graphs, the drawings and the order and position lines. The
// cursor layer holds what follows the mouse: the crosshair with its time and
// price labels, the legends, the information box, the hovered selector, the
// order-mode line, the time axis labels (the crosshair's label pushes some
// aside) and the drawing being dragged or created. The widget keeps the base
// in an image and paints the cursor layer over it, so a mouse move costs
// only the cursor layer. GUI thread only.
class QdChartPainter
{
public:
    // What the widget draws on top of the main pane.
    struct Overlays
    {
        const QList<QdDrawObjectParam> *drawings = nullptr;
        int selectedIndex = -1;
        // The drawing under the mouse being dragged; it belongs to the
        // cursor layer. -1 for none.
        int draggedIndex = -1;
        bool creating = false;
        QdDrawObjectParam newObject;
        QdPositionOverlaySet positions;
        QList<QdOverlayLineItem> orders;
    };

    // A label of the time axis.
    struct TimeLabel
    {
        QRectF rect;
        QString text;
        bool operator==(const TimeLabel &other) const { return rect == other.rect && text == other.text; }
    };

    // What the base layer keeps of the time axis labels: the labels it shows
    // and the band they lie in as it was before they were drawn, so that the
    // cursor layer can take away the ones the crosshair's label pushes
    // aside without painting the others again. With them the boxes of the
    // order and position lines' labels, which the information box keeps
    // clear of.
    struct TimeLabels
    {
        std::vector<TimeLabel> labels;
        QRectF band;
        QImage bandWithoutLabels;
        std::vector<QRectF> overlayLabels;
    };

    QdChartPainter(QdChartView &view, QPainter &painter, double pixelRatio, QdTextPainter &text);
    // With texts laid out for this frame alone.
    QdChartPainter(QdChartView &view, QPainter &painter, double pixelRatio);
    // Leaves no pointer to this frame's painter or font in the context.
    ~QdChartPainter();
    QdChartPainter(const QdChartPainter &) = delete;
    QdChartPainter &operator=(const QdChartPainter &) = delete;

    // A frame without layers: the notice of a chart without time scale, or
    // the empty first frame that asks for the first view. Returns false
    // when the chart has layers to paint.
    bool paintPlainFrame();
    // The base layer but its time labels, which come last.
    void paintBase(const Overlays &overlays, const QdDrawObjectMapper &mapper);
    // Where the time labels lie.
    QRectF timeLabelBand() const;
    // Where the base layer put the labels of the order and position lines.
    std::vector<QRectF> overlayLabelBoxes() const;
    // Draws the time labels of the base layer and returns them.
    std::vector<TimeLabel> paintBaseTimeLabels();
    // Returns the rectangles the layer painted in, so that the next frame
    // can put the base back there.
    std::vector<QRectF> paintCursorLayer(const Overlays &overlays, const QdDrawObjectMapper &mapper,
                                         const TimeLabels &baseLabels);

    // Where the time axis gets its ticks, thinned so that labels do not
    // overlap.
    std::vector<double> tickPositions(const QRectF &plot, double plotBottom) const;

private:
    // The information box of a frame: empty rect when there is none.
    struct InfoBox
    {
        QRectF rect;
        std::vector<QdInfoBox::Row> rows;
        double rowHeight = 0.0;
        int shown = 0;
    };

    // The context's painter, font, rectangles and mouse for this frame.
    void prepareContext();
    QRectF plotRect() const;
    QRectF crosshairLabelRect(double plotBottom, const QString &time);
    void paintDaySeparators(double plotBottom);
    static int firstBarOfNextDay(const QdBarList &list, int index);
    void paintPaneBase(QdAxisClass &axis);
    void paintTitle(QdAxisClass &axis, const QRectF &outer, const QRectF &inner);
    void paintFrameLines(QdAxisClass &axis, const QRectF &inner);
    void paintPriceScale(QdAxisClass &axis, const QRectF &outer, const QRectF &inner);
    // The labels of a pane of prices, on its tick (QdAxisLabels::onTick).
    void paintTickScale(QdAxisClass &axis, const QRectF &outer, const QRectF &inner, int lines);
    void paintGridLine(const QRectF &inner, double y);
    void paintPriceLabel(QdAxisClass &axis, const QRectF &outer, const QRectF &inner, double y, double value,
                         int decimals);
    void paintGraphs(QdAxisClass &axis, const QRectF &inner);
    void paintDrawings(const Overlays &overlays, const QdDrawObjectMapper &mapper);
    void layoutOverlayLabels(const Overlays &overlays);
    void paintPaneCursor(QdAxisClass &axis, std::vector<QRectF> &painted);
    void paintLegends(QdAxisClass &axis, std::vector<QRectF> &painted);
    // The crosshair line at y with its price, kept clear of avoid.
    void paintCursorPrice(const QRectF &outer, const QRectF &inner, double y, const QColor &lineColor,
                          const QRectF &avoid, std::vector<QRectF> &painted);
    InfoBox layoutInfoBox(const QRectF &inner);
    void paintInfoBox(const InfoBox &box, std::vector<QRectF> &painted);
    double legendEnd(const QdAxisClass &axis);
    QString fittedPrice(double value, int decimals, double width);
    void paintCrosshairSubScale(QdAxisClass &axis, const QRectF &outer, const QRectF &inner, double y,
                                std::vector<QRectF> &painted);
    // The time labels, without those the crosshair label (when given)
    // pushes aside.
    std::vector<TimeLabel> timeLabels(const QRectF &plot, double plotBottom, const QRectF *crosshairLabel) const;
    // Changes the base layer's time labels into those of this frame.
    void paintTimeLabelChanges(const TimeLabels &baseLabels, const std::vector<TimeLabel> &labels,
                               std::vector<QRectF> &painted);
    void paintCrosshairTime(const QRectF &plot, double plotBottom, const QRectF &crosshairLabel,
                            const QString &time, std::vector<QRectF> &painted);
    void paintDragFeedback(const Overlays &overlays, const QdDrawObjectMapper &mapper,
                           std::vector<QRectF> &painted);
    // The context's value scale from the series.
    void takeSeriesScale(int seriesIndex, QdAxisClass &axis);
    // Sets the context's pane, plot rectangle, legend room and value scale.
    void enterPane(QdAxisClass &axis);
    // The device pixel row at y, or column at x, between the two ends.
    QRectF devicePixelRow(double left, double right, double y) const;
    QRectF devicePixelColumn(double x, double top, double bottom) const;
    // Moves a label rectangle inside the widget.
    QRectF keepInside(QRectF rect) const;
    QPen pen(const QColor &color, double width) const;
    // Returns the box of the line drawn.
    QRectF text(const QRectF &rect, int flags, const QString &value);

    QdChartView &view;
    QPainter &painter;
    double ratio;
    QdTextPainter ownText;
    QdTextPainter &textPainter;
    QRectF widgetRect;
    QFont font;
    QFontMetricsF metrics;
    // What the cursor layer painted on whole device pixels.
    std::vector<QRectF> exactRects;
    // The order and position lines of the base layer with where their
    // labels go and the text that fits there.
    std::vector<QdOverlayLabelLayout::Label> overlayLabels;
    // Their tags in the main pane's price column.
    std::vector<QRectF> overlayTags;
    // The cursor layer's copy of the base layer's label boxes.
    std::vector<QRectF> baseOverlayLabels;
    // The legend items the cursor layer put over the top of a plot.
    std::vector<QRectF> legendBoxes;
};

} // namespace QuoteDisplay
