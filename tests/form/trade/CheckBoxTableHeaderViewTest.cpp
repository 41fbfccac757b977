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

TEST(CheckBoxTableHeaderViewTest, PressesToggleTheirSectionsBox)
{
    struct Case
    {
        QList<int> presses;
        // Per press: the column reported, -1 for none.
        QList<int> reported;
        bool box0;
        bool box3;
    };
    const Case cases[] = {
        {{0}, {0}, true, true},
        {{0, 0}, {0, 0}, false, true},
        {{3}, {3}, false, false},
        {{1, 2}, {-1, -1}, false, true},
        {{0, 1, 3, 0}, {0, -1, 3, 0}, false, false},
    };
    for (const Case &c : cases) {
        Table t(panelItems());
        QSignalSpy changed(t.header, &CheckBoxTableHeaderView::checkStatusChanged);
        QSignalSpy pressed(t.header, &QHeaderView::sectionPressed);
        for (int i = 0; i < c.presses.size(); ++i) {
            const int before = changed.count();
            QTest::mousePress(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, t.centreOf(c.presses[i]));
            QTest::mouseRelease(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, t.centreOf(c.presses[i]));
            if (c.reported[i] < 0) {
                EXPECT_EQ(changed.count(), before);
            } else {
                ASSERT_EQ(changed.count(), before + 1);
                EXPECT_EQ(changed.last().at(0).toInt(), c.reported[i]);
            }
        }
        // The ordinary press handling still runs for every press.
        EXPECT_EQ(pressed.count(), c.presses.size());
        EXPECT_EQ(t.header->checkItems().at(0).checked, c.box0);
        EXPECT_EQ(t.header->checkItems().at(1).checked, c.box3);
    }
}

TEST(CheckBoxTableHeaderViewTest, TwoPressesReportOppositeStates)
{
    Table t(panelItems());
    QSignalSpy changed(t.header, &CheckBoxTableHeaderView::checkStatusChanged);
    QTest::mousePress(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, t.centreOf(3));
    QTest::mousePress(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, t.centreOf(3));
    ASSERT_EQ(changed.count(), 2);
    EXPECT_FALSE(changed.at(0).at(1).toBool());
    EXPECT_TRUE(changed.at(1).at(1).toBool());
}

TEST(CheckBoxTableHeaderViewTest, SetCheckStatusReportsNothing)
{
    Table t(panelItems());
    QSignalSpy changed(t.header, &CheckBoxTableHeaderView::checkStatusChanged);
    QTest::mousePress(t.header->viewport(), Qt::LeftButton, Qt::NoModifier, t.centreOf(0));
    ASSERT_TRUE(t.header->checkItems().at(0).checked);
    t.header->setCheckStatus(false);
    EXPECT_FALSE(t.header->checkItems().at(0).checked);
    EXPECT_TRUE(t.header->checkItems().at(1).checked);
    EXPECT_EQ(changed.count(), 1);

    // Without a box in column 0 nothing changes.
    Table other({{3, "倍率", false}});
    other.header->setCheckStatus(true);
    EXPECT_FALSE(other.header->checkItems().at(0).checked);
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
