/*
 * Condenses the state listed in QdChartBaseKey::of into one 64-bit number, so that two states can
 * be compared without keeping a copy of either. Each add overload reduces its type to 64-bit
 * words, and the words are mixed in the order they come. Graphs and the time scale enter by
 * address, so a key has meaning only within the running process. Equal keys make equal state very
 * likely but do not prove it.
 */
#include "quotedisplay/QdChartBaseKey.h"

#include "quotedisplay/QdChartView.h"
#include "quotedisplay/QdDocumentClass.h"
#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdGraphObject.h"
#include "quotedisplay/QdTimeScale.h"

#include <cstring>

namespace QuoteDisplay {

namespace {

// FNV-1a over 64-bit words.
class KeyHash
{
public:
    void add(uint64_t word)
    {
        // Mixing before multiplying makes the order count, so the same words in another sequence
        // normally give another key.
        value ^= word;
        value *= 0x100000001b3ull;
    }
    void add(double number)
    {
        uint64_t word;
        // Takes the exact bits, without rounding: the smallest change in a number counts, and 0.0
        // differs from -0.0.
        std::memcpy(&word, &number, sizeof word);
        add(word);
    }
    void add(int number) { add(uint64_t(int64_t(number))); }
    void add(bool flag) { add(uint64_t(flag)); }
    // Without this overload a pointer would convert to bool, and all non-null pointers would hash
    // alike.
    void add(const void *pointer) { add(uint64_t(reinterpret_cast<uintptr_t>(pointer))); }
    // The low 32 bits of the text's hash fill the upper half and the length the lower half.
    void add(const QString &text) { add(uint64_t(qHash(text)) << 32 | uint64_t(text.size())); }
    void add(const QColor &color) { add(uint64_t(color.rgba64())); }
    void add(const QDateTime &time) { add(uint64_t(QdExchangeTime::toMsecs(time))); }
    void add(const QRectF &rect)
    {
        add(rect.x());
        add(rect.y());
        add(rect.width());
        add(rect.height());
    }
    void add(const QdOverlayLineItem &line)
    {
        add(line.price);
        add(line.text);
        add(line.lineColor);
        add(line.textColor);
        add(line.backgroundColor);
        add(int(line.penStyle));
        for (qreal dash : line.dashPattern)
            add(double(dash));
        add(line.visible);
    }
    void add(const QdDrawObjectParam &drawing)
    {
        add(int(drawing.toolType));
        add(drawing.time1);
        add(drawing.price1);
        add(drawing.time2);
        add(drawing.price2);
        add(drawing.color);
        add(drawing.width);
        add(drawing.style);
        add(drawing.locked);
    }
    uint64_t result() const { return value; }

private:
    uint64_t value = 0xcbf29ce484222325ull;
};

} // namespace

uint64_t QdChartBaseKey::of(const QdChartView &view, const QdChartPainter::Overlays &overlays, double pixelRatio,
                           const QFont &font)
{
    KeyHash key;
    key.add(view.layoutSerial);
    key.add(QRectF(view.bounds()));
    key.add(pixelRatio);
    key.add(font.key());
    for (const QColor &color : {view.palette.foreground, view.palette.background, view.palette.rise,
                                view.palette.fall, view.palette.flat, view.palette.axis, view.palette.label,
                                view.palette.infoText, view.palette.openInterest, view.palette.highlight,
                                view.document.palette.background})
        key.add(color);
    const QdDocumentClass &document = view.document;
    key.add(document.timeScale.get());
    // The address alone would not show segments being added to the same scale object. A missing
    // scale counts as 0 segments.
    key.add(document.timeScale ? document.timeScale->getSegmentCount() : 0);
    for (int value : {document.timeLabelFormat, document.topMargin, document.plotLeft(), document.rightMargin})
        key.add(value);
    key.add(document.showSubScale);
    key.add(view.context.xScale);
    key.add(view.context.yScale);
    for (const QdAxisClass &axis : document.axes) {
        key.add(axis.title);
        key.add(axis.label);
        key.add(axis.instrumentText);
        key.add(axis.color);
        key.add(axis.weight);
        key.add(axis.inverted);
        for (const QdSeriesClass &series : axis.series) {
            key.add(series.name);
            key.add(series.precision);
            for (const auto &graph : series.graphs) {
                // A graph counts by identity and visibility; the data it draws is not read here.
                key.add(graph.get());
                key.add(graph->visible);
            }
        }
    }
    key.add(overlays.selectedIndex);
    key.add(overlays.draggedIndex);
    // A null list adds nothing, just like an empty one.
    if (overlays.drawings) {
        for (const QdDrawObjectParam &drawing : *overlays.drawings)
            key.add(drawing);
    }
    // The lines are added whether or not their side is shown, so editing a hidden line changes the
    // key as well.
    key.add(overlays.positions.showLong);
    key.add(overlays.positions.longLine);
    key.add(overlays.positions.showShort);
    key.add(overlays.positions.shortLine);
    for (const QdOverlayLineItem &line : overlays.orders)
        key.add(line);
    return key.result();
}

} // namespace QuoteDisplay
