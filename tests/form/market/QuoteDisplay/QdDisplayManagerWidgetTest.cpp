#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"

#include "form/market/QuoteDisplay/QdChartDataSource.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdTimeScale.h"

#include "../RecordingRegistrar.h"
#include "ChartSimulatorFixture.h"
#include "support/WaitFor.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>

namespace {

InstrumentModel instrumentOf(const QString &id)
{
    InstrumentModel instrument;
    instrument.instrumentID = id;
    instrument.instrumentName = QStringLiteral("螺纹钢") + id.mid(2);
    instrument.productID = QStringLiteral("rb");
    instrument.exchange = QStringLiteral("SHFE");
    return instrument;
}

class QdDisplayManagerWidgetTest : public ChartSimulatorFixture
{
protected:
    void SetUp() override
    {
        ChartSimulatorFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window = std::make_unique<QdDisplayManagerWidget>(
            nullptr, QdDisplayManagerWidget::Services{
                         registrar, std::make_shared<QdChartDataSource>([](bool) { return 1; })});
        window->resize(1047, 747);
    }

    void TearDown() override
    {
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
        ChartSimulatorFixture::TearDown();
    }

    // The window has its sessions, time-share and first history.
    bool loaded()
    {
        return waitFor([&] {
            return !window->isLoading() && window->trendList()->getCount() > 0 &&
                   window->kLineList()->getCount() > 0;
        }, 20000);
    }

    std::shared_ptr<RecordingRegistrar> registrar = std::make_shared<RecordingRegistrar>();
    std::unique_ptr<QdDisplayManagerWidget> window;
};

TEST_F(QdDisplayManagerWidgetTest, SwitchingMovesTheRegistration)
{
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 1; }));
    window->SetInstrument(instrumentOf("rb2409"), -1, 2, false);
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 2; }));
    const QList<RecordingRegistrar::Call> calls = registrar->recordedCalls();
    EXPECT_FALSE(calls[0].dual);
    EXPECT_EQ(calls[0].dropped, QStringList{"rb2405"});
    EXPECT_TRUE(calls[1].dual);
    EXPECT_EQ(calls[1].added, QStringList{"rb2409"});
    EXPECT_EQ(calls[1].dropped, QStringList{"rb2405"});
    EXPECT_EQ(registrar->watchedIds(), QStringList{"rb2409"});
    ASSERT_TRUE(loaded());

    // The same instrument again only hands the drawings back; a new period
    // keeps the registration and reloads.
    window->SetInstrument(instrumentOf("rb2409"), -1, 2, false);
    EXPECT_FALSE(window->isLoading());
    window->SetInstrument(instrumentOf("rb2409"), 15, 2, false);
    EXPECT_EQ(window->currentKLineType(), 15);
    EXPECT_TRUE(window->isLoading());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(registrar->callCount(), 2);

    window->NoRegistMarket();
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 3; }));
    EXPECT_TRUE(registrar->watchedIds().isEmpty());
    EXPECT_TRUE(window->currentInstrument().instrumentID.isEmpty());
    EXPECT_EQ(window->kLineList()->getCount(), 0);
    EXPECT_EQ(window->trendList()->getCount(), 0);
    EXPECT_EQ(window->sharedTimeScale()->getSegmentCount(), 0);
    window->NoRegistMarket();
    EXPECT_FALSE(waitFor([&] { return registrar->callCount() == 4; }, 200));
}

TEST_F(QdDisplayManagerWidgetTest, LinkButtonAndRightPanel)
{
    auto *link = window->findChild<QPushButton *>("btnConnect");
    auto *toggle = window->findChild<QPushButton *>("showOrHideBtn");
    auto *container = window->findChild<QWidget *>("containerWdget");
    ASSERT_TRUE(link && toggle && container);
    QSignalSpy changes(window.get(), &QdDisplayManagerWidget::isConnectChange);
    struct Step
    {
        bool checked;
        const char *tip;
        bool struck;
    };
    for (const Step &step : {Step{true, "联动", false}, Step{false, "未联动", true}}) {
        link->click();
        EXPECT_EQ(link->isChecked(), step.checked);
        EXPECT_EQ(link->toolTip(), QString::fromUtf8(step.tip));
        EXPECT_EQ(link->font().strikeOut(), step.struck);
        EXPECT_EQ(changes.takeFirst().at(0).toBool(), step.checked);
    }
    window->show();
    const int width = container->width();
    toggle->click();
    EXPECT_EQ(toggle->text(), "<");
    toggle->click();
    EXPECT_EQ(toggle->text(), ">");
    EXPECT_EQ(container->width(), width);
}

TEST_F(QdDisplayManagerWidgetTest, LoadsSessionsTimeShareAndHistory)
{
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    ASSERT_TRUE(loaded());
    auto &scale = *window->sharedTimeScale();
    for (const auto &bar : *window->kLineList()) {
        EXPECT_TRUE(scale.contains(bar.startTime));
        EXPECT_TRUE(scale.contains(bar.endTime));
    }
    // Time-share averages are day averages, never NaN.
    for (const auto &bar : *window->trendList())
        EXPECT_FALSE(std::isnan(bar.average));
    EXPECT_EQ(window->currentQuote().instrumentID, "rb2405");
    EXPECT_EQ(bodiesTo("tradingdaysegment_minute").size(), 1);

    // A day chart asks for the sessions twice, the second time for the
    // trading day of the first session of the first answer.
    window->SetInstrument(instrumentOf("rb2405"), 1440, 2, false);
    ASSERT_TRUE(waitFor([&] { return !window->isLoading(); }, 20000));
    const QList<QJsonObject> segments = bodiesTo("tradingdaysegment_minute");
    ASSERT_EQ(segments.size(), 3);
    EXPECT_FALSE(segments[1].contains("tradingDay"));
    EXPECT_GT(segments[2].value("tradingDay").toInt(), 20231200);
}

TEST_F(QdDisplayManagerWidgetTest, QuotesOfAnotherInstrumentAreIgnored)
{
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 1; }));
    const QuoteDisplay::QdBarType before = window->kLineList()->getLastBar();
    InstrumentQuoteModel other;
    other.instrumentID = "ag2405";
    other.updateTime = before.startTime.time().hour() * 10000 + before.startTime.time().minute() * 100;
    other.date = before.startTime.date().toString("yyyyMMdd");
    other.lastPrice = 1.0f;
    other.volume = 1;
    emit window->simpleQuotePushed(other);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->kLineList()->getLastBar().close, before.close);
    EXPECT_NE(window->currentQuote().instrumentID, "ag2405");
}

TEST_F(QdDisplayManagerWidgetTest, SwitchingAndClosingDuringHistoryAreClean)
{
    // Each switch cancels the task in flight; its bars never reach the new
    // instrument's list, and closing the window drops the last one.
    for (const char *id : {"rb2405", "rb2409", "cu2405", "rb2405"}) {
        window->SetInstrument(instrumentOf(id), 1, 2, false);
        waitFor([&] { return window->isLoading(); }, 2000);
    }
    ASSERT_TRUE(loaded());
    for (const auto &bar : *window->kLineList())
        EXPECT_TRUE(window->sharedTimeScale()->contains(bar.startTime));
    window->SetInstrument(instrumentOf("rb2409"), 5, 2, false);
    waitFor([&] { return window->isLoading(); }, 2000);
    window.reset();
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
