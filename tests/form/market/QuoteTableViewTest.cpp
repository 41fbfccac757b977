/*
 * Drives a shown QuoteTableView through its model, headers, keyboard and size, and checks the
 * frozen copy of column 0, the selection notices, sorting, scrolling and the row counts it
 * reports. The fixture starts with an empty view over a registrar that already stores a quote for
 * each instrument; fill() then hands over the list and waits until the model has settled. Results
 * arrive asynchronously, so an expected one is awaited with waitFor, while the absence of a notice
 * is checked after waiting three times its delay.
 */
#include "form/market/QuoteTableView.h"

#include "form/market/QuoteTableModel.h"
#include "RecordingRegistrar.h"
#include "QuoteTestData.h"
#include "support/WaitFor.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A shown view of 60 rows over a recording registrar.
class QuoteTableViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A QSignalSpy stores signal arguments as QVariants, so an argument type has to be
        // registered before a spy can record it.
        qRegisterMetaType<Qt::SortOrder>("Qt::SortOrder");
        registrar = std::make_shared<RecordingRegistrar>();
        list = quoteTestInstruments(60);
        for (const InstrumentModel &instrument : list)
            registrar->store(quoteTestQuote(instrument.instrumentID, 3600));
        // The snapshot callback returns no pairs, so the quotes in these tests come from the
        // registrar alone.
        view = std::make_unique<QuoteTableView>(
            nullptr, new QuoteTableModel(nullptr, registrar, [](const QStringList &, const QStringList &) {
                return QuoteSnapshotFetcher::Pairs();
            }));
        view->resize(900, 400);
        view->show();
    }

    // Waits for two things: no update under way, and the id of row 2 written to column 1. A failed
    // ASSERT leaves only fill(), so after a timeout the calling test still runs on, already marked
    // as failed.
    void fill()
    {
        view->quoteModel()->setInstrumentList(list, true);
        ASSERT_TRUE(waitFor([&] {
            return !view->quoteModel()->updatePending() && view->quoteModel()->index(2, 1).data().toString() == "i0002";
        }));
    }

    std::shared_ptr<RecordingRegistrar> registrar;
    QList<InstrumentModel> list;
    // Declared last, so it is destroyed before the fixture lets go of the registrar.
    std::unique_ptr<QuoteTableView> view;
};

TEST_F(QuoteTableViewTest, FrozenColumnTakesTheWidthOfColumnZero)
{
    EXPECT_EQ(view->frozenView()->columnWidth(0), 200);
    view->setColumnWidth(0, 250);
    EXPECT_EQ(view->frozenView()->columnWidth(0), 250);
    EXPECT_EQ(view->frozenView()->width(), 250);
    for (int column = 1; column < QuoteTableModel::quoteColumnCount; ++column)
        EXPECT_TRUE(view->frozenView()->isColumnHidden(column));
    // With one selection model for both views, a row selected in either is selected in the other.
    EXPECT_EQ(view->frozenView()->selectionModel(), view->selectionModel());
}

TEST_F(QuoteTableViewTest, ModelSelectionGivesNoNoticeUserMovesGiveOneWithTheLatest)
{
    fill();
    QSignalSpy selected(view.get(), &QuoteTableView::SelectedChange);
    view->locateInstrument("i0010");
    EXPECT_EQ(view->currentIndex().row(), 10);
    // Three delays, so that a notice that was merely late would have shown up by now.
    QTest::qWait(3 * QuoteTableView::selectionNoticeDelayMs);
    EXPECT_TRUE(selected.isEmpty());

    view->quoteModel()->locateInstrument("i0000");
    ASSERT_TRUE(waitFor([&] { return !view->quoteModel()->updatePending(); }));
    // Three moves within one notice delay are merged: the spy gets one signal, carrying row 4's
    // id.
    for (int row : {2, 3, 4})
        view->setCurrentIndex(view->quoteModel()->index(row, 1));
    ASSERT_TRUE(waitFor([&] { return selected.size() == 1; }));
    EXPECT_EQ(selected.at(0).at(0).toString(), "i0004");
    QTest::qWait(3 * QuoteTableView::selectionNoticeDelayMs);
    EXPECT_EQ(selected.size(), 1);

    // Row 55 has not been written yet: the previous id is reported.
    view->setCurrentIndex(view->quoteModel()->index(55, 1));
    ASSERT_TRUE(waitFor([&] { return selected.size() == 2; }));
    EXPECT_EQ(selected.at(1).at(0).toString(), "i0004");
}

void clickSection(QHeaderView *header, int section)
{
    // The centre of the section, in viewport coordinates, keeps the click clear of the section
    // edges, where a press would start a column resize.
    const QPoint point(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                       header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

TEST_F(QuoteTableViewTest, NameHeaderSortsEvenWhenHeaderSortingIsOff)
{
    fill();
    QSignalSpy sorts(view.get(), &QuoteTableView::sortChange);
    clickSection(view->horizontalHeader(), 3);
    EXPECT_TRUE(sorts.isEmpty());
    clickSection(view->frozenView()->horizontalHeader(), 0);
    ASSERT_EQ(sorts.size(), 1);
    EXPECT_EQ(sorts.at(0).at(0).toInt(), 0);
    // The sort arrow is shown by one header at a time and moves to the one last clicked.
    EXPECT_TRUE(view->frozenView()->horizontalHeader()->isSortIndicatorShown());
    EXPECT_FALSE(view->horizontalHeader()->isSortIndicatorShown());
    view->headerSortEnabled = true;
    clickSection(view->horizontalHeader(), 5);
    ASSERT_EQ(sorts.size(), 2);
    EXPECT_EQ(sorts.at(1).at(0).toInt(), 5);
    EXPECT_FALSE(view->frozenView()->horizontalHeader()->isSortIndicatorShown());
}

TEST_F(QuoteTableViewTest, LeftArrowBringsColumnOneOutFromUnderTheFrozenColumn)
{
    fill();
    // Narrow enough that the columns overflow and the horizontal bar has a range to scroll.
    view->resize(500, 300);
    QCoreApplication::processEvents();
    view->setCurrentIndex(view->quoteModel()->index(1, 3));
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    view->setFocus();
    // Two presses take the current cell from column 3 to column 1.
    QTest::keyClick(view.get(), Qt::Key_Left);
    QTest::keyClick(view.get(), Qt::Key_Left);
    ASSERT_EQ(view->currentIndex().column(), 1);
    // The frozen column covers the leftmost columnWidth(0) pixels, so a cell starting further left
    // would be partly hidden.
    EXPECT_GE(view->visualRect(view->currentIndex()).left(), view->frozenView()->columnWidth(0));
}

TEST_F(QuoteTableViewTest, ResizingReportsTheVisibleRowCount)
{
    QSignalSpy rows(view.get(), &QuoteTableView::rowchanged);
    view->resize(900, 420);
    QTest::qWait(3 * QuoteTableView::rowNoticeDelayMs);
    // No rows, no row height: nothing reported.
    EXPECT_TRUE(rows.isEmpty());

    fill();
    const int height = view->rowHeight(0);
    ASSERT_GT(height, 0);
    view->resize(900, 600);
    // The integer division counts whole rows: a row height of 28 would give 21.
    ASSERT_TRUE(waitFor([&] { return !rows.isEmpty() && rows.last().at(0).toInt() == 600 / height; }));
    ASSERT_TRUE(waitFor([&] { return view->quoteModel()->pageSize() == 600 / height; }));
}

TEST_F(QuoteTableViewTest, DestroyingTheViewDeregistersItsRows)
{
    fill();
    ASSERT_FALSE(registrar->watchedIds().isEmpty());
    // The fixture's own reference keeps the registrar readable after the view is gone.
    view.reset();
    ASSERT_TRUE(waitFor([&] { return registrar->watchedIds().isEmpty(); }));
}

} // namespace
