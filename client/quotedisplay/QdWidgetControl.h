#pragma once

#include "quotedisplay/QdGraphParam.h"
#include "quotedisplay/QdNeedDataArgs.h"

#include <QDateTime>
#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace QuoteDisplay {

class QdAxis;
class QdDocument;
class QdQuoteDisplayWidget;
class QdTimeScale;
struct QdPalette;

// What a host drives a chart through: creates the chart widget and forwards
// to it and its document; subclasses build panes from graph parameters.
// GUI thread only.
class QdWidgetControl : public QObject
{
public:
    // The widget gets the same parent and belongs to it, not to the control.
    explicit QdWidgetControl(QWidget *parent);

    // Pane indexes above 100, or below 0, throw std::invalid_argument
    // "axisIndex 参数有误"; so does any index of a pane that does not exist,
    // except where a subclass builds panes from the record.
    virtual void setGraphParam(int axisIndex, const QdGraphParam &param);
    virtual void getGraphParam(int axisIndex, QdGraphParam &param);

    QdQuoteDisplayWidget *getWidget() const;
    QdDocument &getDocument();
    QdPalette &getPalette();
    std::shared_ptr<QdTimeScale> &getTimeScale();
    void setTimeScale(std::shared_ptr<QdTimeScale> timeScale);
    bool getShowSubScale();
    void setShowSubScale(bool show);
    int getAxisCount();
    void setAxisCount(int count);
    QdAxis *getAxisAt(int index);
    // The pane whose selector holds the point, which moves to the
    // selector's bottom-left corner; -1 when none.
    int PosInAxisText(QPoint &point);
    bool setTimeRange(QDateTime begin, QDateTime end);
    bool setViewRange(QDateTime begin, QDateTime end);
    void setOnNeedData(std::function<void(QdNeedDataArgs &)> callback);
    void updateData();
    void getGraphParams(std::vector<QdGraphParam> &params);
    void setGraphParams(const std::vector<QdGraphParam> &params);

protected:
    // Throws for an index that is no pane slot.
    static void checkAxisIndex(int axisIndex);
    // Throws for an index with no pane.
    QdAxis *existingPane(int axisIndex);

    QdQuoteDisplayWidget *widget;
};

} // namespace QuoteDisplay
