#pragma once

#include "quotedisplay/QdBarPaintData.h"
#include "quotedisplay/QdColumnRanges.h"
#include "quotedisplay/QdColumnSamples.h"
#include "quotedisplay/QdSlotEdges.h"

#include <cstdint>

namespace QuoteDisplay {

// What a K-line graph denser than the screen draws, gathered per pixel
// column from its paint data: the candles' extent per kind, each overlay
// curve, the volume bars and the open-interest line. A frame then costs the
// columns, not the bars. Kept from one paint to the next while the slots
// stay where they are; a change of the paint data since the last paint
// gathers again only the columns from its first changed entry on, so a live
// update of the last bar touches the last column. GUI thread only.
class QdBarColumns
{
public:
    // Candle and volume kinds, in the order they are drawn.
    enum Kind { Rising = 0, Falling = 1, Flat = 2 };

    static int kindOf(float open, float close) { return close > open ? Rising : open > close ? Falling : Flat; }

    // Brings the columns to the paint data, whose items lie at the edges
    // given, on a device of the pixel ratio.
    void update(const QdBarPaintData &data, const QdSlotEdges &edges, double pixelRatio);

    const QdColumnRanges &candles() const;
    const QdColumnSamples &overlay(int k) const;
    // Rising and falling volume bars, drawn at their slots' left edges.
    const QdColumnRanges &volumes() const;
    // Flat volume bars, drawn a little right of the others.
    const QdColumnRanges &flatVolumes() const;
    const QdColumnSamples &interest() const;

private:
    // Drops what the entries from the given one on were gathered into and
    // returns the entry to gather again from.
    int dropFrom(int entry);
    void gather(const QdBarPaintData &data, const QdSlotEdges &edges, int from);
    void gatherPrice(const QdBarPaintData::Price &price, int entry, double centre);
    void gatherVolume(const QdBarPaintData::Volume &volume, int entry, double x0, double x1, double centre);

    bool valid = false;
    uint64_t revision = 0;
    QdSlotEdges::Layout layout;
    double ratio = 1.0;
    QdColumnRanges candleColumns;
    QdColumnSamples overlayColumns[QdBarPaintData::overlayCount];
    QdColumnRanges volumeColumns;
    QdColumnRanges flatVolumeColumns;
    QdColumnSamples interestColumns;
};

} // namespace QuoteDisplay
