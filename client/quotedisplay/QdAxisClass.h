#pragma once

#include "quotedisplay/QdAxis.h"
#include "quotedisplay/QdSeriesClass.h"

#include <vector>

namespace QuoteDisplay {

class QdDocumentClass;

class QdAxisClass : public QdAxis
{
public:
    static constexpr int defaultWeight = 100000;

    QdAxisClass();

    QString getName() const override;
    void setName(const QString &name) override;
    QString getTitle() const override;
    void setTitle(const QString &title) override;
    QString getLabel() const override;
    void setLabel(const QString &label) override;
    QString getInstrumentText() const override;
    void setInstrumentText(const QString &text) override;
    QColor getColor() const override;
    void setColor(const QColor &color) override;
    int getWeight() const override;
    void setWeight(int weight) override;
    QdSubScaleFunction getSubScaleFunction() const override;
    void setSubScaleFunction(const QdSubScaleFunction &function) override;
    uint16_t getIndex() const override;
    QdSeries *getMainSeries() override;
    QdSeries *addSeries() override;
    int getSeriesCount() const override;
    void setSeriesCount(int count) override;
    QdSeries *getSeriesAt(int index) override;
    void clearSeries() override;
    void getGraphParam(QdGraphParam &param) const override;
    void setGraphParam(const QdGraphParam &param) override;
    QRectF getPlotRect() const override;
    QRectF getRect() const override;

    // The value of the second series at the height, when the pane has one and
    // the document shows the sub-scale.
    static QdSubScaleResult defaultSubScale(QdPaintContext &context, double y);

    // Set by the document whenever it creates, adds or renumbers panes.
    QdDocumentClass *document = nullptr;
    // The graph type the pane shows.
    QString name;
    // The period text ("分时图", "日线", "5分钟线").
    QString title;
    // The short indicator text drawn as the pane's selector.
    QString label;
    QString instrumentText;
    bool inverted = false;
    int precision = 1;
    // The price tick of a pane of prices (QdGraphParam::tick); 0 otherwise.
    double tick = 0.0;
    uint16_t index = 0;
    int weight = defaultWeight;
    // Invalid: the palette's foreground.
    QColor color;
    std::vector<QdSeriesClass> series;
    QRectF rect;
    QRectF plotRect;
    // Where the widget last drew the label selector.
    QRectF selectorRect;
    QdSubScaleFunction subScaleFunction;

private:
    void renumberSeries();
};

} // namespace QuoteDisplay
