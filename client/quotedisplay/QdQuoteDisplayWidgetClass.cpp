/*
 * Connects Qt's widget events and the chart's public calls to the parts that do the work. Mouse
 * events and handleKey go to interaction, which is given view and drawings and reaches the widget
 * through the callbacks of its Host. One of these is update(), after which Qt calls paintGL and
 * frames paints the view together with the overlays that drawings fills in. The GL texture has its
 * own path: it is freed on hide, at the end of the context and in the destructor, with the context
 * made current first.
 */
#include "quotedisplay/QdQuoteDisplayWidgetClass.h"

#include <QCursor>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>

namespace QuoteDisplay {

namespace {

// Runs modally in a nested event loop, so timers and other events are still delivered while the
// box is open. Only Yes confirms; No, Escape and closing the box return false.
bool askOrderConfirmation(QWidget *parent)
{
    QMessageBox box(QMessageBox::NoIcon, QdQuoteDisplayWidget::tr("报单"),
                    QdQuoteDisplayWidget::tr("确定要报单吗?"), QMessageBox::Yes | QMessageBox::No, parent,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

// The parts are built in the order the header declares them, and later ones take references to
// earlier ones: placement needs view, drawings needs placement, frames needs view and placement,
// interaction needs view and drawings. Reordering the members would pass on objects not built yet.
// The lambdas read their members when called, so orderConfirmation can come last and be replaced
// later. A pixel ratio of zero or less counts as 1.0.
QdQuoteDisplayWidgetClass::QdQuoteDisplayWidgetClass(QWidget *parent)
    : QdQuoteDisplayWidget(parent)
    , placement(view)
    , drawings(placement, [this](QdDrawToolType tool) { emit drawToolChanged(tool); }, [this] { update(); })
    , frames(
          view, placement,
          [this](QdChartPainter::Overlays &overlays) { drawings.fillOverlays(overlays, view.dragMode == 3); },
          [this] { return getDpi() > 0 ? getDpi() : 1.0; })
    , interaction(view, drawings,
                  QdChartInteraction::Host{
                      [this](Qt::CursorShape shape) { setCursor(shape); },
                      [this](const QPoint &point) { QCursor::setPos(mapToGlobal(point)); },
                      [this] { return orderConfirmation(this); },
                      [this](bool confirmed, double price) { emit signalOrder(confirmed, price); },
                      [this] { update(); }})
    , orderConfirmation(askOrderConfirmation)
{
    // The raster engine paints every pixel of a frame, so the surface needs
    // no multisampling; it keeps its content between frames.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    // A callback rather than a stored rectangle, so each call gives the widget's current size.
    view.rectSource = [this] { return rect(); };
    view.repaint = [this] { update(); };
    // Without tracking, Qt sends move events only while a button is held, and a hovering mouse
    // would go unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    view.fitToFont(font());
}

void QdQuoteDisplayWidgetClass::changeEvent(QEvent *event)
{
    // The constructor fits the view to the first font; this repeats it when the font is changed on
    // the widget or inherited from a parent.
    if (event->type() == QEvent::FontChange)
        view.fitToFont(font());
    QdQuoteDisplayWidget::changeEvent(event);
}

QdQuoteDisplayWidgetClass::~QdQuoteDisplayWidgetClass()
{
    // The context ends after this part of the widget: its end must not call
    // back into it.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    // The last point where both sides exist: frames is destroyed after this body, the context
    // later with the QOpenGLWidget part.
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

// Only stores the flag. Unlike the overlay setters, it asks for no repaint itself.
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
    interaction.key(key);
}

bool QdQuoteDisplayWidgetClass::setTimeRange(QDateTime begin, QDateTime end)
{
    return view.setTimeRange(begin, end);
}

bool QdQuoteDisplayWidgetClass::setViewRange(QDateTime begin, QDateTime end)
{
    return view.setViewRange(begin, end);
}

// There is one callback at a time: a new one replaces the last, and an empty function removes it.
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

// Only the pointer is handed on; no drawing is copied here.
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
    // Qt merges pending update() calls, so setting position and order lines in a row costs one
    // paint, not two.
    update();
}

QdPositionOverlaySet QdQuoteDisplayWidgetClass::getPositionOverlays() const
{
    return frames.positionOverlays();
}

void QdQuoteDisplayWidgetClass::setOrderOverlays(const QList<QdOverlayLineItem> &overlays)
{
    frames.setOrderOverlays(overlays);
    update();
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

// An empty function brings the message box back, so orderConfirmation always holds something to
// call; the order callback invokes it unchecked, and an empty std::function would throw.
void QdQuoteDisplayWidgetClass::setOrderConfirmation(OrderConfirmation confirmation)
{
    orderConfirmation = confirmation ? std::move(confirmation) : OrderConfirmation(askOrderConfirmation);
}

// An empty function is ignored and the present clock stays, whereas setOrderConfirmation goes back
// to its default.
void QdQuoteDisplayWidgetClass::setClock(std::function<QDateTime()> clock)
{
    if (clock)
        view.clock = std::move(clock);
}

QdChartView &QdQuoteDisplayWidgetClass::getView()
{
    return view;
}

// Qt calls this once for each new context, so each context is connected once. Its framebuffer does
// not hold the last frame that a partial update builds on, which is why frames is told first.
void QdQuoteDisplayWidgetClass::initializeGL()
{
    frames.surfaceChanged();
    // A widget moved into another window gets a new context; the texture
    // goes with the old one.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &QdQuoteDisplayWidgetClass::releaseTexture);
}

// A resize also brings a new framebuffer. The size arguments can be ignored because paintGL passes
// the current sizes with each frame.
void QdQuoteDisplayWidgetClass::resizeGL(int, int)
{
    frames.surfaceChanged();
}

void QdQuoteDisplayWidgetClass::paintGL()
{
    // Both sizes are needed: the logical one for layout and the one in device pixels for the
    // framebuffer. A widget of 800 x 600 at ratio 1.5 gives 1200 x 900. The framebuffer is asked
    // for each time, as QOpenGLWidget draws into its own and may replace it.
    frames.paintSurface(size(), font(), defaultFramebufferObject(), (QSizeF(size()) * devicePixelRatioF()).toSize());
}

void QdQuoteDisplayWidgetClass::resizeEvent(QResizeEvent *event)
{
    // The base class renews the framebuffer and calls resizeGL here; without this call the surface
    // would keep its old size.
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

// Runs from hideEvent, the context's aboutToBeDestroyed and the destructor, so it can come several
// times in a widget's life, and also before the first show, when there is no context and nothing
// to free.
void QdQuoteDisplayWidgetClass::releaseTexture()
{
    if (!context())
        return;
    // A texture can be freed only while its context is current, and outside the GL handlers Qt
    // does not make it so.
    makeCurrent();
    frames.releaseTexture();
    doneCurrent();
}

void QdQuoteDisplayWidgetClass::mousePressEvent(QMouseEvent *event)
{
    interaction.press(event->button(), event->pos());
}

void QdQuoteDisplayWidgetClass::mouseMoveEvent(QMouseEvent *event)
{
    interaction.move(event->pos());
}

// The button is not passed on, so releasing any button counts as the release.
void QdQuoteDisplayWidgetClass::mouseReleaseEvent(QMouseEvent *)
{
    interaction.release();
}

// Qt sends the second press of a double click here instead of to mousePressEvent, so interaction
// sees press, release, doubleClick, release. Without this override Qt would deliver that press as
// an ordinary one.
void QdQuoteDisplayWidgetClass::mouseDoubleClickEvent(QMouseEvent *)
{
    interaction.doubleClick();
}

// Passes the horizontal position and the vertical turn, in eighths of a degree: a usual notch of
// 15 degrees arrives as 120 or -120, and a purely sideways scroll as 0.
void QdQuoteDisplayWidgetClass::wheelEvent(QWheelEvent *event)
{
    interaction.wheel(event->position().x(), event->angleDelta().y());
}

void QdQuoteDisplayWidgetClass::leaveEvent(QEvent *)
{
    interaction.leave();
}

} // namespace QuoteDisplay
