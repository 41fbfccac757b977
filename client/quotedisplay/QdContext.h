#pragma once

#include <QDateTime>

namespace QuoteDisplay {

class QdAxis;
class QdSeries;

// What every pass tells a graph: the visible time span and the pane and
// series being handled.
class QdContext
{
public:
    QdContext() = default;
    QdContext(const QdContext &) = default;
    QdContext(QdContext &&) = default;
    QdContext &operator=(const QdContext &) = default;
    QdContext &operator=(QdContext &&) = default;
    virtual ~QdContext() = default;

    virtual QDateTime getViewBeginTime() const = 0;
    virtual QDateTime getViewEndTime() const = 0;
    virtual QdAxis *getAxis() const = 0;
    virtual QdSeries *getSeries() const = 0;
};

} // namespace QuoteDisplay
