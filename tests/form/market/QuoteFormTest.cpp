/*
 * Exercises the quote form as a whole: the category and product bars, the quote table, and the
 * switch between the table page and the chart page. Selecting a category fills shownInstruments
 * and the product bar, showInstrument turns to the chart, and backQuote returns to the list and
 * reports the market it belongs to. The tests read the form's members directly and use signal
 * spies for requests that leave the form. They share one instrument table, installed once for the
 * suite.
 */
#include "form/market/QuoteForm.h"

#include "form/market/QuoteButtonListWidget.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "form/market/QuoteTableModel.h"
#include "form/market/QuoteTableView.h"
#include "MarketReferenceData.h"
#include "support/WaitFor.h"
#include "util/PooledTask.h"
#include "util/StringUtil.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

// Keeps the bar's own order, so comparisons check the sequence of buttons as well as their
// presence.
QStringList values(const QuoteButtonListWidget *bar)
{
    QStringList result;
    for (const QuoteButtonItem &item : bar->entries())
        result << item.value;
    return result;
}

// Gives the first checked entry, or an empty string when none is checked. Entries may have no
// button, hence the null test.
QString checkedValue(const QuoteButtonListWidget *bar)
{
    for (const QuoteButtonItem &item : bar->entries())
        if (item.button && item.button->isChecked())
            return item.value;
    return QString();
}

class QuoteFormTest : public ::testing::Test
{
protected:
    // Runs once before the first test and not before each one, so a test that changes the shared
    // instrument table leaves it changed for the tests after it.
    static void SetUpTestSuite() { installMarketTestData(); }
    // The chart windows' loads fail at once without a market server; they
    // end while the application object still exists.
    void TearDown() override { PooledTask::waitForDone(); }
};

TEST_F(QuoteFormTest, OpeningPagePerMarket)
{
    struct Case
    {
        int market;
        int showType;
        QStringList categories;
        QString category;
        QStringList shown;
        int page;
        QStringList products;
    };
    // Each row gives the market and show type to open with, then the expected categories, chosen
    // category, instruments, page and products. Page 0 is the table and page 1 the chart.
    const Case cases[] = {
        {0, 0,
         {"selectFutures", "custom", "main", "night", "CFFEX", "DCE", "SHFE", "tlDCE", "tlCZCE", "tlGFEX"},
         "main", {"qd2601", "qf2601"}, 0, {}},
        {1, 1, {"selectOption", "custom", "CFFEX", "DCE", "SHFE"}, "CFFEX", {"qfo2601C100"}, 0, {"qfo"}},
        {6, 6, {"selectOuter", "custom", "mainOuter", "NYMEX"}, "mainOuter", {"qfCL2601.NYMEX"}, 0, {}},
        // Opened on a chart: nothing is loaded until the first backQuote.
        {0, 2, {"selectFutures", "custom", "main", "night", "CFFEX", "DCE", "SHFE", "tlDCE", "tlCZCE", "tlGFEX"},
         QString(), {}, 1, {}},
    };
    for (const Case &c : cases) {
        // Labels a failure with both inputs in one number: market 6 with show type 6 reads 66,
        // market 0 with show type 2 reads 2.
        SCOPED_TRACE(c.market * 10 + c.showType);
        QuoteForm form(c.market, c.showType);
        EXPECT_EQ(values(form.categoryBar), c.categories);
        EXPECT_EQ(form.currentCategory, c.category);
        EXPECT_EQ(instrumentIds(form.shownInstruments), c.shown);
        EXPECT_EQ(form.stackedWidget->currentIndex(), c.page);
        EXPECT_EQ(values(form.productBar), c.products);
    }
}

TEST_F(QuoteFormTest, CategoryCaptionsAndProductBars)
{
    QuoteForm form(0, 0);
    // Positions count from zero across the whole bar, selector and custom entries included, so 5
    // is DCE and 6 is SHFE.
    EXPECT_EQ(form.categoryBar->entries().at(6).text, "上期");
    EXPECT_EQ(form.categoryBar->entries().at(5).text, StringUtil::getExchangeName("DCE"));

    // A tl category lists combinations: only the SP row is shown, and sorting by header is
    // switched off.
    form.categoryBar->selectValue("tlDCE", false);
    EXPECT_FALSE(form.tableView->headerSortEnabled);
    EXPECT_EQ(values(form.productBar), QStringList{"qd"});
    EXPECT_EQ(instrumentIds(form.shownInstruments), QStringList{"SP qd2601&qd2605"});

    form.categoryBar->selectValue("SHFE", false);
    // Sorting has to come back on leaving the combination list, or the ordinary table would stay
    // unsortable.
    EXPECT_TRUE(form.tableView->headerSortEnabled);
    EXPECT_EQ(values(form.productBar), (QStringList{"main", "qf"}));
    EXPECT_TRUE(instrumentIds(form.shownInstruments).contains("qf2601"));
    EXPECT_TRUE(instrumentIds(form.shownInstruments).contains("qf2605"));
    EXPECT_FALSE(instrumentIds(form.shownInstruments).contains("qd2601"));

    QuoteForm options(1, 1);
    options.categoryBar->selectValue("CFFEX", false);
    EXPECT_EQ(values(options.productBar), QStringList{"qfo"});
}

TEST_F(QuoteFormTest, SameCategoryTwiceDoesNotReload)
{
    QuoteForm form(0, 0);
    form.categoryBar->selectValue("SHFE", false);
    const QList<InstrumentModel> before = form.tableView->quoteModel()->instrumentList;
    // Changes the instrument table behind the form's back. A reload would bring xqf2609 into the
    // list, so an unchanged list proves that none took place.
    MarketInstrumentManager::instance()->setInstruments(
        {marketTestInstrument("xqf2609", "SHFE", "1")});
    form.categoryBar->selectValue("SHFE", true);
    EXPECT_EQ(instrumentIds(form.tableView->quoteModel()->instrumentList), instrumentIds(before));
    // Passing through DCE makes SHFE a new choice again, which forces the load that picks up
    // xqf2609.
    form.categoryBar->selectValue("DCE", false);
    form.categoryBar->selectValue("SHFE", false);
    EXPECT_TRUE(instrumentIds(form.shownInstruments).contains("xqf2609"));
}

TEST_F(QuoteFormTest, SelectorPickChecksTheExchangeAndSelectsTheRow)
{
    QuoteForm form(0, 0);
    form.resize(900, 500);
    form.show();
    // The value is the word select followed by an instrument ID. The form has to strip the prefix,
    // find the exchange of qf2605 and move from the main category to SHFE.
    emit form.categoryBar->SelectChanged("selectqf2605", false);
    EXPECT_EQ(form.currentCategory, "SHFE");
    EXPECT_EQ(checkedValue(form.categoryBar), "SHFE");
    // The row may become current only after the signal returns, so it is polled. Column 1 of the
    // table holds the instrument ID.
    ASSERT_TRUE(waitFor([&] {
        const QModelIndex current = form.tableView->currentIndex();
        return current.isValid() && current.sibling(current.row(), 1).data().toString() == "qf2605";
    }));
    // An id the instrument table does not know changes nothing.
    emit form.categoryBar->SelectChanged("selectnope", false);
    EXPECT_EQ(form.currentCategory, "SHFE");
}

TEST_F(QuoteFormTest, DoubleClickAsksForTheLastChartKind)
{
    QuoteForm form(0, 0);
    QSignalSpy kinds(&form, &BaseForm::formTypeChange);
    // An invalid index is enough, as the request names a chart kind and not a row. With no chart
    // shown yet, the K-line is asked for.
    emit form.tableView->doubleClicked(QModelIndex());
    // Makes time share the last chart kind; going back to the table must not forget it, as the
    // second double click shows.
    form.showInstrument("qf2601", 15, StackedWidgetShowType_TimeShare);
    EXPECT_EQ(form.stackedWidget->currentIndex(), 1);
    EXPECT_EQ(form.backQuote("qf2601"), 0);
    EXPECT_EQ(form.stackedWidget->currentIndex(), 0);
    emit form.tableView->doubleClicked(QModelIndex());
    // Both signals must have arrived before their arguments are indexed.
    ASSERT_EQ(kinds.size(), 2);
    EXPECT_EQ(kinds.at(0).at(0).value<StackedWidgetShowType>(), StackedWidgetShowType_KLine);
    EXPECT_EQ(kinds.at(0).at(2).toBool(), true);
    EXPECT_EQ(kinds.at(1).at(0).value<StackedWidgetShowType>(), StackedWidgetShowType_TimeShare);
    EXPECT_EQ(kinds.at(1).at(1).toInt(), form.chartWindow->currentKLineType());
}

TEST_F(QuoteFormTest, BackQuoteFromAChartLoadsTheExchangeCategoryOnce)
{
    QuoteForm form(0, StackedWidgetShowType_KLine);
    // None as the show type still opens the given instrument and period on the chart.
    form.showInstrument("qf2605", 30, StackedWidgetShowType_None);
    EXPECT_EQ(form.chartWindow->currentInstrument().instrumentID, "qf2605");
    EXPECT_EQ(form.chartWindow->currentKLineType(), 30);
    EXPECT_EQ(form.backQuote("qf2605"), 0);
    // The form was opened on a chart, so no category was loaded yet; the first return picks the
    // exchange of qf2605.
    EXPECT_EQ(form.currentCategory, "SHFE");
    EXPECT_EQ(form.showType, 0);
    EXPECT_EQ(form.previousShowType, 2);
    // Once a category is loaded, a return keeps the user's choice: DCE stays although qf2605
    // belongs to SHFE.
    form.categoryBar->selectValue("DCE", false);
    form.backQuote("qf2605");
    EXPECT_EQ(form.currentCategory, "DCE");
}

TEST_F(QuoteFormTest, MarketChangeRebuildsTheBarsAndTheTable)
{
    QuoteForm form(0, 0);
    form.categoryBar->selectValue("SHFE", false);
    // The argument is a show type, from which the form derives market 1. The SHFE choice is
    // dropped in favour of CFFEX, the opening category for options.
    form.changeMarket(StackedWidgetShowType_OptionQuote);
    EXPECT_EQ(form.market, 1);
    EXPECT_EQ(values(form.categoryBar), (QStringList{"selectOption", "custom", "CFFEX", "DCE", "SHFE"}));
    EXPECT_EQ(form.currentCategory, "CFFEX");
    EXPECT_EQ(values(form.productBar), QStringList{"qfo"});
    EXPECT_EQ(instrumentIds(form.tableView->quoteModel()->instrumentList), QStringList{"qfo2601C100"});

    // A chart of another market's instrument: back goes to that market's
    // list, bars and table included.
    QuoteForm chart(0, StackedWidgetShowType_KLine);
    chart.showInstrument("qfCL2601.NYMEX", -1, StackedWidgetShowType_None);
    // The return value is the instrument's market, 6, and not the 0 the form was built with. The
    // category becomes its exchange, NYMEX, instead of the market's opening mainOuter.
    EXPECT_EQ(chart.backQuote("qfCL2601.NYMEX"), 6);
    EXPECT_EQ(values(chart.categoryBar), (QStringList{"selectOuter", "custom", "mainOuter", "NYMEX"}));
    EXPECT_EQ(chart.currentCategory, "NYMEX");
    EXPECT_EQ(instrumentIds(chart.shownInstruments), QStringList{"qfCL2601.NYMEX"});
}

TEST_F(QuoteFormTest, LinkStateSetSilently)
{
    QuoteForm form(0, 0);
    // Set up before the first setConnect, so that a signal from either call would be counted at
    // the end.
    QSignalSpy links(&form, &BaseForm::isConnectChange);
    form.setConnect(true);
    auto *button = form.chartWindow->findChild<QPushButton *>("btnConnect");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(button->text(), "Φ");
    EXPECT_EQ(button->toolTip(), "联动");
    // Strike-out marks the unlinked state, so it must be absent here and return with
    // setConnect(false).
    EXPECT_FALSE(button->font().strikeOut());
    form.setConnect(false);
    EXPECT_TRUE(button->font().strikeOut());
    EXPECT_EQ(button->toolTip(), "未联动");
    EXPECT_EQ(links.size(), 0);
}

} // namespace

namespace {

TEST_F(QuoteFormTest, ChartContextMenuSkippedOnceAfterACancelledDrawing)
{
    QuoteForm form(0, StackedWidgetShowType_KLine);
    form.show();
    // The property works as a one-time flag: the first context-menu event uses it up without
    // opening the menu, and the second opens it as usual.
    form.chartWindow->setProperty("suppressContextMenuOnce", true);
    QContextMenuEvent first(QContextMenuEvent::Mouse, QPoint(5, 5));
    // sendEvent delivers the event before it returns, so the menu and the property can be checked
    // straight away.
    QCoreApplication::sendEvent(form.chartWindow, &first);
    EXPECT_FALSE(form.contextMenu->isVisible());
    EXPECT_FALSE(form.chartWindow->property("suppressContextMenuOnce").toBool());
    QContextMenuEvent second(QContextMenuEvent::Mouse, QPoint(5, 5));
    QCoreApplication::sendEvent(form.chartWindow, &second);
    EXPECT_TRUE(form.contextMenu->isVisible());
    form.contextMenu->hide();
}

} // namespace
