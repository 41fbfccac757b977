#include "form/market/QuoteTableModel.h"

#include "RecordingRegistrar.h"
#include "QuoteTestData.h"
#include "support/WaitFor.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Stops at the end of the list, so asking for 30 ids from row 95 of 100 gives 5.
QStringList idsOf(const QList<InstrumentModel> &list, int from, int count)
{
    QStringList ids;
    for (int i = from; i < from + count && i < list.size(); ++i)
        ids << list.at(i).instrumentID;
    return ids;
}

// A model of 100 rows with a 30-row window, its first registration done.
class QuoteTableModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registrar = std::make_shared<RecordingRegistrar>();
        list = quoteTestInstruments(100);
        for (const InstrumentModel &instrument : list)
            registrar->store(quoteTestQuote(instrument.instrumentID, 3600));
        // Stands in for the snapshot fetch and returns whatever the test has put into snapshots at
        // the time of the call.
        model = std::make_unique<QuoteTableModel>(nullptr, registrar, [this](const QStringList &, const QStringList &) {
            return snapshots;
        });
        // Sets the window to 30 rows before there is a list, so the first registration already
        // covers rows 0 to 29.
        model->ReceiverChange(30);
    }

    // Waits for exactly one call counted from the registrar's creation, so it can be used once
    // after each SetUp(). It returns with no update outstanding, which gives the tests a settled
    // state to scroll from.
    void showList()
    {
        model->setInstrumentList(list, true);
        ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 1 && !model->updatePending(); }));
    }

    QString cell(int row, int column) const { return model->index(row, column).data().toString(); }

    // Returns once every deferred update the model has armed so far would
    // have run: Qt fires timers of one thread in the order they fall due, so
    // a timer armed now with the longest delay the model uses falls due after
    // all of them. What the model did not do by then, it does not do.
    static bool modelTimersPassed()
    {
        bool passed = false;
        // The precise type matters: Qt's default coarse timers may fire some percent early, and
        // this one could then overtake a model timer it has to follow.
        QTimer::singleShot(std::max(QuoteTableModel::updateDelayMs, QuoteTableModel::initialPageSizeDelayMs),
                           Qt::PreciseTimer, [&passed] { passed = true; });
        return waitFor([&passed] { return passed; });
    }

    std::shared_ptr<RecordingRegistrar> registrar;
    QList<InstrumentModel> list;
    QuoteSnapshotFetcher::Pairs snapshots;
    // Declared last and so destroyed first, while the registrar and the snapshots that its fetcher
    // reads through this still exist.
    std::unique_ptr<QuoteTableModel> model;
};

TEST_F(QuoteTableModelTest, FirstWindowRegistersItsRowsAndWritesTheirStoredQuotes)
{
    showList();
    const RecordingRegistrar::Call call = registrar->recordedCalls().at(0);
    EXPECT_EQ(call.added, idsOf(list, 0, 30));
    EXPECT_TRUE(call.dropped.isEmpty());
    EXPECT_EQ(model->registeredIds(), idsOf(list, 0, 30));
    // The stored quotes pushed by the registration reach the rows (three
    // decimals: the list's instruments have no reference data).
    ASSERT_TRUE(waitFor([&] { return cell(29, 2) == "3600.000"; }));
    // Row 30 is the first one below the window. It has a stored quote too, but no item is made for
    // a row that is not registered.
    EXPECT_EQ(model->item(30, 2), nullptr);
}

TEST_F(QuoteTableModelTest, ScrollingByOneRowRegistersOneDropsOneAndRepushesTheRest)
{
    showList();
    // Forgets the pushes of the first registration, so that the ids checked below come from this
    // scroll alone.
    registrar->clearNotified();
    model->on_verscrollBar(1);
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 2 && !model->updatePending(); }));
    const RecordingRegistrar::Call call = registrar->recordedCalls().at(1);
    EXPECT_EQ(call.added, QStringList{list.at(30).instrumentID});
    EXPECT_EQ(call.dropped, QStringList{list.at(0).instrumentID});
    // The window moves from rows 0-29 to 1-30. The 29 rows in both are not registered again, but
    // their stored quotes are pushed once more.
    EXPECT_EQ(registrar->notifiedIds(), idsOf(list, 1, 29));
    EXPECT_EQ(registrar->watchedIds().size(), 30);
}

// The three scrolls fall within one delay, so only the last position counts: the window goes from
// 0-29 straight to 3-32, adding rows 30 to 32 and dropping 0 to 2.
TEST_F(QuoteTableModelTest, BurstOfScrollsGivesOneUpdate)
{
    showList();
    model->on_verscrollBar(1);
    model->on_verscrollBar(2);
    model->on_verscrollBar(3);
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 2 && !model->updatePending(); }));
    const RecordingRegistrar::Call call = registrar->recordedCalls().at(1);
    EXPECT_EQ(call.added, idsOf(list, 30, 3));
    EXPECT_EQ(call.dropped, idsOf(list, 0, 3));
}

TEST_F(QuoteTableModelTest, ScrollDuringRegistrationGivesExactlyOneFollowUp)
{
    showList();
    // Holds the next registrar call halfway, so the scrolls to 6 and 7 arrive while the one for 5
    // is still running.
    registrar->closeGate();
    model->on_verscrollBar(5);
    ASSERT_TRUE(waitFor([&] { return registrar->runningCount() == 1; }));
    model->on_verscrollBar(6);
    model->on_verscrollBar(7);
    // The timer of a second update must not start a second task meanwhile.
    ASSERT_TRUE(modelTimersPassed());
    // The second call is the one held at the gate; the later scrolls have only been noted.
    EXPECT_EQ(registrar->callCount(), 2);
    registrar->openGate();
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 3 && !model->updatePending(); }));
    ASSERT_TRUE(modelTimersPassed());
    EXPECT_EQ(registrar->callCount(), 3);
    // The follow-up takes the position at the time it runs, so 7 is registered and 6 is passed
    // over.
    EXPECT_EQ(model->registeredIds(), idsOf(list, 7, 30));
    EXPECT_EQ(registrar->mostAtOnce(), 1);
}

// A refused call must end the update like an accepted one. If the pending flag stayed set, the
// next scroll would wait for ever. After that scroll the window is 4-33, and row 33 is its last
// row.
TEST_F(QuoteTableModelTest, RefusedRegistrationReleasesThePendingFlag)
{
    registrar->setAccept(false);
    showList();
    // Stored quotes still render while the connection is down.
    model->on_verscrollBar(4);
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 2 && !model->updatePending(); }));
    EXPECT_EQ(cell(33, 1), list.at(33).instrumentID);
}

TEST_F(QuoteTableModelTest, HidingAndDestroyingDeregisterEverything)
{
    showList();
    model->NoRegistMarket();
    // The model's own list is empty as soon as the call returns, while the registrar hears of it
    // later and has to be waited for.
    EXPECT_TRUE(model->registeredIds().isEmpty());
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 2; }));
    EXPECT_EQ(registrar->recordedCalls().at(1).dropped, idsOf(list, 0, 30));
    EXPECT_TRUE(registrar->watchedIds().isEmpty());

    model->DoNeedupdateViewData();
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 3 && !model->updatePending(); }));
    EXPECT_EQ(registrar->watchedIds().size(), 30);
    // The destructor has to deregister the window that was registered again just before, which
    // makes the fourth call.
    model.reset();
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 4; }));
    EXPECT_TRUE(registrar->watchedIds().isEmpty());
}

TEST_F(QuoteTableModelTest, HiddenListRegistersNothingFromALateUpdateOrAnswer)
{
    // The form swaps the list for the chart right after a scroll: while the
    // scroll's update is still waiting, or while its registration is out.
    for (const bool answerOut : {false, true}) {
        SCOPED_TRACE(answerOut ? "registration out" : "update waiting");
        // Each round needs a new registrar as well as a new model, because the call counts below
        // start from zero.
        SetUp();
        showList();
        if (answerOut) {
            registrar->closeGate();
            model->on_verscrollBar(5);
            ASSERT_TRUE(waitFor([&] { return registrar->runningCount() == 1; }));
            model->on_verscrollBar(6);
        } else {
            model->on_verscrollBar(3);
        }
        model->NoRegistMarket();
        registrar->openGate();
        ASSERT_TRUE(waitFor([&] { return !model->updatePending() && registrar->runningCount() == 0; }));
        ASSERT_TRUE(modelTimersPassed());
        // With the update still waiting there are two calls, the first registration and the
        // deregistration. With the answer out, the held registration for row 5 comes between them,
        // making three. In neither case may the scroll that was still to be handled add another.
        EXPECT_EQ(registrar->callCount(), answerOut ? 3 : 2);
        EXPECT_TRUE(registrar->watchedIds().isEmpty());
        EXPECT_TRUE(model->registeredIds().isEmpty());

        // Shown again, the list registers its window.
        model->DoNeedupdateViewData();
        ASSERT_TRUE(waitFor([&] { return !model->updatePending() && registrar->watchedIds().size() == 30; }));
        // Hiding does not reset the scroll position, so the window comes back at the last row
        // asked for, 6 or 3.
        EXPECT_EQ(model->registeredIds(), idsOf(list, answerOut ? 6 : 3, 30));
    }
}

TEST_F(QuoteTableModelTest, DestroyingTheModelWhileARegistrationIsBlockedIsClean)
{
    registrar->closeGate();
    model->setInstrumentList(list, false);
    ASSERT_TRUE(waitFor([&] { return registrar->runningCount() == 1; }));
    // The destructor must not wait for the running registration: the gate is opened only on the
    // next line by this same thread, so waiting here would hang the test.
    model.reset();
    registrar->openGate();
    // The deregistration follows the registration, never alongside it.
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 2 && registrar->runningCount() == 0; }));
    EXPECT_TRUE(registrar->watchedIds().isEmpty());
    EXPECT_EQ(registrar->mostAtOnce(), 1);
    // A late push to the dead model's listener is dropped.
    registrar->push(quoteTestQuote(list.at(0).instrumentID, 3700));
    // Runs whatever the push has queued for this thread, so that a delivery to the destroyed model
    // would show up inside this test.
    QCoreApplication::processEvents();
}

TEST_F(QuoteTableModelTest, PushesReachOnlyRowsInTheWindow)
{
    showList();
    // Pushes come from another thread, as they may in the program, so the model has to bring them
    // over to its own thread before it touches cells. Row 3 lies in the window and row 50 does
    // not.
    std::thread market([&] {
        registrar->push(quoteTestQuote(list.at(3).instrumentID, 3400));
        registrar->push(quoteTestQuote(list.at(50).instrumentID, 3400));
    });
    market.join();
    ASSERT_TRUE(waitFor([&] { return cell(3, 2) == "3400.000"; }));
    EXPECT_EQ(model->item(50, 2), nullptr);
    EXPECT_EQ(model->index(3, 2).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 220, 0));
}

TEST_F(QuoteTableModelTest, FreshRowShowsDashesEverywhereButItsNames)
{
    registrar->setAccept(false);
    list = quoteTestInstruments(3);
    model->setInstrumentList(list, false);
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 1 && !model->updatePending(); }));
    // The stored quotes came with the registration; this row has none.
    model->setInstrumentList({quoteTestInstrument("x9999")}, false);
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 2 && !model->updatePending(); }));
    EXPECT_EQ(cell(0, 0), QStringLiteral("螺纹x9999"));
    EXPECT_EQ(cell(0, 1), "x9999");
    for (int column = 2; column <= 16; ++column)
        EXPECT_EQ(cell(0, column), "-") << column;
    EXPECT_EQ(cell(0, 17), "20270115");
}

// With 100 rows and a window of 30 the last possible first row is 70, so a scroll to 95 ends there
// and the window stays full.
TEST_F(QuoteTableModelTest, WindowIsClampedToTheEndOfTheList)
{
    showList();
    model->on_verscrollBar(95);
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 2 && !model->updatePending(); }));
    EXPECT_EQ(model->firstRow(), 70);
    EXPECT_EQ(model->registeredIds(), idsOf(list, 70, 30));
}

// The fetcher blocks until the test releases it. If the model called it on the GUI thread, the
// test would hang, because that thread is also the one that sets released.
TEST_F(QuoteTableModelTest, SnapshotSortRunsOffTheGuiThreadAndKeepsRanksOfRowsWithout)
{
    list = quoteTestInstruments(4);
    std::mutex gateLock;
    std::condition_variable gate;
    bool released = false;
    bool fetching = false;
    model = std::make_unique<QuoteTableModel>(nullptr, registrar, [&](const QStringList &outer, const QStringList &inner) {
        std::unique_lock<std::mutex> locker(gateLock);
        EXPECT_TRUE(outer.isEmpty());
        EXPECT_EQ(inner.size(), 4);
        fetching = true;
        // The wait gives up the mutex, which lets the test thread read fetching and set released
        // under the same lock.
        gate.wait(locker, [&] { return released; });
        // i0002 has no snapshot.
        return QuoteSnapshotFetcher::Pairs{{"i0003", quoteTestQuote("i0003", 10)},
                                           {"i0000", quoteTestQuote("i0000", 30)},
                                           {"i0001", quoteTestQuote("i0001", 20)}};
    });
    model->setInstrumentList(list, false);
    ASSERT_TRUE(waitFor([&] { return !model->updatePending(); }));
    model->on_sortChange(2, Qt::AscendingOrder);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> locker(gateLock);
        return fetching;
    }));
    // The GUI thread went on while the fetch waits.
    EXPECT_EQ(model->rows().at(0).instrument.instrumentID, "i0000");
    {
        std::lock_guard<std::mutex> locker(gateLock);
        released = true;
    }
    gate.notify_all();
    ASSERT_TRUE(waitFor([&] { return model->rows().at(0).instrument.instrumentID == "i0002"; }));
    QStringList order;
    for (const QuoteTableRow &row : model->rows())
        order << row.instrument.instrumentID;
    // Ranks: i0003 0, i0001 1, i0000 2; i0002 keeps its 0 and, the sort
    // being stable, its place before i0003.
    EXPECT_EQ(order, (QStringList{"i0002", "i0003", "i0001", "i0000"}));
    // The rows are reordered first and the cells are rewritten by a later update, so the cell text
    // needs a wait of its own.
    ASSERT_TRUE(waitFor([&] { return cell(0, 1) == "i0002" && !model->updatePending(); }));
}

// The signal carries the row in the whole list, 90, not its place in the window, which is clamped
// to start at 70. An unknown id sends no signal, so the count stays at 1.
TEST_F(QuoteTableModelTest, LocateSelectsTheRowAndClampsTheWindow)
{
    showList();
    QSignalSpy select(model.get(), &QuoteTableModel::NeedSelectRow);
    model->locateInstrument("i0090");
    ASSERT_EQ(select.size(), 1);
    EXPECT_EQ(select.at(0).at(0).toInt(), 90);
    EXPECT_EQ(model->firstRow(), 70);
    model->locateInstrument("nothing");
    EXPECT_EQ(select.size(), 1);
}

} // namespace
