/*
 * Checks that the text font derived from a proportional one lines up the rules of a statement and
 * keeps the requested size, with the proportional font itself as the counter-example.
 */
#include "coreWidgets/FixedPitchFont.h"

#include "support/StatementColumns.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

TEST(FixedPitchFontTest, StatementRulesStandOneAboveTheOtherAtEverySize)
{
    for (int points : {8, 9, 11, 14}) {
        SCOPED_TRACE(points);
        QFont proportional(QStringLiteral("Sans Serif"));
        proportional.setPointSize(points);
        const QFont font = FixedPitchFont::textFont(proportional);
        EXPECT_EQ(QFontInfo(font).pointSize(), points);
        // QFontInfo names the font really resolved, so a missing family stops the test here
        // instead of showing up as misaligned rules.
        ASSERT_TRUE(FixedPitchFont::families().contains(QFontInfo(font).family()))
            << "no CJK fixed-pitch font installed: " << QFontInfo(font).family().toStdString();
        EXPECT_TRUE(statementRulesLineUp(font));
    }
}

// The proof that the table above tells fonts apart.
TEST(FixedPitchFontTest, ProportionalFontDoesNotLineTheRulesUp)
{
    EXPECT_FALSE(statementRulesLineUp(QFont(QStringLiteral("Sans Serif"))));
}

TEST(FixedPitchFontTest, PixelSizedFontKeepsItsSize)
{
    // A font sized in pixels reports a point size of -1, so carrying over points alone would lose
    // the size.
    QFont pixels(QStringLiteral("Sans Serif"));
    pixels.setPixelSize(13);
    EXPECT_EQ(QFontInfo(FixedPitchFont::textFont(pixels)).pixelSize(), 13);
}

} // namespace
