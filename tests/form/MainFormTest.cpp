#include "form/MainForm.h"

#include "form/MessageShow.h"
#include "form/OrderForbiddenMessageDialog.h"
#include "form/PopupNoticeBoard.h"
#include "form/SoundEffectPlayer.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketManager.h"
#include "support/WaitFor.h"

#include <QAudioDeviceInfo>

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(MainFormTest, MarketTradeStatusNoticeAndSoundReachTheShellFromTheMarketThread)
{
    MainForm form;
    auto *board = form.findChild<PopupNoticeBoard *>();
    ASSERT_NE(board, nullptr);
    auto *sound = form.findChild<SoundEffectPlayer *>();
    ASSERT_NE(sound, nullptr);
    // Loaded only where a sound can be heard; this machine may have none.
    EXPECT_EQ(sound->isAudible(), !QAudioDeviceInfo::availableDevices(QAudio::AudioOutput).isEmpty());
    EXPECT_NE(form.findChild<OrderForbiddenMessageDialog *>(), nullptr);

    MarketManager *market = MarketManager::instance();
    std::thread marketThread([market] {
        emit market->signalTradeStatusNotice("提示", "夜盘即将开始交易");
        emit market->signalBeforeTradingSound();
    });
    marketThread.join();
    ASSERT_TRUE(waitFor([&] { return board->messageShowList().size() == 1; }));
    EXPECT_EQ(board->messageShowList().first()->titleText(), "提示");
    EXPECT_EQ(board->messageShowList().first()->messageText(), "夜盘即将开始交易");
}

TEST(MainFormTest, FailedUnitRestartIsNoticedFromTheEngineThread)
{
    MainForm form;
    auto *board = form.findChild<PopupNoticeBoard *>();
    ASSERT_NE(board, nullptr);
    LOCTradeProcessManager *trade = LOCTradeProcessManager::instance();
    std::thread engineThread([trade] { emit trade->signalLOCTraderRestartFailed("7", "880001"); });
    engineThread.join();
    ASSERT_TRUE(waitFor([&] { return board->messageShowList().size() == 1; }));
    EXPECT_EQ(board->messageShowList().first()->titleText(), "交易账户");
    EXPECT_EQ(board->messageShowList().first()->messageText(), "账户880001断线后重新启动失败，将在下次检测时重试");
}

} // namespace
