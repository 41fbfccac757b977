#pragma once

#include "quotedisplay/QdBarType.h"

#include <QDateTime>

#include <array>
#include <cstdint>
#include <vector>

namespace QuoteDisplay {

// Bars ordered by startTime, shared by the host that fills them and the
// graphs that draw them (std::shared_ptr<QdBarList>). Used on the GUI thread;
// a writer must not change a list while a layout or paint pass reads it.
// Lookups report absence by value: null, -1, NaN or false.
//
// The list notes where it changed, so that a graph redoes only the bars
// from there on: a live update of the last bar costs one bar, not the whole
// history. Every operation that can change a bar counts, the non-const
// accessors included (the caller may write through them); readers use the
// const ones.
class QdBarList
{
public:
    QdBarList() = default;

    int getCount() const;
    // Grows with every change of the list.
    uint64_t getRevision() const;
    // The first index whose bar may differ, in content or position, from
    // the bar there at the revision; at least getCount() when nothing
    // changed since, 0 when the revision is too old to tell.
    int firstChangeSince(uint64_t revision) const;
    QdBarType &operator[](int index);
    const QdBarType &operator[](int index) const;
    QdBarType getBarType(int index) const;
    const QdBarType &getFirstBar() const;
    const QdBarType &getLastBar() const;
    std::vector<QdBarType>::iterator begin();
    std::vector<QdBarType>::iterator end();
    std::vector<QdBarType>::const_iterator begin() const;
    std::vector<QdBarType>::const_iterator end() const;
    size_t getCapacity() const;

    // Appends without any ordering test; the caller keeps the order.
    void AddBar(const QdBarType &bar);
    // Replaces the latest bar that overlaps the new one, or inserts it in
    // start-time order. UpdateBar and UpdateLast log and leave out a bar
    // without times or ending before it starts.
    void UpdateBar(const QdBarType &bar);
    void UpdateBars(const std::vector<QdBarType> &bars);
    // Replaces or appends the last bar; throws std::invalid_argument
    // "只能更新或插入最后一根K线" for a bar wholly before it.
    void UpdateLast(const QdBarType &bar);
    void Clear();

    QdBarType *getBar(const QDateTime &time);
    const QdBarType *getBar(const QDateTime &time) const;
    int getIndex(const QDateTime &time, int offset) const;
    QDateTime getMinTime() const;
    QDateTime getMaxTime() const;
    bool getMaxMinPrice(int first, int last, double &max, double &min) const;

    double getOpenMA(int index, int n) const;
    double getCloseMA(int index, int n) const;
    double getSTD(int index, int n, double mean) const;
    double getEXPMA(int index, int n) const;

private:
    // Index of the last bar starting at or before the time, 0 when none does;
    // the list must not be empty.
    int lastStartingAtOrBefore(int64_t msecs) const;
    bool maWindow(int index, int n) const;
    double average(int index, int n, double QdBarType::*field) const;
    // One ordered run of UpdateBars.
    void updateRun(std::vector<QdBarType>::const_iterator first, std::vector<QdBarType>::const_iterator last);
    // Each bar ends after it starts and no later than the next one starts.
    static bool isOrderedRun(std::vector<QdBarType>::const_iterator first,
                             std::vector<QdBarType>::const_iterator last);
    // The bar whose [start, end) holds the time; -1 when none does.
    int indexContaining(const QDateTime &time) const;
    // Bars from the index on may have changed.
    void noteChange(int from);

    // One change: from this revision on, bars from the index may differ.
    struct Change
    {
        uint64_t revision = 0;
        int from = 0;
    };
    // Changes kept; a reader that falls further behind redoes everything.
    static constexpr int journalSize = 64;

    std::vector<QdBarType> bars;
    uint64_t revision = 0;
    std::array<Change, journalSize> journal{};
};

} // namespace QuoteDisplay
