#pragma once

#include "quotedisplay/QdGraphObject.h"
#include "quotedisplay/QdSeries.h"

#include <vector>

namespace QuoteDisplay {

class QdSeriesClass : public QdSeries
{
public:
    QString getName() const override;
    void setName(const QString &name) override;
    uint16_t getPrecision() const override;
    void setPrecision(uint16_t precision) override;
    uint16_t getIndex() const override;
    void addGraph(const std::shared_ptr<QdGraphObject> &graph) override;
    bool removeGraph(const std::shared_ptr<QdGraphObject> &graph) override;
    void clearGraphs() override;

    // The kind the graphs draw for it: "PRICE", "VOLUME", "OPENINTEREST" or
    // an indicator type.
    QString name;
    std::vector<std::shared_ptr<QdGraphObject>> graphs;
    // Found by the last layout pass.
    double minValue = 0.0;
    double maxValue = 0.0;
    uint16_t index = 0;
    uint16_t precision = 1;
};

} // namespace QuoteDisplay
