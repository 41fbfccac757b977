/*
 * Splits a text into runs of number characters and runs of anything else, turns each into
 * positioned glyphs and draws them side by side on a common baseline. draw() and advance() first
 * call useFont(), which empties both caches when the font changes, then fetch the line through
 * lineOf(). Whole lines are cached by text, and so are the shaped runs, so a new text can reuse a
 * known label beside fresh digits. Multi-line texts bypass all this and go to QPainter.
 */
#include "quotedisplay/QdTextPainter.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace QuoteDisplay {

namespace {

// Laid-out runs kept at most; a chart shows a few dozen distinct ones.
constexpr int kMaxPieces = 512;
// Texts whose glyphs are kept.
constexpr int kMaxLines = 512;
// Wider than any line, as QPainter lays out a text that does not wrap.
constexpr qreal kUnlimitedWidth = 0x01000000;

// The characters of numbers, dates and times: none of them is shaped or
// kerned in the chart's fonts.
bool isNumberCharacter(const QString &text, int i)
{
    const QChar c = text.at(i);
    if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('+') || c == QLatin1Char('-')
        || c == QLatin1Char('%') || c == QLatin1Char(':') || c == QLatin1Char('/') || c == QLatin1Char('=')
        || c == QLatin1Char(' '))
        return true;
    // The exponent of "1.23457e+06".
    return c == QLatin1Char('e') && i > 0 && text.at(i - 1).isDigit() && i + 1 < text.size()
           && (text.at(i + 1) == QLatin1Char('+') || text.at(i + 1) == QLatin1Char('-'));
}

} // namespace

void QdTextPainter::useFont(QPainter &painter)
{
    // Resolving against the device matters because the same font can have other metrics on another
    // device.
    const QFont deviceFont(painter.font(), painter.device());
    if (fontSet && deviceFont == font && deviceFont.pixelSize() == font.pixelSize()
        && deviceFont.pointSizeF() == font.pointSizeF())
        return;
    font = deviceFont;
    fontSet = true;
    rawFont = QRawFont::fromFont(font);
    pieces.clear();
    lines.clear();
    // Entries are inserted at the default cost of 1, so the maximum cost is a count of texts.
    lines.setMaxCost(kMaxLines);
}

const QdTextPainter::Line &QdTextPainter::lineOf(const QString &text)
{
    if (const Line *known = lines.object(text))
        return *known;
    // The cache owns the line and may evict it on a later insert, so the returned reference should
    // not be held across another call.
    lines.insert(text, new Line(layOut(text)));
    return *lines.object(text);
}

QdTextPainter::Line QdTextPainter::layOut(const QString &text)
{
    Line line;
    int i = 0;
    while (i < text.size()) {
        // With a usable font, "MA5=12.3" splits into "MA", which is laid out, and "5=12.3", which
        // is taken glyph by glyph. Without a valid raw font this stays false and the whole text
        // forms one laid-out run.
        const bool number = rawFont.isValid() && isNumberCharacter(text, i) && rawFont.supportsCharacter(text.at(i));
        int end = i + 1;
        while (end < text.size()
               && (rawFont.isValid() && isNumberCharacter(text, end) && rawFont.supportsCharacter(text.at(end)))
                      == number)
            ++end;
        const QString part = text.mid(i, end - i);
        const Piece piece = number ? numberPiece(part) : laidOutPiece(part);
        line.pieces.append(piece);
        line.advance += piece.advance;
        // The tallest ascent and the deepest descent set the line's box, so runs from fallback
        // fonts still fit.
        line.ascent = std::max(line.ascent, piece.ascent);
        line.descent = std::max(line.descent, piece.descent);
        i = end;
    }
    return line;
}

QdTextPainter::Piece QdTextPainter::numberPiece(const QString &text) const
{
    Piece piece;
    const QVector<quint32> glyphs = rawFont.glyphIndexesForString(text);
    const QVector<QPointF> advances = rawFont.advancesForGlyphIndexes(glyphs);
    piece.ascent = rawFont.ascent();
    piece.descent = rawFont.descent();
    QVector<QPointF> positions(glyphs.size());
    qreal x = 0.0;
    for (int k = 0; k < glyphs.size(); ++k) {
        // The baseline sits at the ascent, so the run's origin is its top left corner, as in the
        // glyph runs of a QTextLayout.
        positions[k] = QPointF(x, piece.ascent);
        x += advances.value(k).x();
    }
    piece.advance = x;
    QGlyphRun run;
    run.setRawFont(rawFont);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    piece.runs.append(run);
    return piece;
}

QdTextPainter::Piece QdTextPainter::laidOutPiece(const QString &text)
{
    const auto found = pieces.constFind(text);
    if (found != pieces.constEnd())
        return found.value();
    // A full table is emptied at once rather than entry by entry; runs still in use are laid out
    // again when next met.
    if (pieces.size() >= kMaxPieces)
        pieces.clear();
    QTextLayout layout(text, font);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(kUnlimitedWidth);
    line.setPosition(QPointF(0.0, 0.0));
    layout.endLayout();
    Piece piece;
    piece.runs = layout.glyphRuns();
    piece.advance = line.horizontalAdvance();
    piece.ascent = line.ascent();
    piece.descent = line.descent();
    pieces.insert(text, piece);
    return piece;
}

qreal QdTextPainter::advance(QPainter &painter, const QString &text)
{
    useFont(painter);
    return lineOf(text).advance;
}

qreal QdTextPainter::draw(QPainter &painter, const QRectF &rect, int flags, const QString &text, bool wholeOnly,
                          QRectF *drawn)
{
    // Cleared up front so that each early return reports that nothing was drawn.
    if (drawn)
        *drawn = QRectF();
    if (text.isEmpty())
        return 0.0;
    if (text.contains(QLatin1Char('\n'))) {
        const QRectF bounds = painter.boundingRect(rect, flags, text);
        if (!wholeOnly || bounds.width() <= rect.width()) {
            painter.drawText(rect, flags, text);
            if (drawn)
                *drawn = (flags & Qt::TextDontClip) ? bounds : bounds.intersected(rect);
        }
        return bounds.width();
    }
    useFont(painter);
    const Line &line = lineOf(text);
    // The advance is returned even though nothing is drawn, so the caller can tell that the text
    // did not fit.
    if (wholeOnly && line.advance > rect.width())
        return line.advance;
    const qreal height = line.ascent + line.descent;
    // With neither flag the text starts at the top. Centring a height of 10 in a rectangle of 20
    // gives an offset of 5; a text taller than the rectangle gets a negative one and sticks out on
    // both sides.
    qreal yoff = 0.0;
    if (flags & Qt::AlignBottom)
        yoff = rect.height() - height;
    else if (flags & Qt::AlignVCenter)
        yoff = (rect.height() - height) / 2;
    qreal xoff = 0.0;
    if (flags & Qt::AlignRight)
        xoff = rect.width() - line.advance;
    else if (flags & Qt::AlignHCenter)
        xoff = (rect.width() - line.advance) / 2;
    const bool inside = xoff >= 0.0 && xoff + line.advance <= rect.width() && yoff >= 0.0
                        && yoff + height <= rect.height();
    // Saving and clipping are spared when the text fits, which leaves the drawing the same.
    const bool clip = !inside && !(flags & Qt::TextDontClip);
    if (clip) {
        painter.save();
        // Intersecting keeps a clip the caller has already set.
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    qreal x = rect.x() + xoff;
    for (const Piece &piece : line.pieces) {
        // Lowers runs with a smaller ascent to the shared baseline: with a line ascent of 12 and a
        // run ascent of 10, the run starts 2 lower.
        const QPointF origin(x, rect.y() + yoff + line.ascent - piece.ascent);
        for (const QGlyphRun &run : piece.runs)
            painter.drawGlyphRun(origin, run);
        x += piece.advance;
    }
    if (clip)
        painter.restore();
    if (drawn) {
        const QRectF box(rect.x() + xoff, rect.y() + yoff, line.advance, height);
        *drawn = clip ? box.intersected(rect) : box;
    }
    return line.advance;
}

} // namespace QuoteDisplay
