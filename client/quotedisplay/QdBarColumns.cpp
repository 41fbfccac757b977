#include "quotedisplay/QdBarColumns.h"

#include "quotedisplay/QdCurvePoints.h"

#include <algorithm>
#include <cmath>

namespace QuoteDisplay {

void QdBarColumns::update(const QdBarPaintData &data, const QdSlotEdges &edges, double pixelRatio)
{
    const bool sameSlots = valid && layout == edges.layout() && ratio == pixelRatio;
    if (sameSlots && revision == data.revision())
        return;
    // Only the last change of the data says where it began; after more than
    // one the columns are gathered whole.
    const int from = sameSlots && revision + 1 == data.revision() ? dropFrom(int(data.changedFrom())) : dropFrom(0);
    valid = true;
    revision = data.revision();
    layout = edges.layout();
    ratio = pixelRatio;
    gather(data, edges, from);
}

// The columns of the curves and of the lines are cut at different entries;
// cut all of them where the earliest cut fell until they agree.
int QdBarColumns::dropFrom(int entry)
{
    int from = entry;
    for (;;) {
        int restart = from;
        restart = std::min(restart, candleColumns.dropFrom(from));
        for (QdColumnSamples &curve : overlayColumns)
            restart = std::min(restart, curve.dropFrom(from));
        restart = std::min(restart, volumeColumns.dropFrom(from));
        restart = std::min(restart, flatVolumeColumns.dropFrom(from));
        restart = std::min(restart, interestColumns.dropFrom(from));
        if (restart == from)
            return from;
        from = restart;
    }
}

void QdBarColumns::gather(const QdBarPaintData &data, const QdSlotEdges &edges, int from)
{
    const std::vector<QdBarPaintData::Price> &prices = data.prices();
    const std::vector<QdBarPaintData::Volume> &volumes = data.volumes();
    for (size_t i = size_t(std::max(from, 0)); i < prices.size(); ++i) {
        double x0 = 0.0;
        double x1 = 0.0;
        edges.get(i, x0, x1);
        const double centre = (x0 + x1) / 2.0;
        gatherPrice(prices[i], int(i), centre);
        if (i < volumes.size())
            gatherVolume(volumes[i], int(i), x0, x1, centre);
    }
}

// As the candles and curves of a bar are drawn one by one: a bar without
// all four prices shows neither, a bar whose high is its low no candle.
void QdBarColumns::gatherPrice(const QdBarPaintData::Price &price, int entry, double centre)
{
    if (!std::isfinite(price.open + price.high + price.low + price.close))
        return;
    if (price.high != price.low)
        candleColumns.add(QdCurvePoints::columnOf(centre * ratio), centre, entry, kindOf(price.open, price.close),
                          std::min(price.low, price.high), std::max(price.low, price.high));
    const int column = QdCurvePoints::columnOf(centre);
    for (int k = 0; k < QdBarPaintData::overlayCount; ++k)
        overlayColumns[k].add(column, entry, price.overlay[k]);
}

// Rising and falling bars stand on their slots' left edges; a flat one one
// pixel wide at least, a tenth of the slot in.
void QdBarColumns::gatherVolume(const QdBarPaintData::Volume &volume, int entry, double x0, double x1, double centre)
{
    if (std::isfinite(volume.volume)) {
        if (volume.direction > 0 || volume.direction < 0) {
            const int kind = volume.direction > 0 ? Rising : Falling;
            volumeColumns.add(QdCurvePoints::columnOf(x0 * ratio), x0, entry, kind, volume.volume, volume.volume);
        } else {
            const double x = x0 + 0.1 * (x1 - x0) + 0.5;
            flatVolumeColumns.add(QdCurvePoints::columnOf(x * ratio), x, entry, Flat, volume.volume, volume.volume);
        }
    }
    if (std::isfinite(volume.interest))
        interestColumns.add(QdCurvePoints::columnOf(centre), entry, volume.interest);
}

const QdColumnRanges &QdBarColumns::candles() const
{
    return candleColumns;
}

const QdColumnSamples &QdBarColumns::overlay(int k) const
{
    return overlayColumns[k];
}

const QdColumnRanges &QdBarColumns::volumes() const
{
    return volumeColumns;
}

const QdColumnRanges &QdBarColumns::flatVolumes() const
{
    return flatVolumeColumns;
}

const QdColumnSamples &QdBarColumns::interest() const
{
    return interestColumns;
}

} // namespace QuoteDisplay
