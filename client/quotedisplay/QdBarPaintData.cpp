/*
 * Converts display items into two parallel arrays, prices and volumes, which sync and clear keep
 * at equal length. A sync trims both at the front, cuts them after the entries that still hold,
 * patches the EXPMA pair of those and converts the remaining items. The changed-from index
 * describes only the latest sync or clear, so a reader that skipped a revision cannot rely on it.
 */
#include "quotedisplay/QdBarPaintData.h"

#include <algorithm>

namespace QuoteDisplay {

QdBarPaintData::Price QdBarPaintData::priceOf(const QdBarDisplayItem &item)
{
    const QdBarType &bar = item.bar;
    Price price{float(bar.open), float(bar.high), float(bar.low), float(bar.close), {}};
    // The order is fixed by expmaSlot: five MA and three BOLL values come first, which puts
    // expma[0] at slot 8.
    const double overlays[overlayCount] = {item.ma[0],    item.ma[1],     item.ma[2],    item.ma[3],       item.ma[4],
                                           item.bollMid,  item.bollUpper, item.bollLower, item.expma[0],   item.expma[1],
                                           item.eneMid,   item.eneUpper,  item.eneLower};
    std::copy(std::begin(overlays), std::end(overlays), price.overlay);
    return price;
}

QdBarPaintData::Volume QdBarPaintData::volumeOf(const QdBarDisplayItem &item)
{
    const QdBarType &bar = item.bar;
    const int8_t direction = bar.close > bar.open ? 1 : bar.open > bar.close ? -1 : 0;
    return {float(bar.volume), float(bar.openInterest), direction};
}

void QdBarPaintData::sync(const std::vector<QdBarDisplayItem> &items, size_t dropped, size_t kept,
                          size_t expmaFrom)
{
    ++revisionCount;
    dropped = std::min(dropped, priceEntries.size());
    priceEntries.erase(priceEntries.begin(), priceEntries.begin() + std::ptrdiff_t(dropped));
    volumeEntries.erase(volumeEntries.begin(), volumeEntries.begin() + std::ptrdiff_t(dropped));
    // Kept counts from the front after the drop: with 100 entries, 1 dropped, 98 kept and 100
    // items, entries 0 to 97 stay and items 98 and 99 are converted.
    kept = std::min({kept, priceEntries.size(), items.size()});
    // A drop moves each remaining entry to a new index, so all count as changed.
    lastChangedFrom = dropped > 0 ? 0 : std::min(kept, expmaFrom);
    priceEntries.resize(kept);
    volumeEntries.resize(kept);
    // Runs zero times when expmaFrom is at or past kept; the items from kept on get their EXPMA in
    // priceOf.
    for (size_t i = expmaFrom; i < kept; ++i) {
        priceEntries[i].overlay[expmaSlot] = float(items[i].expma[0]);
        priceEntries[i].overlay[expmaSlot + 1] = float(items[i].expma[1]);
    }
    priceEntries.reserve(items.size());
    volumeEntries.reserve(items.size());
    for (size_t i = kept; i < items.size(); ++i) {
        priceEntries.push_back(priceOf(items[i]));
        volumeEntries.push_back(volumeOf(items[i]));
    }
}

void QdBarPaintData::clear()
{
    ++revisionCount;
    lastChangedFrom = 0;
    priceEntries.clear();
    volumeEntries.clear();
}

const std::vector<QdBarPaintData::Price> &QdBarPaintData::prices() const
{
    return priceEntries;
}

const std::vector<QdBarPaintData::Volume> &QdBarPaintData::volumes() const
{
    return volumeEntries;
}

uint64_t QdBarPaintData::revision() const
{
    return revisionCount;
}

size_t QdBarPaintData::changedFrom() const
{
    return lastChangedFrom;
}

} // namespace QuoteDisplay
