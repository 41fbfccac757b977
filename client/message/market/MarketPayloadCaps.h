#pragma once

#include <QtGlobal>

// What the compressed payload of each answer kind may inflate to: the largest
// answer a real server sends of the kind, with room to grow, and no more, so
// that a payload built to inflate far beyond it is refused while it inflates
// and an accepted one parses within a second or two and a few hundred
// megabytes. Record sizes are those of the simulator's reference data
// (compact JSON, UTF-8); counts are those of the markets. The figures and
// their reasons are in docs/market-data.md.
struct MarketPayloadCaps
{
    static constexpr qint64 KiB = 1024;
    static constexpr qint64 MiB = 1024 * KiB;

    // Every instrument of the five domestic exchanges, options and spreads
    // included: some 27,000 records of 610 to 661 bytes, about 18 MB today.
    // The cap holds 1.8 times that (about 49,000 records); a larger one
    // would let a payload shaped like a real list cost the thread that
    // decodes it more than two seconds. The night list is a part of it.
    static constexpr qint64 instrumentList = 32 * MiB;
    // One main and one sub-main instrument, or one continuous-main
    // instrument, per product: a few hundred records, under 0.2 MB.
    static constexpr qint64 perProductInstrumentList = 2 * MiB;
    // The futures or option products: a few hundred records of 150 to 250
    // bytes, under 0.1 MB.
    static constexpr qint64 productList = 1 * MiB;
    // A handful of exchanges of under 100 bytes each.
    static constexpr qint64 exchangeList = 64 * KiB;
    // One instrument's points of one trading day: at most 1,440 minutes of
    // about 110 bytes, 0.16 MB.
    static constexpr qint64 timeshare = 1 * MiB;

    // The answers sized by their request: a part per instrument or bar asked
    // for, and room for the answer's own members (and a K-line's partial bar).
    static constexpr qint64 answerRoom = 64 * KiB;
    // One instrument's snapshot is about 770 bytes.
    static constexpr qint64 perSnapshot = 2 * KiB;
    // A day, week or minute bar is 240 to 290 bytes; the chart asks for at
    // most 200 at a time (about 58 KB).
    static constexpr qint64 perBar = 1 * KiB;
    // One instrument's segments of the 20 trading days an answer holds at
    // most: about 9 KB.
    static constexpr qint64 perSegmentInstrument = 64 * KiB;

    // An answer about every instrument is no larger than their list.
    static qint64 snapshots(qint64 instruments) { return sized(instruments, perSnapshot); }
    static qint64 bars(qint64 count) { return sized(count, perBar); }
    static qint64 segments(qint64 instruments) { return sized(instruments, perSegmentInstrument); }

private:
    static qint64 sized(qint64 parts, qint64 partBytes)
    {
        return answerRoom + qBound<qint64>(0, parts, instrumentList / partBytes) * partBytes;
    }
};
