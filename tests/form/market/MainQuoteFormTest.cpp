/*
 * Drives a shown main quote list through its search field, buttons, header and table, and checks
 * that the instrument list, the table cells and the ids registered for quotes agree. A change of
 * list works in two steps: category and instrumentList change at once, while registration and
 * cells wait for a pending update, so the tests call settle() before they look at those. The
 * reference tables and the data directory are process-wide; the two database tests point the
 * directory at a temporary one and put it back.
 */
#include "form/market/MainQuoteForm.h"

#include "db/CustomInstrument.h"
#include "db/LocalDBManager.h"
#include "db/UnreadableTable.h"
#include "MarketReferenceData.h"
#include "QuoteTestData.h"
#include "RecordingRegistrar.h"
#include "form/market/QuoteCellFormat.h"
#include "support/Contrast.h"
#include "support/WaitFor.h"
#include "support/StoreSettle.h"
#include "util/DataDirectory.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A shown main quote list over a recording registrar and a snapshot source
// that answers with `snapshots`.
class MainQuoteFormTest : public ::testing::Test
{
protected:
    // The form takes its first list from the process-wide tables, so they are filled before SetUp
    // makes a form.
    static void SetUpTestSuite() { installMarketTestData(); }

    // The lambda reads the snapshots member when it is called, so a test can assign it after the
    // form is up, as SortPositions does; until then the answer is empty.
    void SetUp() override
    {
        registrar = std::make_shared<RecordingRegistrar>();
        form = std::make_unique<MainQuoteForm>(nullptr, registrar,
                                               [this](const QStringList &, const QStringList &) { return snapshots; });
        form->resize(265, 680);
        form->show();
    }

    // The ASSERT leaves this helper and not the test: after a timeout the failure is recorded and
    // the caller runs on.
    void settle()
    {
        ASSERT_TRUE(waitFor([&] { return !form->updatePending; }));
    }

    // A missing item reads as empty text, so a comparison fails with a message instead of
    // dereferencing null.
    QString cell(int row, int column) const
    {
        QTableWidgetItem *item = form->dataTable->item(row, column);
        return item ? item->text() : QString();
    }

    // The registrar and the snapshots stand before the form because members are destroyed in
    // reverse order, and the form's lambda still refers to snapshots.
    std::shared_ptr<RecordingRegistrar> registrar;
    QuoteSnapshotFetcher::Pairs snapshots;
    std::unique_ptr<MainQuoteForm> form;
};

TEST_F(MainQuoteFormTest, StartsOnTheMarketMainContracts)
{
    EXPECT_EQ(form->category, 1);
    EXPECT_FALSE(form->btnMarketMain->isHidden());
    EXPECT_FALSE(form->btnNightMain->isHidden());
    EXPECT_TRUE(form->btnCustomList->isHidden());
    EXPECT_TRUE(form->btnTradingList->isHidden());
    EXPECT_EQ(instrumentIds(form->instrumentList),
              instrumentIds(MarketInstrumentManager::instance()->mainInstruments().values()));
    // The outer contract is handed over in a separate setMainInstruments call, yet it belongs to
    // the same main list as the inner ones.
    EXPECT_TRUE(instrumentIds(form->instrumentList).contains("qfCL2601.NYMEX"));
    settle();
    // Registration covers one page from the top; mid() gives the whole list when it is shorter
    // than pageSize.
    EXPECT_EQ(form->registeredIds(), instrumentIds(form->instrumentList).mid(0, form->pageSize));
    EXPECT_TRUE(registrar->watchedIds().contains("qf2601"));
}

// The category numbers seen here are 1 for the market main list, 2 for night, 3 for custom, 4 for
// trading and 0 for a search. btnMain and btnCutom choose a group, and the other buttons choose a
// list inside it.
TEST_F(MainQuoteFormTest, GroupButtonsAndCategories)
{
    form->btnNightMain->click();
    EXPECT_EQ(form->category, 2);
    EXPECT_EQ(instrumentIds(form->instrumentList), QStringList{"qf2601"});
    // The group is already showing, so its button must not throw the user back from list 2 to list
    // 1. The same holds for btnCutom and list 4 below.
    form->btnMain->click();
    EXPECT_EQ(form->category, 2);
    form->btnCutom->click();
    EXPECT_EQ(form->category, 3);
    EXPECT_TRUE(form->btnMarketMain->isHidden());
    EXPECT_FALSE(form->btnTradingList->isHidden());
    form->btnTradingList->click();
    EXPECT_EQ(form->category, 4);
    form->btnCutom->click();
    EXPECT_EQ(form->category, 4);

    // From a search result both group buttons switch.
    form->editSerch->setText("qf26");
    EXPECT_EQ(form->category, 0);
    form->btnCutom->click();
    EXPECT_EQ(form->category, 3);
    // Another text than "qf26" is needed, because QLineEdit reports no change when the text stays
    // the same.
    form->editSerch->setText("x");
    form->btnMain->click();
    EXPECT_EQ(form->category, 1);
}

TEST_F(MainQuoteFormTest, SearchLowerCasesAndRegistersTheRows)
{
    form->editSerch->setText("QF26");
    EXPECT_EQ(form->category, 0);
    // "qf26" leaves out qfo2601C100 and qfCL2601.NYMEX, which have letters between "qf" and "26".
    EXPECT_EQ(instrumentIds(form->instrumentList), (QStringList{"qf2601", "qf2605"}));
    settle();
    EXPECT_EQ(form->registeredIds(), (QStringList{"qf2601", "qf2605"}));
    EXPECT_EQ(cell(1, 0), "名qf2605");
    // The name colour tells contracts apart: qf2601 is in the main and night lists and comes out
    // red, qf2605 is in neither and comes out yellow.
    EXPECT_EQ(form->dataTable->item(0, 0)->foreground().color(), QColor(255, 60, 60));
    EXPECT_EQ(form->dataTable->item(1, 0)->foreground().color(), QColor(220, 220, 10));

    form->editSerch->setText("zz");
    EXPECT_TRUE(form->instrumentList.isEmpty());
    settle();
    // A search without a match must also give up the rows registered before it, or quotes would
    // keep coming for instruments no longer listed.
    EXPECT_TRUE(form->registeredIds().isEmpty());
    EXPECT_FALSE(registrar->watchedIds().contains("qf2605"));

    form->editSerch->setText("qf26");
    settle();
    form->hide();
    // Hiding empties the form's own ids at once, while the registrar hears of it later, hence the
    // wait on the next line.
    EXPECT_TRUE(form->registeredIds().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !registrar->watchedIds().contains("qf2601"); }));
    form->show();
    settle();
    // Showing the form again registers the same two rows without a new search, so the list itself
    // has to survive hide().
    EXPECT_EQ(form->registeredIds(), (QStringList{"qf2601", "qf2605"}));
}

// Typed and then deleted key by key, a search gives back the list it stood
// in for; a category chosen during the search stays when the field is
// emptied afterwards.
TEST_F(MainQuoteFormTest, EmptiedSearchBringsBackTheList)
{
    const QStringList mainList = instrumentIds(form->instrumentList);
    ASSERT_FALSE(mainList.isEmpty());
    // Typing key by key runs a search for "q", "qf", "qf2" and "qf26". The list to return to must
    // be kept at the first key and not replaced by category 0 at the following ones.
    QTest::keyClicks(form->editSerch, "qf26");
    EXPECT_EQ(form->category, 0);
    EXPECT_EQ(instrumentIds(form->instrumentList), (QStringList{"qf2601", "qf2605"}));
    // One Backspace for each typed character, so the field becomes empty at the fourth.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(form->editSerch, Qt::Key_Backspace);
    EXPECT_EQ(form->category, 1);
    EXPECT_EQ(instrumentIds(form->instrumentList), mainList);
    settle();
    EXPECT_EQ(form->registeredIds(), mainList.mid(0, form->pageSize));

    QTest::mouseClick(form->btnNightMain, Qt::LeftButton);
    QTest::keyClicks(form->editSerch, "qf2605");
    EXPECT_EQ(instrumentIds(form->instrumentList), QStringList{"qf2605"});
    // Select all and Delete empties the field in one step, which must bring back the list just as
    // the single keys did, here the night list.
    QTest::keyClick(form->editSerch, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->editSerch, Qt::Key_Delete);
    EXPECT_EQ(form->category, 2);
    EXPECT_EQ(instrumentIds(form->instrumentList), QStringList{"qf2601"});

    QTest::keyClicks(form->editSerch, "qf");
    // Choosing a list ends the search although its text stays in the field. Deleting that text
    // afterwards must not return to category 2, where the search began.
    QTest::mouseClick(form->btnCutom, Qt::LeftButton);
    ASSERT_EQ(form->category, 3);
    const QStringList custom = instrumentIds(form->instrumentList);
    QTest::keyClick(form->editSerch, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form->editSerch, Qt::Key_Delete);
    EXPECT_EQ(form->category, 3);
    EXPECT_EQ(instrumentIds(form->instrumentList), custom);
}

TEST_F(MainQuoteFormTest, CellColoursReadOnTheListAndOnTheSelection)
{
    // Red, green, yellow and grey cells on the list and on a selected row;
    // a long name is shown whole at the list's usual width.
    form->editSerch->setText("qf26");
    settle();
    form->dataTable->selectRow(0);
    QApplication::processEvents();
    // Row 0 is selected and row 1 is not, so a single picture holds both backgrounds.
    const QImage image = form->dataTable->viewport()->grab().toImage();
    const QRect selected = form->dataTable->visualItemRect(form->dataTable->item(0, 1));
    const QRect plain = form->dataTable->visualItemRect(form->dataTable->item(1, 1));
    // Three pixels in from the cell's corner lies background, clear of the cell's edge and its
    // text.
    const QColor selection = image.pixelColor(selected.topLeft() + QPoint(3, 3));
    const QColor base = image.pixelColor(plain.topLeft() + QPoint(3, 3));
    // The colour constants are compared with the two sampled backgrounds, so no cell has to show
    // each colour. Four colours on two backgrounds make eight checks with a lower limit of 3.0.
    for (const QColor &text : {QuoteCellFormat::red, QuoteCellFormat::green, QuoteCellFormat::yellow,
                               QuoteCellFormat::grey}) {
        EXPECT_GE(contrastRatio(text, base), 3.0) << text.name().toStdString() << " on " << base.name().toStdString();
        EXPECT_GE(contrastRatio(text, selection), 3.0)
            << text.name().toStdString() << " on " << selection.name().toStdString();
    }
    const QString longest = QStringLiteral("富时中国A502402");
    // The delegate keeps a margin on each side of a cell's text.
    const int margin = form->dataTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, form->dataTable) + 1;
    EXPECT_GE(form->dataTable->columnWidth(0), form->dataTable->fontMetrics().horizontalAdvance(longest) + 2 * margin);
}

TEST_F(MainQuoteFormTest, PriceAndChangeCells)
{
    struct Case
    {
        QString id;
        float last;
        float preSettlement;
        QString price;
        QString change;
    };
    // Change is (last - preSettlement) / preSettlement: (3600 - 3500) / 3500 = 2.86%. A last price
    // of 0 or 1e8 counts as no price and blanks both cells; a previous settlement of 0 blanks just
    // the change, which would divide by it. The single decimal matches the tickDecimals of 1 given
    // to product qf.
    const Case cases[] = {
        {"qf2601", 3600.0f, 3500.0f, "3600.0", "2.86%"},
        {"qf2601", 3400.0f, 3500.0f, "3400.0", "-2.86%"},
        {"qf2601", 0.0f, 3500.0f, "-", "-"},
        {"qf2601", 1e8f, 3500.0f, "-", "-"},
        {"qf2601", 3600.0f, 0.0f, "3600.0", "-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.id + QString::number(c.last)).toStdString());
        form->editSerch->setText(c.id.left(8).toLower());
        settle();
        ASSERT_EQ(form->instrumentList.first().instrumentID, c.id);
        // Emitting the form's own signal stands in for an arriving quote, and the cells are read
        // straight after it. The cases share one row, so a "-" must overwrite the price left there
        // by the case before.
        emit form->singnalSimpleQuoteChanged(quoteTestQuote(c.id, c.last, c.preSettlement));
        EXPECT_EQ(cell(0, 1), c.price);
        EXPECT_EQ(cell(0, 2), c.change);
    }
}

// A quote's price and change are shown whole: their columns widen for a
// wider text, and fit the rows again when the list changes.
TEST_F(MainQuoteFormTest, PriceColumnsFitTheirTexts)
{
    // Uses the same measure as the name column test: text width plus the delegate's margin on both
    // sides.
    const auto fits = [&](int column) {
        const QString text = cell(0, column);
        const int margin =
            form->dataTable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, form->dataTable) + 1;
        return form->dataTable->columnWidth(column)
               >= form->dataTable->fontMetrics().horizontalAdvance(text) + 2 * margin;
    };
    form->editSerch->setText("qf2601");
    settle();
    // The width before any quote has arrived, kept as the measure for both growing and shrinking
    // back.
    const int narrow = form->dataTable->columnWidth(1);
    // The change is (123456 - 3500) / 3500, roughly 3427%, so this quote stretches column 2 as
    // well as column 1.
    emit form->singnalSimpleQuoteChanged(quoteTestQuote("qf2601", 123456.0f, 3500.0f));
    ASSERT_EQ(cell(0, 1), "123456.0");
    EXPECT_GT(form->dataTable->columnWidth(1), narrow);
    EXPECT_TRUE(fits(1));
    EXPECT_TRUE(fits(2)) << cell(0, 2).toStdString();
    form->editSerch->setText("qf2605");
    settle();
    // The column must shrink back exactly; widths that could just grow would keep the room of a
    // row that has left the list.
    EXPECT_EQ(form->dataTable->columnWidth(1), narrow);
}

TEST_F(MainQuoteFormTest, SortPositions)
{
    form->editSerch->setText("q");
    settle();
    // The option and the spread have a "q" in their ids too but are not in the result; the four
    // futures come in id order.
    ASSERT_EQ(instrumentIds(form->instrumentList), (QStringList{"qd2601", "qf2601", "qf2605", "qfCL2601.NYMEX"}));
    // No snapshot of qf2601; qf2605 has no change (no previous settlement).
    snapshots = {{"qd2601", quoteTestQuote("qd2601", 3000, 3100)},
                 {"qf2605", quoteTestQuote("qf2605", 3700, 0)},
                 {"qfCL2601.NYMEX", quoteTestQuote("qfCL2601.NYMEX", 70, 69)}};
    struct Case
    {
        int column;
        Qt::SortOrder order;
        QStringList expected;
    };
    // The changes are about -3.23% for qd2601 (3000 against 3100) and +1.45% for qfCL2601.NYMEX
    // (70 against 69). Rows without a value go last in both directions, so turning the order round
    // swaps the first two and leaves qf2605 and qf2601 where they are. By price, 70 < 3000 < 3700,
    // and qf2601 without a snapshot is last again.
    const Case cases[] = {
        {2, Qt::AscendingOrder, {"qd2601", "qfCL2601.NYMEX", "qf2605", "qf2601"}},
        {2, Qt::DescendingOrder, {"qfCL2601.NYMEX", "qd2601", "qf2605", "qf2601"}},
        {1, Qt::AscendingOrder, {"qfCL2601.NYMEX", "qd2601", "qf2605", "qf2601"}},
        {0, Qt::DescendingOrder, {"qfCL2601.NYMEX", "qf2605", "qf2601", "qd2601"}},
    };
    for (const Case &c : cases) {
        // The trace packs both values into one number: 21 is column 2 in descending order.
        SCOPED_TRACE(c.column * 10 + int(c.order));
        form->dataTable->horizontalHeader()->setSortIndicator(c.column, c.order);
        ASSERT_TRUE(waitFor([&] { return instrumentIds(form->instrumentList) == c.expected; }));
        EXPECT_EQ(form->dataTable->rowCount(), 4);
        EXPECT_TRUE(form->dataTable->horizontalHeader()->isSortIndicatorShown());
        settle();
        // The last row's name is read from the table, to show that the rows were redrawn in the
        // new order and not just the list sorted.
        EXPECT_EQ(cell(3, 0), "名" + c.expected.last());
    }
}

TEST_F(MainQuoteFormTest, SelectionNoticeOncePerBurst)
{
    form->editSerch->setText("qf26");
    settle();
    QSignalSpy chosen(form.get(), &MainQuoteForm::instrumentChaneged);
    // Both moves happen before events are processed again, so they form one burst and only the row
    // it ends on is announced.
    form->dataTable->setCurrentCell(0, 0);
    form->dataTable->setCurrentCell(1, 0);
    ASSERT_TRUE(waitFor([&] { return chosen.size() == 1; }));
    EXPECT_EQ(chosen.at(0).at(0).toString(), "qf2605");
    // The choice also publishes the whole displayed list, in row order, to the instrument manager.
    EXPECT_EQ(instrumentIds(MarketInstrumentManager::instance()->currentInstrumentList()), (QStringList{"qf2601", "qf2605"}));
}

TEST_F(MainQuoteFormTest, FavouritesMenuWritesTheDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DataDirectory::setPath(dir.path());
    LocalDBManager::instance()->init();
    // Reads the database itself and not the form, so the test tells a stored favourite from one
    // that is merely displayed.
    const auto stored = [] {
        QStringList result;
        for (const CustomInstrument &row : LocalDBManager::instance()->getCustomInstrument())
            result << row.instrumentid;
        return result;
    };

    form->editSerch->setText("qf2605");
    settle();
    // Without a current row there is nothing to add or remove, and the function returns false.
    EXPECT_FALSE(form->updateCustomActions());
    form->dataTable->setCurrentCell(0, 0);
    ASSERT_TRUE(form->updateCustomActions());
    // Exactly one of the two actions is visible, depending on whether the chosen instrument is
    // already a favourite.
    EXPECT_TRUE(form->actAddCustom->isVisible());
    EXPECT_FALSE(form->actRemoveCustom->isVisible());
    form->actAddCustom->trigger();
    // Stored on the store thread; the list follows the store's word.
    settleStore();
    EXPECT_TRUE(stored().contains("qf2605"));
    settle();

    form->btnCutom->click();
    EXPECT_TRUE(instrumentIds(form->instrumentList).contains("qf2605"));
    const int row = instrumentIds(form->instrumentList).indexOf("qf2605");
    form->dataTable->setCurrentCell(row, 0);
    ASSERT_TRUE(form->updateCustomActions());
    EXPECT_TRUE(form->actRemoveCustom->isVisible());
    EXPECT_FALSE(form->actAddCustom->isVisible());
    form->actRemoveCustom->trigger();
    settleStore();
    settle();
    EXPECT_FALSE(stored().contains("qf2605"));
    EXPECT_FALSE(instrumentIds(form->instrumentList).contains("qf2605"));
    DataDirectory::setPath(QString());
}

} // namespace

// A watch list the database has not given yet: "自选" says so over its rows
// ("未加载" and why), no other list does, and once the list is read the
// words go.
TEST_F(MainQuoteFormTest, AWatchListNotReadIsShownAsNotLoaded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DataDirectory::setPath(dir.path());
    LocalDBManager::instance()->init();
    MarketInstrumentManager *instruments = MarketInstrumentManager::instance();
    // The table stays unreadable for as long as this object lives; missing.reset() below ends
    // that.
    auto missing = std::make_unique<UnreadableTable>(dir.filePath(QStringLiteral("client.sqlite")),
                                                     QStringLiteral("CustomInstrument"), UnreadableTable::Renamed);
    instruments->loadCustomInstruments();
    settleStore();
    ASSERT_TRUE(instruments->customInstrumentsUnread());
    // Looked up anew at each call, since the label may not exist until the notice is first needed;
    // shown() checks for null before asking for visibility.
    const auto notice = [this] {
        return form->dataTable->viewport()->findChild<QLabel *>(QStringLiteral("notLoadedNotice"));
    };
    const auto shown = [&] { return notice() && notice()->isVisible(); };
    form->btnCutom->click();
    ASSERT_TRUE(waitFor(shown));
    EXPECT_EQ(notice()->text(), QStringLiteral("未加载：已保存的自选合约未能从本地数据库读出，暂未加载"));
    form->btnMain->click();
    EXPECT_FALSE(shown());
    form->btnCutom->click();
    EXPECT_TRUE(shown());
    // The test asks for no second load here: the unread flag and the notice have to clear by
    // themselves once the table can be read.
    missing.reset();
    EXPECT_TRUE(waitFor([&] { return !instruments->customInstrumentsUnread() && !shown(); }));
    DataDirectory::setPath(QString());
}
