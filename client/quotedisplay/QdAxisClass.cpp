/*
 * Keeps one pane's texts, colour, weight and series, and turns a height in the pane into sub-scale
 * text. The constructor, setSeriesCount and clearSeries leave at least one series, which
 * getMainSeries hands out as the front one. Series live by value in a vector and are handed out as
 * raw pointers, so a pointer lasts only until the vector is resized or cleared. getGraphParam and
 * setGraphParam exchange the pane's settings and those of its graphs through a single parameter
 * object.
 */
#include "quotedisplay/QdAxisClass.h"

#include "quotedisplay/QdDocumentClass.h"
#include "quotedisplay/QdGraphParam.h"
#include "quotedisplay/QdPaintContext.h"

#include <algorithm>

namespace QuoteDisplay {

QdAxisClass::QdAxisClass()
    : series(1)
    , subScaleFunction(&QdAxisClass::defaultSubScale)
{
}

QString QdAxisClass::getName() const
{
    return name;
}

void QdAxisClass::setName(const QString &newName)
{
    name = newName;
}

QString QdAxisClass::getTitle() const
{
    return title;
}

void QdAxisClass::setTitle(const QString &newTitle)
{
    title = newTitle;
}

QString QdAxisClass::getLabel() const
{
    return label;
}

void QdAxisClass::setLabel(const QString &newLabel)
{
    label = newLabel;
}

QString QdAxisClass::getInstrumentText() const
{
    return instrumentText;
}

void QdAxisClass::setInstrumentText(const QString &text)
{
    instrumentText = text;
}

QColor QdAxisClass::getColor() const
{
    return color;
}

void QdAxisClass::setColor(const QColor &newColor)
{
    color = newColor;
}

int QdAxisClass::getWeight() const
{
    return weight;
}

void QdAxisClass::setWeight(int newWeight)
{
    weight = newWeight;
}

QdSubScaleFunction QdAxisClass::getSubScaleFunction() const
{
    return subScaleFunction;
}

void QdAxisClass::setSubScaleFunction(const QdSubScaleFunction &function)
{
    // Calling an empty std::function throws, so the default takes its place and the stored
    // function can be called without a test.
    subScaleFunction = function ? function : QdSubScaleFunction(&QdAxisClass::defaultSubScale);
}

uint16_t QdAxisClass::getIndex() const
{
    return index;
}

QdSeries *QdAxisClass::getMainSeries()
{
    return series.empty() ? nullptr : &series.front();
}

QdSeries *QdAxisClass::addSeries()
{
    // Growing the vector may move its elements, after which pointers from earlier addSeries,
    // getSeriesAt or getMainSeries calls dangle.
    series.emplace_back();
    series.back().index = static_cast<uint16_t>(series.size() - 1);
    return &series.back();
}

int QdAxisClass::getSeriesCount() const
{
    return static_cast<int>(series.size());
}

void QdAxisClass::setSeriesCount(int count)
{
    // Counts of 0 or below become 1, which keeps the main series in place.
    const size_t wanted = static_cast<size_t>(std::max(count, 1));
    if (wanted == series.size())
        return;
    series.resize(wanted);
    renumberSeries();
}

QdSeries *QdAxisClass::getSeriesAt(int at)
{
    if (at < 0 || at >= getSeriesCount())
        return nullptr;
    return &series[static_cast<size_t>(at)];
}

void QdAxisClass::clearSeries()
{
    series.clear();
    series.emplace_back();
}

void QdAxisClass::getGraphParam(QdGraphParam &param) const
{
    param.type = name;
    param.inverted = inverted;
    param.weight = weight;
    param.precision = precision;
    param.tick = tick;
    for (const QdSeriesClass &s : series) {
        for (const auto &graph : s.graphs)
            graph->OnGetParams(param.params);
    }
}

void QdAxisClass::setGraphParam(const QdGraphParam &param)
{
    setName(param.type);
    inverted = param.inverted;
    precision = param.precision;
    tick = param.tick;
    // A negative share would give the pane a negative height.
    if (param.weight > 0)
        weight = param.weight;
    for (QdSeriesClass &s : series) {
        // A negative precision is raised to 0 first, because the cast would turn -1 into 65535.
        s.setPrecision(static_cast<uint16_t>(std::max(param.precision, 0)));
        for (const auto &graph : s.graphs)
            graph->OnSetParams(param.params);
    }
}

QRectF QdAxisClass::getPlotRect() const
{
    return plotRect;
}

QRectF QdAxisClass::getRect() const
{
    return rect;
}

QdSubScaleResult QdAxisClass::defaultSubScale(QdPaintContext &context, double y)
{
    // The function is static, so it finds its pane through the context; the cast gives null when
    // there is no pane or it is of another class.
    const auto *axis = dynamic_cast<const QdAxisClass *>(context.getAxis());
    if (!axis || !axis->document || !axis->document->getShowSubScale() || axis->series.size() < 2)
        return {};
    const QdSeriesClass &second = axis->series[1];
    // The height is read against the second series' own range, not the range of the main series.
    const double value = context.yToRangeValue(y, second.minValue, second.maxValue);
    return {QColor(), QString::number(value, 'f', second.precision)};
}

void QdAxisClass::renumberSeries()
{
    for (size_t i = 0; i < series.size(); ++i)
        series[i].index = static_cast<uint16_t>(i);
}

} // namespace QuoteDisplay
