#pragma once

#include "quotedisplay/QdDrawObjectParam.h"
#include "quotedisplay/QdDrawToolType.h"
#include "quotedisplay/QdNeedDataArgs.h"
#include "quotedisplay/QdOverlayLineItem.h"
#include "quotedisplay/QdPositionOverlaySet.h"

#include <QDateTime>
#include <QList>
#include <QOpenGLWidget>

#include <functional>
#include <memory>

namespace QuoteDisplay {

class QdDocument;
class QdTimeScale;
struct QdPalette;

// The on-screen surface of a chart: owns the chart document, decides what is
// visible, asks its host for history through one callback, paints, and turns
// mouse and keys into view changes, drawings and order requests. Created by
// Create; the chart controls forward their calls to it. GUI thread only:
// signals are emitted synchronously from the event handlers.
class QdQuoteDisplayWidget : public QOpenGLWidget
{
    Q_OBJECT
    Q_PROPERTY(bool CanMove READ getCanMove WRITE setCanMove)
    Q_PROPERTY(bool ShowMouseLine READ getShowMouseLine WRITE setShowMouseLine)
    Q_PROPERTY(double XScale READ getXScale WRITE setXScale)
    Q_PROPERTY(double YScale READ getYScale WRITE setYScale)
    Q_PROPERTY(qint64 MinViewTimeSpan READ getMinViewTimeSpan WRITE setMinViewTimeSpan)
    Q_PROPERTY(qint64 MaxViewTimeSpan READ getMaxViewTimeSpan WRITE setMaxViewTimeSpan)
    Q_PROPERTY(bool DrawOrder READ getDrawOrder WRITE setDrawOrder)

public:
    // How long after a chart was shown or closed the heap's free pages go
    // back (WorkingSet::trim, on a pool thread).
    static constexpr int trimDelayMs = 1000;

    static QdQuoteDisplayWidget *Create(QWidget *parent);

    // The device pixel ratio of the screen that shows the widget.
    double getDpi() const;

    virtual QdDocument &getDocument() = 0;
    virtual QdPalette &getPalette() = 0;
    virtual bool getCanMove() const = 0;
    virtual void setCanMove(bool canMove) = 0;
    virtual bool getShowMouseLine() const = 0;
    virtual void setShowMouseLine(bool show) = 0;
    virtual double getXScale() const = 0;
    virtual void setXScale(double scale) = 0;
    virtual double getYScale() const = 0;
    virtual void setYScale(double scale) = 0;
    virtual qint64 getMinViewTimeSpan() const = 0;
    virtual void setMinViewTimeSpan(qint64 span) = 0;
    virtual qint64 getMaxViewTimeSpan() const = 0;
    virtual void setMaxViewTimeSpan(qint64 span) = 0;
    virtual bool getDrawOrder() const = 0;
    virtual void setDrawOrder(bool drawOrder) = 0;
    virtual void setTimeScale(std::shared_ptr<QdTimeScale> &timeScale) = 0;
    virtual void resetView() = 0;
    virtual void handleKey(int key) = 0;
    virtual bool setTimeRange(QDateTime begin, QDateTime end) = 0;
    virtual bool setViewRange(QDateTime begin, QDateTime end) = 0;
    virtual void setOnNeedData(std::function<void(QdNeedDataArgs &)> callback) = 0;
    virtual void updateData() = 0;
    virtual void scrollToEnd() = 0;
    virtual void setDrawObjects(std::shared_ptr<QList<QdDrawObjectParam>> list) = 0;
    virtual void setPositionOverlays(const QdPositionOverlaySet &overlays) = 0;
    virtual QdPositionOverlaySet getPositionOverlays() const = 0;
    virtual void setOrderOverlays(const QList<QdOverlayLineItem> &overlays) = 0;
    virtual QList<QdOverlayLineItem> getOrderOverlays() const = 0;
    virtual void setDrawTool(QdDrawToolType tool) = 0;
    virtual QdDrawToolType getDrawTool() const = 0;
    virtual bool isCreatingDrawObject() const = 0;
    virtual void cancelDrawTool() = 0;
    virtual bool selectDrawObjectAt(const QPoint &point) = 0;
    virtual bool hasSelectedDrawObject() const = 0;
    virtual bool isSelectedDrawObjectLocked() const = 0;
    virtual bool setSelectedDrawObjectLocked(bool locked) = 0;
    virtual bool getSelectedDrawObject(QdDrawObjectParam &param) const = 0;
    virtual bool setSelectedDrawObject(const QdDrawObjectParam &param) = 0;
    virtual bool deleteSelectedDrawObject() = 0;
    virtual int deleteUnlockedDrawObjects() = 0;

    ~QdQuoteDisplayWidget() override;

signals:
    // A confirmed order click (true, price) or a declined one (false, 0.0).
    void signalOrder(bool confirmed, double price = 0.0);
    void drawToolChanged(QuoteDisplay::QdDrawToolType tool);

protected:
    // A chart's first frame (a software GL driver compiles the chart's
    // programs for it) and its close leave the heap with pages freed: they go
    // back a while after either (trimDelayMs).
    explicit QdQuoteDisplayWidget(QWidget *parent);
};

} // namespace QuoteDisplay

Q_DECLARE_METATYPE(QuoteDisplay::QdDrawToolType)
