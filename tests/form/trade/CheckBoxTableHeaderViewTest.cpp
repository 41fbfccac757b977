#include "form/trade/CheckBoxTableHeaderView.h"

#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Table
{
    explicit Table(const QList<CheckBoxHeaderItem> &items)
    {
        table.setColumnCount(4);
        table.setRowCount(1);
        header = new CheckBoxTableHeaderView(items, &table);
        table.setHorizontalHeader(header);
        // So that the base press handling shows as sectionPressed.
        header->setSectionsClickable(true);
        for (int i = 0; i < 4; ++i)
            header->resizeSection(i, 60);
        table.resize(400, 200);
        table.show();
    }

    QPoint centreOf(int section) const
    {
        return QPoint(header->sectionViewportPosition(section) + 30, header->height() / 2);
    }

    QTableWidget table;
    CheckBoxTableHeaderView *header;
};

QList<CheckBoxHeaderItem> panelItems()
{
    return {{0, QString(), false}, {3, "倍率", true}};
}

} // namespace

// Where a click lands in a section: on its box, or elsewhere in it.
enum class Spot { Box, Centre, RightEdge, BelowBox };

QPoint pointAt(const Table &t, int section, Spot spot)
{
    const QRect box = t.header->boxRect(section);
    const int left = t.header->sectionViewportPosition(section);
    switch (spot) {
    case Spot::Box:
        return box.isEmpty() ? t.centreOf(section) : box.center();
    case Spot::Centre:
        return t.centreOf(section);
    case Spot::RightEdge:
        // Clear of the grip that resizes the section.
        return QPoint(left + t.header->sectionSize(section) - 8, t.header->height() / 2);
    case Spot::BelowBox:
        return QPoint(box.center().x(), box.bottom() + 2);
    }
    return QPoint();
}

void click(Table &t, const QPoint &at)
{
    QTest::mouseClick(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Every box the header draws (the bare one over column 0, the captioned
// one over column 3) turns on a click on the box and on nothing else in
// its section; sections without a box turn nothing. The header's own click
// handling runs for every click.
TEST(CheckBoxTableHeaderViewTest, OnlyAClickOnABoxTurnsIt)
{
    struct Case
    {
        const char *what;
        QList<QPair<int, Spot>> clicks;
        // Per click: the column reported, -1 for none.
        QList<int> reported;
        bool box0;
        bool box3;
    };
    const Case cases[] = {
        {"on box 0", {{0, Spot::Box}}, {0}, true, true},
        {"twice on box 0", {{0, Spot::Box}, {0, Spot::Box}}, {0, 0}, false, true},
        {"on box 3", {{3, Spot::Box}}, {3}, false, false},
        {"beside box 0", {{0, Spot::Centre}, {0, Spot::RightEdge}}, {-1, -1}, false, true},
        {"beside box 3", {{3, Spot::RightEdge}}, {-1}, false, true},
        {"below box 3", {{3, Spot::BelowBox}}, {-1}, false, true},
        {"sections without a box", {{1, Spot::Centre}, {2, Spot::Centre}}, {-1, -1}, false, true},
        {"mixed", {{0, Spot::Box}, {1, Spot::Centre}, {3, Spot::Box}, {3, Spot::RightEdge}, {0, Spot::Box}},
         {0, -1, 3, -1, 0}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Table t(panelItems());
        // Header heights and the caption's width leave room beside and
        // below each box; a box at a section's edge would void the case.
        for (int column : {0, 3}) {
            const QRect box = t.header->boxRect(column);
            ASSERT_FALSE(box.isEmpty());
            for (Spot spot : {Spot::Centre, Spot::RightEdge, Spot::BelowBox}) {
                if (column == 0 || spot != Spot::Centre) {
                    ASSERT_FALSE(box.contains(pointAt(t, column, spot))) << column << " " << int(spot);
                }
            }
            ASSERT_LT(pointAt(t, column, Spot::BelowBox).y(), t.header->height());
        }
        QSignalSpy changed(t.header, &CheckBoxTableHeaderView::checkStatusChanged);
        QSignalSpy clicked(t.header, &QHeaderView::sectionClicked);
        for (int i = 0; i < c.clicks.size(); ++i) {
            const int before = changed.count();
            click(t, pointAt(t, c.clicks[i].first, c.clicks[i].second));
            if (c.reported[i] < 0) {
                EXPECT_EQ(changed.count(), before) << i;
            } else {
                ASSERT_EQ(changed.count(), before + 1) << i;
                EXPECT_EQ(changed.last().at(0).toInt(), c.reported[i]);
            }
        }
        EXPECT_EQ(clicked.count(), c.clicks.size());
        EXPECT_EQ(t.header->checkItems().at(0).checked, c.box0);
        EXPECT_EQ(t.header->checkItems().at(1).checked, c.box3);
    }
}

// A press on a box released elsewhere, or pressed elsewhere and released on
// it, is no click on it: nothing turns.
TEST(CheckBoxTableHeaderViewTest, APressLeavingTheBoxTurnsNothing)
{
    Table t(panelItems());
    QSignalSpy changed(t.header, &CheckBoxTableHeaderView::checkStatusChanged);
    const QPoint box = pointAt(t, 0, Spot::Box);
    const QPoint beside = pointAt(t, 0, Spot::RightEdge);
    QTest::mousePress(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    QTest::mouseRelease(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, beside);
    QTest::mousePress(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, beside);
    QTest::mouseRelease(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    QTest::mousePress(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    QTest::mouseRelease(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(t, 3, Spot::Box));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(t.header->checkItems().at(0).checked);
    EXPECT_TRUE(t.header->checkItems().at(1).checked);
}

TEST(CheckBoxTableHeaderViewTest, TwoClicksReportOppositeStates)
{
    Table t(panelItems());
    QSignalSpy changed(t.header, &CheckBoxTableHeaderView::checkStatusChanged);
    click(t, pointAt(t, 3, Spot::Box));
    click(t, pointAt(t, 3, Spot::Box));
    ASSERT_EQ(changed.count(), 2);
    EXPECT_FALSE(changed.at(0).at(1).toBool());
    EXPECT_TRUE(changed.at(1).at(1).toBool());
}

TEST(CheckBoxTableHeaderViewTest, SetCheckStatusReportsNothing)
{
    Table t(panelItems());
    QSignalSpy changed(t.header, &CheckBoxTableHeaderView::checkStatusChanged);
    click(t, pointAt(t, 0, Spot::Box));
    ASSERT_TRUE(t.header->checkItems().at(0).checked);
    t.header->setCheckStatus(false);
    EXPECT_FALSE(t.header->checkItems().at(0).checked);
    EXPECT_TRUE(t.header->checkItems().at(1).checked);
    EXPECT_EQ(changed.count(), 1);

    // Without a box in column 0 nothing changes.
    Table other({{3, "倍率", false}});
    other.header->setCheckStatus(true);
    EXPECT_FALSE(other.header->checkItems().at(0).checked);
    EXPECT_TRUE(other.header->boxRect(0).isEmpty());
}

// A section asks for room for its box and caption beside the indent, so a
// table that fits its columns to their headers keeps "倍率" readable.
TEST(CheckBoxTableHeaderViewTest, SectionWithABoxNeedsRoomForItAndItsCaption)
{
    Table t(panelItems());
    t.table.setHorizontalHeaderLabels({" ", "账号", "名称", " "});
    const QFontMetrics metrics(t.header->font());
    const int captioned = t.header->sectionSizeHint(3);
    EXPECT_GT(captioned, 8 + metrics.horizontalAdvance("倍率"));
    EXPECT_GT(captioned, t.header->sectionSizeHint(0));
    EXPECT_GT(t.header->sectionSizeHint(0), 8);
    // A section without a box keeps the size of its label.
    QTableWidget other(1, 4);
    other.setHorizontalHeaderLabels({" ", "账号", "名称", " "});
    EXPECT_EQ(t.header->sectionSizeHint(1), other.horizontalHeader()->sectionSizeHint(1));
}
