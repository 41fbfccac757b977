#pragma once

#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QVarLengthArray>
#include <QRawFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace QuoteDisplay {

// Places one-line texts as QPainter::drawText(rect, flags, text) does, from
// glyphs laid out once. The texts of a hover frame (legends, information
// box, crosshair labels) change with every bar under the cursor, and laying
// a text out costs several times more than drawing its glyphs. Digits and
// the signs of numbers take their glyphs straight from the font, with no
// shaping they would need; any other run of characters (names, Chinese
// labels) is laid out once and kept, and so are the glyphs of the last few
// hundred texts, most of which recur from frame to frame. A text of several
// lines is handed to the painter. GUI thread only.
class QdTextPainter
{
public:
    // Draws in the painter's font and pen; clipped to the rectangle as the
    // painter clips, unless Qt::TextDontClip is among the flags. With
    // wholeOnly, a text wider than the rectangle is not drawn at all.
    // Returns the advance of the text; drawn, when given, receives the box
    // of the line drawn (empty when nothing was).
    qreal draw(QPainter &painter, const QRectF &rect, int flags, const QString &text, bool wholeOnly = false,
               QRectF *drawn = nullptr);
    // The advance of the text in the painter's font.
    qreal advance(QPainter &painter, const QString &text);

private:
    // Glyphs of a run of characters with the origin on the baseline.
    struct Piece
    {
        QList<QGlyphRun> runs;
        qreal advance = 0.0;
        qreal ascent = 0.0;
        qreal descent = 0.0;
    };

    struct Line
    {
        QVarLengthArray<Piece, 4> pieces;
        qreal advance = 0.0;
        qreal ascent = 0.0;
        qreal descent = 0.0;
    };

    // Takes the painter's font as the device sees it; drops what was laid
    // out in another font.
    void useFont(QPainter &painter);
    // The glyphs of the text, kept for the texts met lately.
    const Line &lineOf(const QString &text);
    Line layOut(const QString &text);
    Piece numberPiece(const QString &text) const;
    Piece laidOutPiece(const QString &text);

    QFont font;
    bool fontSet = false;
    QRawFont rawFont;
    QHash<QString, Piece> pieces;
    QCache<QString, Line> lines;
};

} // namespace QuoteDisplay
