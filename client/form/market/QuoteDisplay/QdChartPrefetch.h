#pragma once

#include "form/market/QuoteDisplay/QdChartLoad.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

// The charts a chart window's page keys go to next (the instruments before
// and after the shown one), read ahead so that PageUp and PageDown draw the
// next chart at once; the window reads the chart again behind it and shows
// the fresh reads when they come. A read is used while younger than
// freshMs and made again once older than refreshMs. GUI thread only; the
// window's start function runs the reads and hands their results back
// through store.
class QdChartPrefetch
{
public:
    static constexpr qint64 freshMs = 20000;
    static constexpr qint64 refreshMs = 15000;
    using Start = std::function<void(const InstrumentModel &instrument, int period)>;

    explicit QdChartPrefetch(Start start);

    // The entries after and before the index in a list the page keys go
    // round; none for an index outside it.
    static QList<InstrumentModel> neighbours(const QList<InstrumentModel> &list, int index);

    // Reads ahead what is not held fresh nor being read, and forgets the
    // other instruments and periods.
    void want(const QList<InstrumentModel> &instruments, int period);
    void store(const std::shared_ptr<const QdChartLoad::Result> &result);
    // A fresh read of the instrument in the period; null when there is none.
    std::shared_ptr<const QdChartLoad::Result> find(const QString &instrumentId, int period) const;
    void clear();

private:
    static QString keyOf(const QString &instrumentId, int period);

    Start start;
    QMap<QString, std::shared_ptr<const QdChartLoad::Result>> held;
    // Keys being read, with the time the read began.
    QMap<QString, qint64> reading;
};
