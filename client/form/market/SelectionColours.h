#pragma once

#include <QColor>

class QAbstractItemView;

// The colours of a selected row in the client's tables, which paint through
// ItemDelegate. A selected cell keeps its own text colour where that colour
// reads on the highlight, at a contrast of at least readableContrast (the
// ratio the web accessibility guidelines define: 1 for the same colour, 21
// for black on white; 4.5 is their least for text of an ordinary size); a
// colour that would not read there, and the text of a cell without a colour
// of its own, take the highlight's text colour.
//
// The trading window's tables, its log view and the conditional-order list
// are white, and their texts are the red, green, yellow, orange and grey of
// states, sides and profits: on the platform's mid-blue highlight none of
// them read. Those tables take the deep navy highlight below, on which the
// brighter of those colours read; white serves plain text and the darker
// ones: the deep red (200, 0, 0) of "待确认核算", "未连接" and buying (3.1 on
// the navy), black, and the log view's blue of warnings. GUI thread.
class SelectionColours
{
public:
    static const QColor highlight;
    static const QColor highlightedText;
    static constexpr double readableContrast = 4.5;

    static double contrast(const QColor &a, const QColor &b);
    // The colour a selected cell's text is painted in: its own colour
    // (invalid: none) where it reads on the highlight, else highlightedText.
    static QColor textOn(const QColor &own, const QColor &highlight, const QColor &highlightedText);
    // Gives the view the highlight and highlighted text above.
    static void install(QAbstractItemView *view);
};
