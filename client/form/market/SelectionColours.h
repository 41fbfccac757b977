#pragma once

#include <QColor>

class QAbstractItemView;

// The colours of the rows of the client's white tables (the trading
// window's, its log view and the conditional-order list), which paint
// through ItemDelegate. Their ordinary rows are white and light grey
// (alternating), and every text colour of theirs (the red, green, olive,
// rust and grey of states, sides and profits) is chosen to read on both at a
// contrast of at least readableContrast (the ratio the web accessibility
// guidelines define: 1 for the same colour, 21 for black on white; 4.5 is
// their least for text of an ordinary size). A selected cell keeps its own
// text colour where that colour reads on the highlight too; a colour that
// would not read there, and the text of a cell without a colour of its own,
// take the highlight's text colour.
//
// Those tables take the deep navy highlight below, on which white reads:
// their own dark colours give way to it on a selected row. GUI thread.
class SelectionColours
{
public:
    static const QColor highlight;
    static const QColor highlightedText;
    // The ordinary rows: white, every other one light grey, black text.
    static const QColor rowBase;
    static const QColor alternateRowBase;
    static const QColor rowText;
    static constexpr double readableContrast = 4.5;

    static double contrast(const QColor &a, const QColor &b);
    // The colour a selected cell's text is painted in: its own colour
    // (invalid: none) where it reads on the highlight, else highlightedText.
    static QColor textOn(const QColor &own, const QColor &highlight, const QColor &highlightedText);
    // Gives the view the highlight and highlighted text above, and the rows'
    // colours their texts are chosen for, whatever the platform's theme.
    static void install(QAbstractItemView *view);
};
