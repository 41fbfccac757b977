/*
 * Abstract interface through which graphs are attached to a series and its name and precision are
 * read or changed; the index has a getter but no setter here.
 */
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

namespace QuoteDisplay {

// A forward declaration is enough, as the interface merely passes references to shared pointers.
class QdGraphObject;

// One series of a pane: the graphs drawing into it and their value range.
class QdSeries
{
public:
    QdSeries() = default;
    QdSeries(const QdSeries &) = default;
    QdSeries(QdSeries &&) = default;
    QdSeries &operator=(const QdSeries &) = default;
    QdSeries &operator=(QdSeries &&) = default;
    // Virtual, so that deleting through a QdSeries pointer runs the derived destructor.
    virtual ~QdSeries() = default;

    virtual QString getName() const = 0;
    virtual void setName(const QString &name) = 0;
    virtual uint16_t getPrecision() const = 0;
    virtual void setPrecision(uint16_t precision) = 0;
    virtual uint16_t getIndex() const = 0;
    virtual void addGraph(const std::shared_ptr<QdGraphObject> &graph) = 0;
    virtual bool removeGraph(const std::shared_ptr<QdGraphObject> &graph) = 0;
    virtual void clearGraphs() = 0;
};

} // namespace QuoteDisplay
