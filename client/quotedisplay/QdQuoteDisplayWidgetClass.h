#pragma once

#include "quotedisplay/QdChartFrames.h"
#include "quotedisplay/QdChartInteraction.h"
#include "quotedisplay/QdChartView.h"
#include "quotedisplay/QdChartViewPlacement.h"
#include "quotedisplay/QdDrawingEditor.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"

#include <functional>

class QPainter;

namespace QuoteDisplay {

// The chart widget: the published operations over its parts. The view
// rules live in QdChartView, the frames with the order and position lines in
// QdChartFrames (painted by QdChartPainter), the drawings being edited in
// QdDrawingEditor and the mouse and key rules in QdChartInteraction; the
// widget hands each part what it calls (its rectangle, repaint, cursor and
// signals) and paints through paintFrame, which any painter can take. GUI
// thread only.
class QdQuoteDisplayWidgetClass : public QdQuoteDisplayWidget
{
    Q_OBJECT

public:
    // Asks the user to confirm an order click; true for Yes.
    using OrderConfirmation = std::function<bool(QWidget *parent)>;

    explicit QdQuoteDisplayWidgetClass(QWidget *parent);
    ~QdQuoteDisplayWidgetClass() override;

    QdDocument &getDocument() override;
    QdPalette &getPalette() override;
    bool getCanMove() const override;
    void setCanMove(bool canMove) override;
    bool getShowMouseLine() const override;
    void setShowMouseLine(bool show) override;
    double getXScale() const override;
    void setXScale(double scale) override;
    double getYScale() const override;
    void setYScale(double scale) override;
    qint64 getMinViewTimeSpan() const override;
    void setMinViewTimeSpan(qint64 span) override;
    qint64 getMaxViewTimeSpan() const override;
    void setMaxViewTimeSpan(qint64 span) override;
    bool getDrawOrder() const override;
    void setDrawOrder(bool drawOrder) override;
    void setTimeScale(std::shared_ptr<QdTimeScale> &timeScale) override;
    void resetView() override;
    void handleKey(int key) override;
    bool setTimeRange(QDateTime begin, QDateTime end) override;
    bool setViewRange(QDateTime begin, QDateTime end) override;
    void setOnNeedData(std::function<void(QdNeedDataArgs &)> callback) override;
    void updateData() override;
    void scrollToEnd() override;
    void setDrawObjects(std::shared_ptr<QList<QdDrawObjectParam>> list) override;
    void setPositionOverlays(const QdPositionOverlaySet &overlays) override;
    QdPositionOverlaySet getPositionOverlays() const override;
    void setOrderOverlays(const QList<QdOverlayLineItem> &overlays) override;
    QList<QdOverlayLineItem> getOrderOverlays() const override;
    void setDrawTool(QdDrawToolType tool) override;
    QdDrawToolType getDrawTool() const override;
    bool isCreatingDrawObject() const override;
    void cancelDrawTool() override;
    bool selectDrawObjectAt(const QPoint &point) override;
    bool hasSelectedDrawObject() const override;
    bool isSelectedDrawObjectLocked() const override;
    bool setSelectedDrawObjectLocked(bool locked) override;
    bool getSelectedDrawObject(QdDrawObjectParam &param) const override;
    bool setSelectedDrawObject(const QdDrawObjectParam &param) override;
    bool deleteSelectedDrawObject() override;
    int deleteUnlockedDrawObjects() override;

    // One whole frame on the painter, whose device has the widget's size.
    void paintFrame(QPainter &painter);
    // A frame on a painter whose device still holds the last frame this
    // widget painted, as the widget's own surface does: only what changed
    // since is painted.
    void paintFrameUpdate(QPainter &painter);
    // Replaces the modal confirmation of order mode (tests answer it).
    void setOrderConfirmation(OrderConfirmation confirmation);
    // The clock whose "now" places a fresh chart's first view.
    void setClock(std::function<QDateTime()> clock);
    QdChartView &getView();
    std::shared_ptr<QList<QdDrawObjectParam>> getDrawObjects() const;

protected:
    void changeEvent(QEvent *event) override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // Frees the texture a shown widget keeps between frames.
    void releaseTexture();

    QdChartView view;
    QdChartViewPlacement placement;
    QdDrawingEditor drawings;
    QdChartFrames frames;
    QdChartInteraction interaction;
    OrderConfirmation orderConfirmation;
};

} // namespace QuoteDisplay
