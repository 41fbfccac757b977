#pragma once

#include "quotedisplay/QdDocumentClass.h"
#include "quotedisplay/QdNeedDataArgs.h"
#include "quotedisplay/QdPaintContextClass.h"
#include "quotedisplay/QdPalette.h"

#include <QDateTime>
#include <QFont>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <utility>

namespace QuoteDisplay {

class QdBarList;

// What part of a chart is visible and when to ask the host for history.
//
// Bar mode (the main pane shows a non-empty bar list): the view is a window
// of bar indices, as many bars as fit at the bar width. Time mode (anything
// else): the view is a range of trading milliseconds of the time scale; a
// time-share chart (a trend list) takes the range as given, any other chart
// is kept within the data and within the span limits, and asks its host for
// the time around the view that it has not asked for yet.
//
// The chart widget owns one and forwards its operations; the class itself
// needs no widget, so the rules can be driven headless. GUI thread only; the
// history callback runs synchronously inside the operation that needs data.
class QdChartView
{
public:
    // How many bars fit at the current bar width.
    struct Capacity
    {
        double barWidth = 0.0;
        int slotCount = 0;
        int spare = 0;
        int visible = 1;
    };

    static constexpr int64_t initialViewMsecs = 14400000;
    static constexpr double minBarWidth = 0.2;
    static constexpr double maxBarWidth = 96.0;

    QdChartView();
    QdChartView(const QdChartView &) = delete;
    QdChartView &operator=(const QdChartView &) = delete;

    // The widget rectangle the view lays out in.
    QRect bounds() const;

    QdBarList *mainBarList() const;
    QdBarList *trendList() const;
    bool barMode() const;
    Capacity capacity() const;

    void setBarWindow(int first, int last);
    void layoutBarWindow();
    void setViewTradingRange(int64_t begin, int64_t end, bool force);
    // Returns the window to use in place of [first, last].
    std::pair<int, int> countRequest(int first, int last);
    void timeLayout();
    void relayout();

    bool setTimeRange(QDateTime begin, QDateTime end);
    bool setViewRange(QDateTime begin, QDateTime end);
    void updateData();
    void scrollToEnd();
    void resetView();
    void resized();
    // The view a new chart starts with: the four hours up to now.
    void startFreshView();
    // A pane's title line holds a whole line of the widget's font, and the
    // price labels' column a whole label.
    void fitToFont(const QFont &font);

    // Main pane coordinates. Both need a time scale, a positive view span,
    // a main pane with a series and an inner rectangle of positive size.
    QPointF mapToPoint(const QDateTime &time, double price);
    // Null time for a point outside the main pane's inner rectangle.
    QDateTime pointToChart(const QPointF &point, double &price);
    QDateTime shiftTime(const QDateTime &time, int64_t steps);

    // The slot width the pan and the follow rule measure with; 0 without an
    // active bar window.
    double panBarWidth();
    // Zoom at x by factor f (negative zooms in).
    void zoomAt(double x, double factor);
    // A pan by the cursor's offset from the press.
    void panTo(const QPoint &cursor);
    // Puts the crosshair on bar i; returns false when there is none to put
    // it on. The point is where the cursor belongs.
    bool putCrosshairOnBar(int index, QPoint &point);
    // The crosshair one bar left (-1) or right (+1).
    bool stepCrosshair(int step, QPoint &point);
    void pageBy(int direction);
    // Saves the view at a press.
    void savePress(const QPoint &pos);

    // No view has been asked of the host yet: a fresh chart.
    bool nothingLoaded() const;
    // The trading ms of the time; 0 without a time scale.
    int64_t tradingMsecs(const QDateTime &time) const;
    QDateTime fromTradingMsecs(int64_t msecs) const;
    // The main pane's value range, a degenerate one widened to [min, min + 1].
    bool mainValueRange(double &minValue, double &maxValue);
    // A range too narrow to divide by becomes [min, min + 1].
    static void widenDegenerateRange(double minValue, double &maxValue);

    QdDocumentClass document;
    QdPaintContextClass context;
    QdPalette palette;
    QPoint cursorPos;
    int64_t pressViewBegin = 0;
    int64_t pressViewEnd = 0;
    int pressFirst = -1;
    int pressLast = -1;
    QPoint pressPos;
    int dragMode = 0;
    bool canMove = true;
    bool showMouseLine = true;
    double barWidth = 12.0;
    int rightPadBars = 2;
    QDateTime requestedBegin;
    QDateTime requestedEnd;
    QDateTime loadedBegin;
    QDateTime loadedEnd;
    std::function<void(QdNeedDataArgs &)> onNeedData;
    int64_t minViewTimeSpan = 60000;
    int64_t maxViewTimeSpan = 5000000000LL;
    bool drawOrder = false;
    bool followNewest = true;
    bool requestPending = false;
    int pendingFirst = -1;
    int pendingLast = -1;
    int pendingCount = -1;
    int windowFirst = -1;
    int windowLast = -1;
    int knownBarCount = 0;
    int panShift = 0;
    // Bars the running pan has moved so far.
    int panBars = 0;
    // Counts the layouts: what a frame shows of the data and the view
    // changes only with a new one.
    uint64_t layoutSerial = 0;

    // Installed by the widget: its rectangle, its repaint, the clock that
    // decides the first view. Without a rectangle source, rect is used.
    std::function<QRect()> rectSource;
    QRect rect;
    std::function<void()> repaint;
    std::function<QDateTime()> clock;
    // The advance of a price label in the widget's font; without it the
    // labels' column stays the left margin.
    std::function<double(const QString &)> labelAdvance;

private:
    // Lays the bar window and the panes out in the current columns.
    void layoutPanes();
    // Widens the labels' column to the widest price label; true when it
    // grew.
    bool fitLabelColumn();
    void applyBarWindow(QdBarList *list, int first, int last, const Capacity &cap);
    void followEnd(int count);
    void requestAround();
    void rangeRequest(QDateTime begin, QDateTime end);
    void clearWindows();
    void requestRepaint();
};

} // namespace QuoteDisplay
