/*
 * Checks pop-up notices from request to destruction. Requests reach the board through the shared
 * PopupManage signal or by a direct call, and the board keeps the open notices in a list, oldest
 * first, and stacks them from the bottom right corner. A notice slides in, stays, fades and leaves
 * the list, while its object is destroyed a little later, so the tests follow list membership and
 * object lifetime separately. Some tests let the timers run, and others call the timer slots by
 * hand to step through the stages without waiting.
 */
#include "form/PopupNoticeBoard.h"

#include "form/MessageShow.h"
#include "support/WaitFor.h"
#include "util/PopupManage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The tests use its width and height directly as right and bottom edges, which fits an available
// area that starts at 0,0.
QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

class PopupNoticeBoardTest : public ::testing::Test
{
protected:
    // Requests from as many threads as there are titles, as the engines send them.
    void requestFromThreads(const QStringList &titles)
    {
        std::vector<std::thread> threads;
        // The threads are joined before the helper returns, yet the notices may not exist by then:
        // they are made on the application's thread, so the caller has to wait for them.
        for (const QString &title : titles)
            threads.emplace_back([title] { emit PopupManage::instance()->ShowInfomation(title, title + "的内容"); });
        for (std::thread &thread : threads)
            thread.join();
    }

    PopupNoticeBoard board{PopupManage::instance()};
};

TEST_F(PopupNoticeBoardTest, NoticesFromSeveralThreadsStackInTheCornerThenFadeAndClose)
{
    const QStringList titles{"甲", "乙", "丙", "丁"};
    requestFromThreads(titles);
    ASSERT_TRUE(waitFor([&] { return board.messageShowList().size() == titles.size(); }));
    // Positions are only compared once every slide has ended, because pos() differs from the
    // resting place until then.
    ASSERT_TRUE(waitFor([&] {
        for (MessageShow *notice : board.messageShowList())
            if (notice->moveTimer.isActive())
                return false;
        return true;
    }));
    const QList<MessageShow *> notices = board.messageShowList();
    QStringList shownTitles;
    for (int i = 0; i < notices.size(); ++i) {
        MessageShow *notice = notices.at(i);
        shownTitles << notice->titleText();
        EXPECT_EQ(notice->messageText(), notice->titleText() + "的内容");
        EXPECT_EQ(notice->thread(), QCoreApplication::instance()->thread());
        EXPECT_TRUE(notice->isVisible());
        // The newest rests at the bottom, each older one its height and 2 pixels above.
        const int above = notices.size() - 1 - i;
        EXPECT_EQ(notice->restX, screenArea().width() - 240);
        // 112 is the height of 110 plus the gap of 2. With four notices, i = 0 has three below it
        // and rests at height - 110 - 336, while i = 3 rests at height - 110.
        EXPECT_EQ(notice->restY, screenArea().height() - 110 - above * 112) << i;
        EXPECT_EQ(notice->pos(), QPoint(notice->restX, notice->restY));
    }
    // The threads may deliver in any order, so both lists are sorted before they are compared.
    shownTitles.sort();
    QStringList expected = titles;
    expected.sort();
    EXPECT_EQ(shownTitles, expected);

    // A QPointer turns null when its object is destroyed, whereas the plain pointers in notices
    // would dangle.
    QList<QPointer<MessageShow>> watched;
    for (MessageShow *notice : notices)
        watched << notice;
    // The list empties when the fades finish and the objects go afterwards, so there are two
    // waits. The first gets a longer limit because it spans the whole stay and fade.
    ASSERT_TRUE(waitFor([&] { return board.messageShowList().isEmpty(); }, 15000));
    ASSERT_TRUE(waitFor([&] {
        for (const QPointer<MessageShow> &notice : watched)
            if (notice)
                return false;
        return true;
    }));
}

TEST_F(PopupNoticeBoardTest, FadeTakesFiveStepsAndFinishesOnce)
{
    board.showInfomation("提示", "即将开始交易");
    MessageShow *notice = board.messageShowList().value(0);
    ASSERT_NE(notice, nullptr);
    QSignalSpy closed(notice, &MessageShow::sigClose);
    // Five ticks use up the stay and hand over from the stay timer to the close timer. No event
    // loop runs here, so the real timers cannot add ticks.
    for (int tick = 0; tick < 5; ++tick)
        notice->slotMsgStay();
    EXPECT_FALSE(notice->stayTimer.isActive());
    EXPECT_TRUE(notice->closeTimer.isActive());
    // Each step takes 0.2 off the opacity, so four steps go from 1.0 to 0.2 without closing. The
    // fifth emits sigClose and removes the notice from the list.
    for (int step = 0; step < 4; ++step)
        notice->slotMsgClose();
    EXPECT_EQ(closed.count(), 0);
    EXPECT_NEAR(notice->windowOpacity(), 0.2, 0.01);
    notice->slotMsgClose();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(board.messageShowList().isEmpty());
}

TEST_F(PopupNoticeBoardTest, HoverHoldsTheNoticeAndLeavingRestartsTheRest)
{
    board.showInfomation("提示", "夜盘即将开始交易");
    MessageShow *notice = board.messageShowList().value(0);
    ASSERT_NE(notice, nullptr);
    // Puts the notice at the end of its stay and one step into the fade, so that hovering has a
    // lowered opacity to restore.
    notice->stayTicks = 5;
    notice->slotMsgClose();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(notice, &enter);
    EXPECT_TRUE(notice->isHovered);
    EXPECT_FALSE(notice->stayTimer.isActive());
    EXPECT_FALSE(notice->closeTimer.isActive());
    EXPECT_DOUBLE_EQ(notice->opacity, 1.0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(notice, &leave);
    EXPECT_FALSE(notice->isHovered);
    // Leaving sets the count to 2, not back to the 5 given above, so the notice rests again before
    // it fades.
    EXPECT_EQ(notice->stayTicks, 2);
    EXPECT_TRUE(notice->stayTimer.isActive());
}

TEST_F(PopupNoticeBoardTest, CloseButtonRemovesOnlyThatNotice)
{
    board.showInfomation("一", "a");
    board.showInfomation("二", "b");
    QPointer<MessageShow> first = board.messageShowList().value(0);
    MessageShow *second = board.messageShowList().value(1);
    // The second notice is the newer and lower one, so closing the older one above it must not
    // move it.
    const int secondRestY = second->restY;
    first->findChild<QPushButton *>("pushButton_close")->click();
    EXPECT_EQ(board.messageShowList(), QList<MessageShow *>{second});
    EXPECT_EQ(second->restY, secondRestY);
    // Destroyed once the click has returned, as the event loop would.
    EXPECT_FALSE(first.isNull());
    // Deferred deletes are not handled without a running event loop, so they are asked for by type
    // here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

// The rectangle a notice rests in.
QRect restingPlace(const MessageShow *notice)
{
    // Built from the resting coordinates and not pos(), so it holds even while the notice is still
    // sliding in.
    return QRect(QPoint(notice->restX, notice->restY), notice->size());
}

// The label of a notice holds its text broken into lines no wider than the
// label; what is taller than the notice's view scrolls into it.
void expectTextHeldWhole(MessageShow *notice)
{
    auto *label = notice->findChild<QLabel *>(QStringLiteral("label_msg"));
    auto *view = notice->findChild<QScrollArea *>(QStringLiteral("scrollArea_msg"));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(view, nullptr);
    // Lets pending layout work finish before any geometry is read.
    QCoreApplication::sendPostedEvents();
    // Takes 10 pixels off each side, so contents 200 wide leave 180 for the text.
    const QRect text = label->contentsRect().marginsRemoved(QMargins(10, 10, 10, 10));
    // The height of 1 << 20 is practically unlimited, so only the width constrains the wrapping
    // and the result shows the full height the text needs.
    const QRect needed = label->fontMetrics().boundingRect(QRect(text.topLeft(), QSize(text.width(), 1 << 20)),
                                                           Qt::TextWordWrap, label->text());
    // Word wrap cannot split a long run without break points, so a run left whole in the label
    // would measure wider than the text area and fail here.
    EXPECT_LE(needed.width(), text.width());
    EXPECT_LE(needed.height(), text.height());
    // Only a strip one pixel high is tested, because the label may rightly be taller than the view
    // but never wider.
    EXPECT_TRUE(view->rect().contains(QRect(label->mapTo(view, QPoint()), QSize(label->width(), 1)))) << "cut sideways";
    // The scroll range is exactly the hidden part: a label 300 high in a viewport of 200 scrolls
    // by 100, and one that fits gives 0.
    EXPECT_EQ(view->verticalScrollBar()->maximum(), std::max(0, label->height() - view->viewport()->height()));
    EXPECT_EQ(label->toolTip(), notice->messageText());
}

TEST_F(PopupNoticeBoardTest, NoticeGrowsToItsTextWithinTheScreen)
{
    const QString reason = QStringLiteral("时间条件单报单被拒绝，条件单恢复为等待：ID:12 合约：rb2405 原因：");
    const QString longRun = QStringLiteral("CTP:") + QString(120, QLatin1Char('8'));
    // wider and higher are measured against the basic size of 240 by 110; growth stops at a width
    // of 420 and at half the screen's height.
    struct Case
    {
        const char *name;
        QString text;
        bool wider;
        bool higher;
        bool scrolls;
    };
    const Case cases[] = {
        {"one short line", QStringLiteral("即将开始交易"), false, false, false},
        {"a refusal over a few lines", reason + QStringLiteral("资金不足"), true, false, false},
        {"an unbroken run", reason + longRun, true, true, false},
        {"taller than half the screen", (reason + longRun + QLatin1Char('\n')).repeated(30), true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        board.showInfomation(QStringLiteral("时间条件单"), c.text);
        MessageShow *notice = board.messageShowList().last();
        EXPECT_EQ(notice->messageText(), c.text);
        EXPECT_EQ(notice->width() > 240, c.wider) << notice->width();
        EXPECT_LE(notice->width(), 420);
        EXPECT_EQ(notice->height() > 110, c.higher) << notice->height();
        EXPECT_LE(notice->height(), screenArea().height() / 2);
        EXPECT_TRUE(screenArea().contains(restingPlace(notice)));
        expectTextHeldWhole(notice);
        auto *view = notice->findChild<QScrollArea *>(QStringLiteral("scrollArea_msg"));
        EXPECT_EQ(view->verticalScrollBar()->maximum() > 0, c.scrolls);
        // Closed before the next case, so that each notice is placed with no other one below it.
        notice->on_pushButton_close_clicked();
    }
}

// Notices of different heights stand one above the other without
// overlapping; one pushed above the screen is closed, not hidden there.
TEST_F(PopupNoticeBoardTest, NoticesOfAnyHeightStackApartWithinTheScreen)
{
    const QString tall = QStringLiteral("价格条件单报单被拒绝，条件单恢复为监控：ID:7 合约：m2405 原因：资金不足").repeated(4);
    board.showInfomation(QStringLiteral("一"), tall);
    board.showInfomation(QStringLiteral("二"), QStringLiteral("短"));
    board.showInfomation(QStringLiteral("三"), tall);
    QList<MessageShow *> notices = board.messageShowList();
    ASSERT_EQ(notices.size(), 3);
    for (int i = 0; i < notices.size(); ++i) {
        EXPECT_TRUE(screenArea().contains(restingPlace(notices.at(i)))) << i;
        // Starting at i + 1 compares each pair once: 0 with 1, 0 with 2, and 1 with 2.
        for (int j = i + 1; j < notices.size(); ++j)
            EXPECT_FALSE(restingPlace(notices.at(i)).intersects(restingPlace(notices.at(j)))) << i << " " << j;
    }
    // A notice is raised by its own height plus 2 over the one below: if the newest rests at 600
    // and the short one is 110 high, that one rests at 488.
    EXPECT_EQ(notices.at(1)->restY, notices.at(2)->restY - notices.at(1)->height() - 2);

    MessageShow *oldest = notices.first();
    // contains() only compares addresses, so oldest is never dereferenced after it may have gone.
    // The bound of 20 ends the loop if the notice is never pushed out.
    for (int i = 0; i < 20 && board.messageShowList().contains(oldest); ++i)
        board.showInfomation(QStringLiteral("四"), tall);
    EXPECT_FALSE(board.messageShowList().contains(oldest));
    for (MessageShow *notice : board.messageShowList())
        EXPECT_TRUE(screenArea().contains(restingPlace(notice)));
}

TEST(PopupNoticeBoardLifetimeTest, BoardDestroysTheNoticesStillOpen)
{
    QPointer<MessageShow> open;
    // This one has been closed and awaits its deferred delete, so it is no longer an open notice
    // when the board goes.
    QPointer<MessageShow> finishing;
    {
        PopupNoticeBoard board(PopupManage::instance());
        board.showInfomation("一", "a");
        board.showInfomation("二", "b");
        open = board.messageShowList().value(0);
        finishing = board.messageShowList().value(1);
        finishing->on_pushButton_close_clicked();
        ASSERT_FALSE(finishing.isNull());
    }
    // No event loop has run since the close, so both notices must have been destroyed along with
    // the board itself.
    EXPECT_TRUE(open.isNull());
    EXPECT_TRUE(finishing.isNull());
}

TEST(PopupNoticeBoardLifetimeTest, ExitWithNoticesOpenIsClean)
{
    // What happens while a process exits cannot be checked from inside it, so a separate program
    // is run and judged by its result.
    QProcess probe;
    // Error output is merged in, so sanitizer reports written there are found by the search below.
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // The probe is built beside this program.
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/notice_exit_probe"), QStringList());
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(probe.readAll());
    // The exit code only has meaning after a normal exit, so both are checked.
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("Sanitizer")) << output.toStdString();
    // Shows that the probe really had three notices open; without it, a probe that showed none
    // could pass too.
    EXPECT_TRUE(output.contains("notices open: 3")) << output.toStdString();
}

} // namespace
