#pragma once

#include "quotedisplay/QdOverlayLineItem.h"
#include "quotedisplay/QdPositionOverlaySet.h"
#include "quotedisplay/QdWidgetControl.h"

#include <QList>

#include <limits>
#include <memory>

namespace QuoteDisplay {

class QdBarGraph;
class QdBarList;
class QdGraphObject;
class QdTrendGraph;

// K-line and time-share charts from one shared bar list. The K-line pane and
// the volume pane share one candle graph, the time-share price and volume
// panes one time-share graph; the control only finds them again (weakly),
// the panes' series own them. GUI thread only.
class QdBarWidgetControl : public QdWidgetControl
{
public:
    explicit QdBarWidgetControl(QWidget *parent);
    ~QdBarWidgetControl() override;

    std::shared_ptr<QdBarList> &getBars();
    // Graphs built earlier keep the list they were given: set the bars
    // before the graph parameters.
    void setBars(std::shared_ptr<QdBarList> &bars);
    double getBaseValue() const;
    void setBaseValue(double value);
    void setPositionOverlays(const QdPositionOverlaySet &overlays);
    void setOrderOverlays(const QList<QdOverlayLineItem> &overlays);
    void setGraphParam(int axisIndex, const QdGraphParam &param) override;

private:
    std::shared_ptr<QdTrendGraph> trendGraph();
    std::shared_ptr<QdBarGraph> candleGraph();
    // Pane i with the named series, each holding only the graph.
    QdAxis *preparePane(int axisIndex, const QStringList &seriesNames,
                        const std::shared_ptr<QdGraphObject> &graph);

    std::weak_ptr<QdBarGraph> barGraph;
    std::weak_ptr<QdTrendGraph> trendGraphRef;
    std::shared_ptr<QdBarList> bars;
    double baseValue = std::numeric_limits<double>::quiet_NaN();
};

} // namespace QuoteDisplay
