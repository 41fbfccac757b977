#include "form/market/SelectionColours.h"

#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// The measure against the guidelines' own figures: black on white is 21,
// a colour on itself 1, the order does not matter, and the grey the
// guidelines give as the least for small text on white, #767676, is 4.5.
TEST(SelectionColoursTest, ContrastIsTheGuidelinesRatio)
{
    const struct
    {
        QColor a;
        QColor b;
        double ratio;
    } cases[] = {{Qt::black, Qt::white, 21.0},
                 {Qt::white, Qt::black, 21.0},
                 {QColor(200, 0, 0), QColor(200, 0, 0), 1.0},
                 {QColor(0x76, 0x76, 0x76), Qt::white, 4.54}};
    for (const auto &c : cases)
        EXPECT_NEAR(SelectionColours::contrast(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
}

// A text colour that reads on the highlight stays, down to the bound; one
// just under it, and no colour at all, give the highlight's text colour.
TEST(SelectionColoursTest, TextKeepsItsColourWhereItReads)
{
    const QColor text = SelectionColours::highlightedText;
    const QColor navy = SelectionColours::highlight;
    EXPECT_EQ(SelectionColours::textOn(QColor(200, 0, 0), navy, text), QColor(200, 0, 0));
    EXPECT_EQ(SelectionColours::textOn(QColor(0, 220, 0), navy, text), QColor(0, 220, 0));
    EXPECT_EQ(SelectionColours::textOn(QColor(), navy, text), text);
    EXPECT_EQ(SelectionColours::textOn(Qt::black, navy, text), text);
    // The bound: a grey at a contrast of 3 on black stays, the next darker
    // one does not.
    int least = 0;
    while (SelectionColours::contrast(QColor(least, least, least), Qt::black) < SelectionColours::readableContrast)
        ++least;
    EXPECT_EQ(SelectionColours::textOn(QColor(least, least, least), Qt::black, text), QColor(least, least, least));
    EXPECT_EQ(SelectionColours::textOn(QColor(least - 1, least - 1, least - 1), Qt::black, text), text);

    QTableWidget table;
    SelectionColours::install(&table);
    EXPECT_EQ(table.palette().color(QPalette::Active, QPalette::Highlight), navy);
    EXPECT_EQ(table.palette().color(QPalette::Inactive, QPalette::Highlight), navy);
    EXPECT_EQ(table.palette().color(QPalette::Active, QPalette::HighlightedText), text);
}

} // namespace
