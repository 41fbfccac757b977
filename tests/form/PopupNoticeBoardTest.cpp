#include "form/PopupNoticeBoard.h"

#include "form/MessageShow.h"
#include "support/WaitFor.h"
#include "util/PopupManage.h"

#include <QCoreApplication>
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
        EXPECT_EQ(notice->restY, screenArea().height() - 110 - above * 112) << i;
        EXPECT_EQ(notice->pos(), QPoint(notice->restX, notice->restY));
    }
    shownTitles.sort();
    QStringList expected = titles;
    expected.sort();
    EXPECT_EQ(shownTitles, expected);

    QList<QPointer<MessageShow>> watched;
    for (MessageShow *notice : notices)
        watched << notice;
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
    for (int tick = 0; tick < 5; ++tick)
        notice->slotMsgStay();
    EXPECT_FALSE(notice->stayTimer.isActive());
    EXPECT_TRUE(notice->closeTimer.isActive());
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
    EXPECT_EQ(notice->stayTicks, 2);
    EXPECT_TRUE(notice->stayTimer.isActive());
}

TEST_F(PopupNoticeBoardTest, CloseButtonRemovesOnlyThatNotice)
{
    board.showInfomation("一", "a");
    board.showInfomation("二", "b");
    QPointer<MessageShow> first = board.messageShowList().value(0);
    MessageShow *second = board.messageShowList().value(1);
    const int secondRestY = second->restY;
    first->findChild<QPushButton *>("pushButton_close")->click();
    EXPECT_EQ(board.messageShowList(), QList<MessageShow *>{second});
    EXPECT_EQ(second->restY, secondRestY);
    // Destroyed once the click has returned, as the event loop would.
    EXPECT_FALSE(first.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

TEST(PopupNoticeBoardLifetimeTest, BoardDestroysTheNoticesStillOpen)
{
    QPointer<MessageShow> open;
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
    EXPECT_TRUE(open.isNull());
    EXPECT_TRUE(finishing.isNull());
}

TEST(PopupNoticeBoardLifetimeTest, ExitWithNoticesOpenIsClean)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // The probe is built beside this program.
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/notice_exit_probe"), QStringList());
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(probe.readAll());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("Sanitizer")) << output.toStdString();
    EXPECT_TRUE(output.contains("notices open: 3")) << output.toStdString();
}

} // namespace
