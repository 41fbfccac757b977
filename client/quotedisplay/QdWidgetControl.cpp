/*
 * Creates a chart widget and passes calls on to it or to its document. The document is fetched
 * from the widget on each call, so the widget pointer is the only state kept here. The widget
 * belongs to the parent and the pointer is never cleared, so no forwarding call may follow the
 * widget's deletion. Parameter calls go through existingPane, which throws unless the pane exists.
 */
#include "quotedisplay/QdWidgetControl.h"

#include "quotedisplay/QdAxis.h"
#include "quotedisplay/QdDocument.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"

#include <stdexcept>

namespace QuoteDisplay {

namespace {

constexpr unsigned kMaxAxisIndex = 100;

} // namespace

QdWidgetControl::QdWidgetControl(QWidget *parent)
    : QObject(parent)
    , widget(QdQuoteDisplayWidget::Create(parent))
{
    widget->setObjectName(QStringLiteral("BarQuoteDisplay"));
}

void QdWidgetControl::checkAxisIndex(int axisIndex)
{
    // A negative index turns into a huge unsigned number, -1 into 4294967295, so one comparison
    // refuses both sides of 0 to 100.
    if (static_cast<unsigned>(axisIndex) > kMaxAxisIndex)
        throw std::invalid_argument("axisIndex 参数有误");
}

void QdWidgetControl::setGraphParam(int axisIndex, const QdGraphParam &param)
{
    // Panes built by a subclass keep their graphs; the record sets the
    // pane's own settings and reaches every graph in it.
    existingPane(axisIndex)->setGraphParam(param);
}

void QdWidgetControl::getGraphParam(int axisIndex, QdGraphParam &param)
{
    existingPane(axisIndex)->getGraphParam(param);
}

// Never returns null, so callers use the result unchecked.
QdAxis *QdWidgetControl::existingPane(int axisIndex)
{
    checkAxisIndex(axisIndex);
    QdAxis *axis = getDocument().getAxisAt(axisIndex);
    if (!axis)
        throw std::invalid_argument("axisIndex 参数有误");
    return axis;
}

QdQuoteDisplayWidget *QdWidgetControl::getWidget() const
{
    return widget;
}

QdDocument &QdWidgetControl::getDocument()
{
    return widget->getDocument();
}

QdPalette &QdWidgetControl::getPalette()
{
    return widget->getPalette();
}

// This is the document's own pointer: assigning through the reference bypasses setTimeScale.
std::shared_ptr<QdTimeScale> &QdWidgetControl::getTimeScale()
{
    return getDocument().getTimeScale();
}

void QdWidgetControl::setTimeScale(std::shared_ptr<QdTimeScale> timeScale)
{
    getDocument().setTimeScale(timeScale);
}

bool QdWidgetControl::getShowSubScale()
{
    return getDocument().getShowSubScale();
}

void QdWidgetControl::setShowSubScale(bool show)
{
    getDocument().setShowSubScale(show);
}

int QdWidgetControl::getAxisCount()
{
    return getDocument().getAxisCount();
}

void QdWidgetControl::setAxisCount(int count)
{
    getDocument().setAxisCount(count);
}

// Adds no index check of its own, unlike existingPane.
QdAxis *QdWidgetControl::getAxisAt(int index)
{
    return getDocument().getAxisAt(index);
}

int QdWidgetControl::PosInAxisText(QPoint &point)
{
    return getDocument().getAxisTextAt(point);
}

bool QdWidgetControl::setTimeRange(QDateTime begin, QDateTime end)
{
    return widget->setTimeRange(begin, end);
}

bool QdWidgetControl::setViewRange(QDateTime begin, QDateTime end)
{
    return widget->setViewRange(begin, end);
}

void QdWidgetControl::setOnNeedData(std::function<void(QdNeedDataArgs &)> callback)
{
    widget->setOnNeedData(std::move(callback));
}

void QdWidgetControl::updateData()
{
    widget->updateData();
}

// Fits the vector to the pane count, dropping surplus entries, and fills it through the virtual
// getter.
void QdWidgetControl::getGraphParams(std::vector<QdGraphParam> &params)
{
    const int count = getAxisCount();
    params.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        getGraphParam(i, params[static_cast<size_t>(i)]);
}

// Not all or nothing: with two panes and three records, the first two are applied before the third
// throws, unless a subclass override accepts it.
void QdWidgetControl::setGraphParams(const std::vector<QdGraphParam> &params)
{
    for (size_t i = 0; i < params.size(); ++i)
        setGraphParam(static_cast<int>(i), params[i]);
}

} // namespace QuoteDisplay
