#pragma once

#include "quotedisplay/QdBarDisplayItem.h"

#include <cstdint>
#include <vector>

namespace QuoteDisplay {

// The numbers the paint passes of a K-line graph read, one entry per
// display item, in single precision and split by pass: a chart denser than
// the screen paints ten thousand bars a frame, and a pass over these reads a
// fraction of the items' bytes. Kept in step with the items, so that a live
// update rewrites the entries of the bars it changed; each change counts a
// revision and says from which entry on it changed. GUI thread only.
class QdBarPaintData
{
public:
    // The overlay values in the order the curves are drawn: MA 0-4, BOLL
    // mid, upper, lower, EXPMA 0-1, ENE mid, upper, lower.
    static constexpr int overlayCount = 13;
    static constexpr int expmaSlot = 8;

    struct Price
    {
        float open;
        float high;
        float low;
        float close;
        float overlay[overlayCount];
    };

    struct Volume
    {
        float volume;
        float interest;
        // 1 rising, -1 falling, 0 flat.
        int8_t direction;
    };

    // Drops the first dropped entries, keeps the next kept ones, takes the
    // items after them anew and the EXPMA values of the kept ones from
    // expmaFrom on.
    void sync(const std::vector<QdBarDisplayItem> &items, size_t dropped, size_t kept, size_t expmaFrom);
    void clear();
    const std::vector<Price> &prices() const;
    const std::vector<Volume> &volumes() const;
    uint64_t revision() const;
    // The first entry the last sync or clear changed.
    size_t changedFrom() const;

private:
    static Price priceOf(const QdBarDisplayItem &item);
    static Volume volumeOf(const QdBarDisplayItem &item);

    std::vector<Price> priceEntries;
    std::vector<Volume> volumeEntries;
    uint64_t revisionCount = 0;
    size_t lastChangedFrom = 0;
};

} // namespace QuoteDisplay
