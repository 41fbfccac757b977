#pragma once

#include "quotedisplay/QdBarType.h"
#include "quotedisplay/QdLayoutContext.h"
#include "quotedisplay/QdLegendContext.h"
#include "quotedisplay/QdPaintContext.h"
#include "quotedisplay/QdTimeLayoutContext.h"

#include <QColor>
#include <QDateTime>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <limits>
#include <vector>

class QFont;
class QFontMetricsF;
class QPainter;

namespace QuoteDisplay {

class QdBarList;
class QdTextPainter;

// The one object behind all four contexts of a chart widget. The widget
// fills the fields before each pass; graphs reach the non-virtual mapping
// helpers by casting their QdPaintContext to this class. GUI thread only.
//
// Two windows decide the x mapping: the bar window (a range of bar indices
// of barWindowList, one slot per bar) and the trend window (a range of
// trading milliseconds). The widget activates at most one of them; with
// neither, x is linear over the view's trading milliseconds.
class QdPaintContextClass : public QdTimeLayoutContext,
                            public QdLayoutContext,
                            public QdPaintContext,
                            public QdLegendContext
{
public:
    static constexpr int64_t noTradingMsecs = std::numeric_limits<int64_t>::min();

    // QdContext
    QDateTime getViewBeginTime() const override;
    QDateTime getViewEndTime() const override;
    QdAxis *getAxis() const override;
    QdSeries *getSeries() const override;

    // QdTimeLayoutContext
    void addTimeRange(const QDateTime &begin, const QDateTime &end) override;
    void addTime(const QDateTime &time) override;

    // QdLayoutContext
    double getMaxValue() const override;
    double getMinValue() const override;
    double timeToX(const QDateTime &time) override;
    void addValueRange(double low, double high) override;
    void addValue(double value) override;

    // QdPaintContext
    bool isCrosshairVisible() const override;
    QPointF getMousePos() const override;
    QDateTime getMouseTime() override;
    int getReservedInt() const override;
    int getPrecision() const override;
    double getPixelRatio() const override;
    QRectF &getPlotRect() override;
    QdPalette *getPalette() const override;
    QPainter *getPainter() const override;
    QdTimeScale *getTimeScale() const override;
    double valueToY(double value) const override;
    QDateTime xToTime(double x) override;
    double yToRangeValue(double y, double low, double high) const override;
    double yToSeriesValue(double y, QdSeries &series) const override;
    double yToValue(double y) const override;

    // QdLegendContext
    void drawText(const QString &text, const QColor &color, double gap) override;
    void setLegendBar(const QdBarType &bar, double referencePrice) override;

    int barIndexAtX(double x) const;
    double barIndexToX(int index) const;
    int64_t tradingMsecsAtX(double x) const;
    double pixelsPerTradingMsec() const;
    bool getBarWindowForTradingRange(QdBarList *list, int &first, int &last) const;

    // valueToY as a line y = offset + slope * value over the current value
    // scale, for mapping the many points of one paint without a call each.
    struct ValueToY
    {
        double offset = 0.0;
        double slope = 0.0;
        double operator()(double value) const { return offset + slope * value; }
    };
    ValueToY valueMapping() const;

    bool barWindowActive() const;
    bool trendWindowActive() const;
    // Pixels per bar slot of the bar window.
    double barSlotWidth() const;

    QdTimeScale *timeScale = nullptr;
    QPainter *painter = nullptr;
    QdPalette *palette = nullptr;
    QFont *font = nullptr;
    QFontMetricsF *fontMetrics = nullptr;
    // Draws the legend texts when set; the painter does otherwise.
    QdTextPainter *textPainter = nullptr;
    double xScale = 80.0;
    double yScale = 35.0;
    double pixelRatio = 1.0;
    // The pane being handled; the whole widget during the layout passes.
    QRectF plotRect;
    // What is left of the legend line; drawText consumes it from the left.
    QRectF legendRect;
    QDateTime dataBeginTime;
    QDateTime dataEndTime;
    int64_t dataBeginMsecs = 0;
    int64_t dataEndMsecs = 0;
    QDateTime viewBeginTime;
    QDateTime viewEndTime;
    int64_t viewBeginMsecs = 0;
    int64_t viewEndMsecs = 0;
    int64_t viewSpanMsecs = 0;
    double minValue = 0.0;
    double maxValue = 0.0;
    // maxValue - minValue while painting, 1 when they are equal.
    double valueSpan = 0.0;
    bool inverted = false;
    bool crosshairVisible = true;
    bool orderMode = true;
    double mousePrice = -1.0;
    int precision = 0;
    QPointF mousePos;
    QdBarType legendBar;
    double legendReferencePrice = 0.0;
    int reservedInt = 0;
    QdAxis *axis = nullptr;
    QdSeries *series = nullptr;
    QdBarList *barWindowList = nullptr;
    int barWindowFirst = -1;
    int barWindowLast = -1;
    int barWindowRightSlots = 0;
    // Pixels per bar slot; 0 fits the window into the plot width.
    double barWidth = 0.0;
    int64_t trendFirstMsecs = noTradingMsecs;
    int64_t trendLastMsecs = noTradingMsecs;
    int trendRightUnits = 0;
    // Pixels per trading millisecond; 0 fits the window into the plot width.
    double trendUnitWidth = 0.0;
    int64_t infoRowCount = 0;

    // Where a pane's legend goes on when its title line is full: lines at
    // the top of the pane's plot, over the graphs on a background of their
    // own, so that a narrow chart still shows every value. drawText takes
    // the next line for an item the line it is on has no room for.
    struct LegendWrap
    {
        double left = 0.0;
        double right = 0.0;
        // Top of the next line.
        double top = 0.0;
        double lineHeight = 0.0;
        int linesLeft = 0;
        bool onWrapLine = false;
        QColor background;
        // The boxes drawn on the lines so far.
        std::vector<QRectF> drawn;
    };
    LegendWrap legendWrap;

private:
    // Moves legendRect to the next wrap line; false when none is left.
    bool nextLegendLine();
    double trendUnitPixels() const;
    // A value span that never divides by zero.
    double safeValueSpan() const;
};

} // namespace QuoteDisplay
