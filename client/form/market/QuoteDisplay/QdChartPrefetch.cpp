/*
 * Keeps finished reads in held and the start times of running ones in reading, both keyed by
 * instrument and period. want prunes held and starts reads, store moves a key from reading to
 * held, and find serves what is young enough.
 */
#include "form/market/QuoteDisplay/QdChartPrefetch.h"

QdChartPrefetch::QdChartPrefetch(Start start)
    : start(std::move(start))
{
}

QList<InstrumentModel> QdChartPrefetch::neighbours(const QList<InstrumentModel> &list, int index)
{
    const int size = list.size();
    if (index < 0 || index >= size || size < 2)
        return {};
    // In a list of 5, index 4 gives entries 0 and 3. Adding size keeps the left operand from going
    // negative at index 0. With 2 entries both neighbours are the same one, so it is listed once.
    QList<InstrumentModel> around{list[(index + 1) % size]};
    if (size > 2)
        around << list[(index + size - 1) % size];
    return around;
}

QString QdChartPrefetch::keyOf(const QString &instrumentId, int period)
{
    return instrumentId + QLatin1Char('|') + QString::number(period);
}

void QdChartPrefetch::want(const QList<InstrumentModel> &instruments, int period)
{
    const qint64 now = QdChartLoad::nowMsecs();
    QStringList keys;
    for (const InstrumentModel &instrument : instruments)
        keys << keyOf(instrument.instrumentID, period);
    for (auto entry = held.begin(); entry != held.end();) {
        if (keys.contains(entry.key()))
            ++entry;
        else
            entry = held.erase(entry);
    }
    for (const InstrumentModel &instrument : instruments) {
        const QString key = keyOf(instrument.instrumentID, period);
        const auto have = held.constFind(key);
        // A read 16 s old is made again here, while find still returns it until 20 s.
        if (have != held.constEnd() && now - (*have)->startedMsecs < refreshMs)
            continue;
        // A read that never came back is made again after a while.
        const auto busy = reading.constFind(key);
        if (busy != reading.constEnd() && now - *busy < refreshMs)
            continue;
        // Noted before start, so a result handed back at once is accepted by store.
        reading.insert(key, now);
        start(instrument, period);
    }
}

void QdChartPrefetch::store(const std::shared_ptr<const QdChartLoad::Result> &result)
{
    const QString key = keyOf(result->instrument.instrumentID, result->period);
    const auto busy = reading.find(key);
    // Results nobody waits for, such as those arriving after clear(), are dropped.
    if (busy == reading.end())
        return;
    reading.erase(busy);
    // An incomplete read is not held, and with its key gone the next want may retry.
    if (result->history.complete)
        held.insert(key, result);
}

std::shared_ptr<const QdChartLoad::Result> QdChartPrefetch::find(const QString &instrumentId, int period) const
{
    const auto have = held.constFind(keyOf(instrumentId, period));
    if (have == held.constEnd() || QdChartLoad::nowMsecs() - (*have)->startedMsecs >= freshMs)
        return nullptr;
    return *have;
}

void QdChartPrefetch::clear()
{
    held.clear();
    reading.clear();
}
