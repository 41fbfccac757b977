#include "quotedisplay/QdQuoteDisplayWidgetClass.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdChartPainter.h"
#include "quotedisplay/QdTimeScale.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QOpenGLContext>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace QuoteDisplay {

namespace {

// Pixels within which a press or hover counts as on a pane border.
constexpr double kBorderGrip = 5.0;
// Panes closer than this together cannot be resized.
constexpr int kMinResizeSpan = 60;
constexpr int kUpperKeep = 35;
constexpr double kWheelDivisor = -1200.0;
constexpr double kKeyZoom = 0.1;

bool askOrderConfirmation(QWidget *parent)
{
    QMessageBox box(QMessageBox::NoIcon, QdQuoteDisplayWidget::tr("报单"),
                    QdQuoteDisplayWidget::tr("确定要报单吗?"), QMessageBox::Yes | QMessageBox::No, parent,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

QdQuoteDisplayWidgetClass::QdQuoteDisplayWidgetClass(QWidget *parent)
    : QdQuoteDisplayWidget(parent)
    , placement(view)
    , drawings(placement, [this](QdDrawToolType tool) { emit drawToolChanged(tool); }, [this] { repaintView(); })
    , frames(
          view, placement,
          [this](QdChartPainter::Overlays &overlays) { drawings.fillOverlays(overlays, view.dragMode == 3); },
          [this] { return getDpi() > 0 ? getDpi() : 1.0; })
    , orderConfirmation(askOrderConfirmation)
{
    // The raster engine paints every pixel of a frame, so the surface needs
    // no multisampling; it keeps its content between frames.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    view.rectSource = [this] { return rect(); };
    view.repaint = [this] { update(); };
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    fitToFont();
}

void QdQuoteDisplayWidgetClass::fitToFont()
{
    // A pane's title line holds a whole line of the widget's font, so that
    // the legends neither leave the widget at the top nor run into the pane
    // above; the price labels' column holds a whole label.
    const QFontMetricsF metrics(font());
    view.document.topMargin = std::max(QdDocumentClass::defaultTopMargin, int(std::ceil(metrics.height())) + 2);
    view.labelAdvance = [metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    view.document.labelColumn = 0;
}

void QdQuoteDisplayWidgetClass::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        fitToFont();
    QdQuoteDisplayWidget::changeEvent(event);
}

QdQuoteDisplayWidgetClass::~QdQuoteDisplayWidgetClass()
{
    // The context ends after this part of the widget: its end must not call
    // back into it.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    releaseTexture();
}

QdDocument &QdQuoteDisplayWidgetClass::getDocument()
{
    return view.document;
}

QdPalette &QdQuoteDisplayWidgetClass::getPalette()
{
    return view.palette;
}

bool QdQuoteDisplayWidgetClass::getCanMove() const
{
    return view.canMove;
}

void QdQuoteDisplayWidgetClass::setCanMove(bool canMove)
{
    view.canMove = canMove;
}

bool QdQuoteDisplayWidgetClass::getShowMouseLine() const
{
    return view.showMouseLine;
}

void QdQuoteDisplayWidgetClass::setShowMouseLine(bool show)
{
    view.showMouseLine = show;
}

double QdQuoteDisplayWidgetClass::getXScale() const
{
    return view.context.xScale;
}

void QdQuoteDisplayWidgetClass::setXScale(double scale)
{
    view.context.xScale = scale;
}

double QdQuoteDisplayWidgetClass::getYScale() const
{
    return view.context.yScale;
}

void QdQuoteDisplayWidgetClass::setYScale(double scale)
{
    view.context.yScale = scale;
}

qint64 QdQuoteDisplayWidgetClass::getMinViewTimeSpan() const
{
    return view.minViewTimeSpan;
}

void QdQuoteDisplayWidgetClass::setMinViewTimeSpan(qint64 span)
{
    view.minViewTimeSpan = span;
}

qint64 QdQuoteDisplayWidgetClass::getMaxViewTimeSpan() const
{
    return view.maxViewTimeSpan;
}

void QdQuoteDisplayWidgetClass::setMaxViewTimeSpan(qint64 span)
{
    view.maxViewTimeSpan = span;
}

bool QdQuoteDisplayWidgetClass::getDrawOrder() const
{
    return view.drawOrder;
}

void QdQuoteDisplayWidgetClass::setDrawOrder(bool drawOrder)
{
    view.drawOrder = drawOrder;
}

void QdQuoteDisplayWidgetClass::setTimeScale(std::shared_ptr<QdTimeScale> &timeScale)
{
    view.document.setTimeScale(timeScale);
}

void QdQuoteDisplayWidgetClass::resetView()
{
    view.resetView();
}

void QdQuoteDisplayWidgetClass::handleKey(int key)
{
    QPoint point;
    switch (key) {
    case Qt::Key_End:
        view.scrollToEnd();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (view.stepCrosshair(key == Qt::Key_Left ? -1 : 1, point))
            QCursor::setPos(mapToGlobal(point));
        break;
    case Qt::Key_Up:
        view.zoomAt(rect().right() - 5, -kKeyZoom);
        break;
    case Qt::Key_Down:
        view.zoomAt(rect().right() - 5, kKeyZoom);
        break;
    case Qt::Key_PageUp:
        view.pageBy(-1);
        break;
    case Qt::Key_PageDown:
        view.pageBy(1);
        break;
    default:
        break;
    }
}

bool QdQuoteDisplayWidgetClass::setTimeRange(QDateTime begin, QDateTime end)
{
    return view.setTimeRange(begin, end);
}

bool QdQuoteDisplayWidgetClass::setViewRange(QDateTime begin, QDateTime end)
{
    return view.setViewRange(begin, end);
}

void QdQuoteDisplayWidgetClass::setOnNeedData(std::function<void(QdNeedDataArgs &)> callback)
{
    view.onNeedData = std::move(callback);
}

void QdQuoteDisplayWidgetClass::updateData()
{
    view.updateData();
}

void QdQuoteDisplayWidgetClass::scrollToEnd()
{
    view.scrollToEnd();
}

void QdQuoteDisplayWidgetClass::setDrawObjects(std::shared_ptr<QList<QdDrawObjectParam>> list)
{
    drawings.setDrawObjects(std::move(list));
}

std::shared_ptr<QList<QdDrawObjectParam>> QdQuoteDisplayWidgetClass::getDrawObjects() const
{
    return drawings.drawObjects();
}

void QdQuoteDisplayWidgetClass::setPositionOverlays(const QdPositionOverlaySet &overlays)
{
    frames.setPositionOverlays(overlays);
    repaintView();
}

QdPositionOverlaySet QdQuoteDisplayWidgetClass::getPositionOverlays() const
{
    return frames.positionOverlays();
}

void QdQuoteDisplayWidgetClass::setOrderOverlays(const QList<QdOverlayLineItem> &overlays)
{
    frames.setOrderOverlays(overlays);
    repaintView();
}

QList<QdOverlayLineItem> QdQuoteDisplayWidgetClass::getOrderOverlays() const
{
    return frames.orderOverlays();
}

void QdQuoteDisplayWidgetClass::setDrawTool(QdDrawToolType tool)
{
    drawings.setDrawTool(tool);
}

QdDrawToolType QdQuoteDisplayWidgetClass::getDrawTool() const
{
    return drawings.drawTool();
}

bool QdQuoteDisplayWidgetClass::isCreatingDrawObject() const
{
    return drawings.isCreating();
}

void QdQuoteDisplayWidgetClass::cancelDrawTool()
{
    drawings.cancelDrawTool();
}

bool QdQuoteDisplayWidgetClass::selectDrawObjectAt(const QPoint &point)
{
    return drawings.selectAt(point);
}

bool QdQuoteDisplayWidgetClass::hasSelectedDrawObject() const
{
    return drawings.hasSelection();
}

bool QdQuoteDisplayWidgetClass::isSelectedDrawObjectLocked() const
{
    return drawings.isSelectionLocked();
}

bool QdQuoteDisplayWidgetClass::setSelectedDrawObjectLocked(bool locked)
{
    return drawings.setSelectionLocked(locked);
}

bool QdQuoteDisplayWidgetClass::getSelectedDrawObject(QdDrawObjectParam &param) const
{
    return drawings.getSelection(param);
}

bool QdQuoteDisplayWidgetClass::setSelectedDrawObject(const QdDrawObjectParam &param)
{
    return drawings.setSelection(param);
}

bool QdQuoteDisplayWidgetClass::deleteSelectedDrawObject()
{
    return drawings.deleteSelection();
}

int QdQuoteDisplayWidgetClass::deleteUnlockedDrawObjects()
{
    return drawings.deleteUnlocked();
}

void QdQuoteDisplayWidgetClass::paintFrame(QPainter &painter)
{
    frames.paintFrame(painter);
}

void QdQuoteDisplayWidgetClass::paintFrameUpdate(QPainter &painter)
{
    frames.paintFrameUpdate(painter);
}

void QdQuoteDisplayWidgetClass::setOrderConfirmation(OrderConfirmation confirmation)
{
    orderConfirmation = confirmation ? std::move(confirmation) : OrderConfirmation(askOrderConfirmation);
}

void QdQuoteDisplayWidgetClass::setClock(std::function<QDateTime()> clock)
{
    if (clock)
        view.clock = std::move(clock);
}

QdChartView &QdQuoteDisplayWidgetClass::getView()
{
    return view;
}

void QdQuoteDisplayWidgetClass::initializeGL()
{
    frames.surfaceChanged();
    // A widget moved into another window gets a new context; the texture
    // goes with the old one.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &QdQuoteDisplayWidgetClass::releaseTexture);
}

void QdQuoteDisplayWidgetClass::resizeGL(int, int)
{
    frames.surfaceChanged();
}

void QdQuoteDisplayWidgetClass::paintGL()
{
    frames.paintSurface(size(), font(), defaultFramebufferObject(), (QSizeF(size()) * devicePixelRatioF()).toSize());
}

void QdQuoteDisplayWidgetClass::resizeEvent(QResizeEvent *event)
{
    QOpenGLWidget::resizeEvent(event);
    view.resized();
}

// A chart out of sight (the other page of a chart window, a chart window
// behind its quote list) holds no frame-sized images or texture.
void QdQuoteDisplayWidgetClass::hideEvent(QHideEvent *event)
{
    QOpenGLWidget::hideEvent(event);
    frames.releaseImages();
    releaseTexture();
}

void QdQuoteDisplayWidgetClass::releaseTexture()
{
    if (!context())
        return;
    makeCurrent();
    frames.releaseTexture();
    doneCurrent();
}

void QdQuoteDisplayWidgetClass::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    view.cursorPos = pos;
    switch (event->button()) {
    case Qt::LeftButton:
        leftPress(pos);
        break;
    case Qt::RightButton:
        if (drawings.rightPress())
            return;
        break;
    case Qt::MiddleButton:
        if (view.canMove) {
            view.dragMode = 1;
            setCursor(Qt::OpenHandCursor);
        }
        break;
    default:
        break;
    }
    view.savePress(pos);
}

void QdQuoteDisplayWidgetClass::leftPress(const QPoint &pos)
{
    if (drawings.toolPress(pos))
        return;
    if (!drawings.isCreating() && selectionPress(pos))
        return;
    if (orderPress(pos))
        return;
    if (borderPress(pos))
        return;
    if (view.canMove) {
        view.dragMode = 1;
        setCursor(Qt::OpenHandCursor);
    }
}

bool QdQuoteDisplayWidgetClass::selectionPress(const QPoint &pos)
{
    const QdDrawingEditor::Selection selection = drawings.selectionPress(pos);
    if (selection.dragging) {
        view.dragMode = 3;
        setCursorForPart(selection.part, true);
    }
    return selection.hit;
}

bool QdQuoteDisplayWidgetClass::orderPress(const QPoint &pos)
{
    if (!view.drawOrder || view.document.axes.empty())
        return false;
    const QRectF inner = view.document.axes.front().plotRect;
    if (!(inner.top() < pos.y() && pos.y() < inner.bottom()))
        return false;
    if (orderConfirmation(this))
        emit signalOrder(true, view.context.mousePrice);
    else
        emit signalOrder(false, 0.0);
    return true;
}

bool QdQuoteDisplayWidgetClass::borderPress(const QPoint &pos)
{
    std::vector<QdAxisClass> &axes = view.document.axes;
    for (size_t i = 1; i < axes.size(); ++i) {
        if (std::fabs(pos.y() - axes[i].rect.top()) < kBorderGrip) {
            resizeUpper = &axes[i - 1];
            resizeLower = &axes[i];
            resizeUpperWeight = resizeUpper->weight;
            resizeLowerWeight = resizeLower->weight;
            view.dragMode = 2;
            setCursor(Qt::SplitVCursor);
            return true;
        }
    }
    return false;
}

void QdQuoteDisplayWidgetClass::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    view.cursorPos = pos;
    followRule(pos);
    if (drawings.followCursor(pos))
        return;
    switch (view.dragMode) {
    case 1:
        view.panTo(pos);
        break;
    case 2:
        resizePanes(pos);
        hover(pos);
        break;
    case 3:
        setCursorForPart(drawings.heldPart(), true);
        if (drawings.dragTo(pos))
            repaintView();
        break;
    default:
        hover(pos);
        break;
    }
}

void QdQuoteDisplayWidgetClass::followRule(const QPoint &pos)
{
    if (!view.context.barWindowActive() || view.document.axes.empty())
        return;
    const QRectF inner = view.document.axes.front().plotRect;
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    const double w = view.panBarWidth();
    const double line = inner.right() - w;
    if (view.dragMode == 1) {
        if (pos.x() < line)
            view.followNewest = false;
    } else if (pos.x() >= line) {
        view.followNewest = view.context.barWindowLast >= view.context.barWindowList->getCount() - 1;
    }
}

void QdQuoteDisplayWidgetClass::resizePanes(const QPoint &pos)
{
    if (!resizeUpper || !resizeLower)
        return;
    const int top = int(resizeUpper->rect.top());
    const int bottom = int(resizeLower->rect.bottom());
    // A border drag never makes an indicator pane too low to be shown.
    const int indicatorKeep =
        view.document.topMargin + int(std::ceil(QdDocumentClass::minimumIndicatorPlotHeight));
    const int upperKeep = resizeUpper->index == 0 ? kUpperKeep : indicatorKeep;
    if (bottom - top <= std::max(kMinResizeSpan, upperKeep + indicatorKeep))
        return;
    const int y = std::clamp(pos.y(), top + upperKeep, bottom - indicatorKeep);
    const int64_t sum = int64_t(resizeUpperWeight) + resizeLowerWeight;
    const int d = int((y - view.pressPos.y()) * sum / (bottom - top));
    resizeUpper->weight = resizeUpperWeight + d;
    resizeLower->weight = resizeLowerWeight - d;
}

void QdQuoteDisplayWidgetClass::hover(const QPoint &pos)
{
    const QdDrawHitResult found = drawings.hitTest(pos);
    if (found.index >= 0) {
        setCursorForPart(found.part, false);
    } else {
        bool border = false;
        const std::vector<QdAxisClass> &axes = view.document.axes;
        for (size_t i = 1; i < axes.size() && !border; ++i)
            border = std::fabs(pos.y() - axes[i].rect.top()) < kBorderGrip;
        setCursor(border ? Qt::SplitVCursor : Qt::ArrowCursor);
    }
    repaintView();
}

void QdQuoteDisplayWidgetClass::setCursorForPart(int part, bool pressed)
{
    if (part == 3)
        setCursor(pressed ? Qt::SizeAllCursor : Qt::PointingHandCursor);
    else if (part == 1 || part == 2)
        setCursor(pressed ? Qt::SizeFDiagCursor : Qt::ClosedHandCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void QdQuoteDisplayWidgetClass::mouseReleaseEvent(QMouseEvent *)
{
    drawings.release();
    view.dragMode = 0;
    view.panShift = 0;
    resizeUpper = resizeLower = nullptr;
    setCursor(Qt::ArrowCursor);
    view.relayout();
    repaintView();
}

void QdQuoteDisplayWidgetClass::mouseDoubleClickEvent(QMouseEvent *)
{
    view.showMouseLine = !view.showMouseLine;
    repaintView();
}

void QdQuoteDisplayWidgetClass::wheelEvent(QWheelEvent *event)
{
    view.zoomAt(event->position().x(), event->angleDelta().y() / kWheelDivisor);
}

void QdQuoteDisplayWidgetClass::leaveEvent(QEvent *)
{
    view.cursorPos = QPoint(0, 0);
    repaintView();
}

void QdQuoteDisplayWidgetClass::repaintView()
{
    update();
}

} // namespace QuoteDisplay
