/*
 * Sizes a label around the measured width of its own text and checks that only the displayed
 * string gets shortened, while the stored text stays whole.
 */
#include "coreWidgets/ElidedLabel.h"

#include <gtest/gtest.h>

namespace {

TEST(ElidedLabelTest, NarrowerThanItsTextItEndsInAnEllipsisAndKeepsTheText)
{
    const QString text = QStringLiteral("账号880001 31报单错误：CTP:资金不足，可用资金不足以支付保证金");
    ElidedLabel label(text);
    const int whole = label.fontMetrics().horizontalAdvance(text);
    struct Case
    {
        int width;
        bool elided;
    };
    for (const Case &c : {Case{whole + 20, false}, Case{whole / 2, true}, Case{30, true}}) {
        SCOPED_TRACE(c.width);
        label.resize(c.width, 20);
        EXPECT_EQ(label.text(), text);
        EXPECT_EQ(label.isElided(), c.elided);
        EXPECT_EQ(label.shownText() == text, !c.elided);
        EXPECT_LE(label.fontMetrics().horizontalAdvance(label.shownText()), c.width);
        if (c.elided) {
            EXPECT_TRUE(label.shownText().endsWith(QStringLiteral("…")));
        }
    }
    // A minimum hint below the full text width lets a layout squeeze the label, and without that
    // it would have no occasion to elide.
    EXPECT_LT(label.minimumSizeHint().width(), whole);
}

} // namespace
