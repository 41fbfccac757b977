/*
 * Plain storage behind the series interface: values are kept as given, and graphs stay in the
 * order added, each sharing ownership.
 */
#include "quotedisplay/QdSeriesClass.h"

#include <algorithm>

namespace QuoteDisplay {

QString QdSeriesClass::getName() const
{
    return name;
}

void QdSeriesClass::setName(const QString &newName)
{
    name = newName;
}

uint16_t QdSeriesClass::getPrecision() const
{
    return precision;
}

void QdSeriesClass::setPrecision(uint16_t newPrecision)
{
    precision = newPrecision;
}

uint16_t QdSeriesClass::getIndex() const
{
    return index;
}

void QdSeriesClass::addGraph(const std::shared_ptr<QdGraphObject> &graph)
{
    graphs.push_back(graph);
}

// Matches by pointer identity and drops the first match, so a graph added twice has to be removed
// twice.
bool QdSeriesClass::removeGraph(const std::shared_ptr<QdGraphObject> &graph)
{
    const auto found = std::find(graphs.begin(), graphs.end(), graph);
    if (found == graphs.end())
        return false;
    graphs.erase(found);
    return true;
}

void QdSeriesClass::clearGraphs()
{
    graphs.clear();
}

} // namespace QuoteDisplay
