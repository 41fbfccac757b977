#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"

#include "form/market/QuoteDisplay/QdBarGrid.h"
#include "form/market/QuoteDisplay/QdChartDataSource.h"
#include "form/market/QuoteDisplay/QdHistoryLoader.h"
#include "form/market/QuoteDisplay/QdThreadHandoff.h"
#include "form/market/QuoteDisplay/QdKeyRun.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/TraderDataManager.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdBarMACDGraph.h"
#include "quotedisplay/QdChartView.h"
#include "quotedisplay/QdGraphStyle.h"
#include "quotedisplay/QdDocumentClass.h"
#include "quotedisplay/QdQuoteDisplayWidgetClass.h"
#include "quotedisplay/QdTimeScale.h"

#include "../RecordingRegistrar.h"
#include "ChartSimulatorFixture.h"
#include "quotedisplay/ChartPaintRig.h"
#include "support/Contrast.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"
#include "util/PooledTask.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <gtest/gtest.h>

#include <QLabel>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <thread>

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

// The simulator's data source, with the K-line history of one instrument
// held until released, the snapshots of another refused, and no history at
// all for a third.
class GatedChartSource : public QdChartDataSource
{
public:
    GatedChartSource()
        : QdChartDataSource([](bool) { return 1; })
    {
    }

    KLineBatch kLines(const QString &id, bool outer, int period, qint64 position, int count) const override
    {
        if (id == barlessId) {
            KLineBatch none;
            none.result = 0;
            none.hasEntry = true;
            return none;
        }
        {
            std::unique_lock<std::mutex> locker(lock);
            if (id == heldId) {
                ++heldBatches;
                released.wait(locker, [this] { return heldId.isEmpty(); });
            }
        }
        return QdChartDataSource::kLines(id, outer, period, position, count);
    }

    SnapshotReply snapshot(const QString &id, bool outer, bool backup) const override
    {
        if (id == refusedId)
            return SnapshotReply{};
        return QdChartDataSource::snapshot(id, outer, backup);
    }

    void hold(const QString &id)
    {
        std::lock_guard<std::mutex> locker(lock);
        heldId = id;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> locker(lock);
            heldId.clear();
        }
        released.notify_all();
    }
    int held() const
    {
        std::lock_guard<std::mutex> locker(lock);
        return heldBatches;
    }

    QString refusedId;
    QString barlessId;

private:
    mutable std::mutex lock;
    mutable std::condition_variable released;
    mutable int heldBatches = 0;
    QString heldId;
};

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
                         registrar, std::make_shared<QdChartDataSource>([](bool) { return 1; }), &traders});
        window->resize(1047, 747);
    }

    void TearDown() override
    {
        window.reset();
        PooledTask::waitForDone();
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
    TraderDataManager traders;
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
    // Hidden, the panel leaves the strip of side buttons alone.
    auto *strip = window->findChild<QWidget *>("btnWidget");
    ASSERT_TRUE(strip);
    EXPECT_TRUE(window->findChild<QWidget *>("widget")->isHidden());
    EXPECT_EQ(container->width(), strip->width());
    toggle->click();
    EXPECT_EQ(toggle->text(), ">");
    EXPECT_EQ(container->width(), width);
}

// A demo's chart: the simulator's history of the reference day runs into
// its live session up to the minute the pushes begin, and the live bars go
// on from there.
class QdDisplayManagerLiveTest : public QdDisplayManagerWidgetTest
{
protected:
    QStringList simulatorArguments() const override { return {QStringLiteral("--live-session")}; }

    // A pushed quote at the time, with the day's cumulative volume (and
    // the last price, when one is given).
    void push(const QDateTime &time, int volume, float last = 0.0f)
    {
        InstrumentQuoteModel q = window->currentQuote();
        q.instrumentID = QStringLiteral("rb2405");
        if (last > 0)
            q.lastPrice = last;
        q.date = time.toString(QStringLiteral("yyyyMMdd"));
        const QTime t = time.time();
        q.updateTime = t.hour() * 10000 + t.minute() * 100 + t.second();
        q.volume = volume;
        emit window->simpleQuotePushed(q);
    }

    static QString describe(const QuoteDisplay::QdBarType &bar)
    {
        return bar.startTime.toString(QStringLiteral("yyyy-MM-dd hh:mm")) + " - " +
               bar.endTime.toString(QStringLiteral("hh:mm")) + " vol " + QString::number(bar.volume);
    }

    // Every bar begins where the one before ends, on the time scale.
    void expectJoined(const QuoteDisplay::QdBarList &bars, int from)
    {
        auto &scale = *window->sharedTimeScale();
        for (int i = std::max(from, 1); i < bars.getCount(); ++i) {
            EXPECT_EQ(QdBarGrid::sessionTime(scale, bars[i - 1].endTime), bars[i].startTime)
                << describe(bars[i - 1]).toStdString() << " then " << describe(bars[i]).toStdString();
        }
        for (const QuoteDisplay::QdBarType &bar : bars)
            EXPECT_GE(bar.volume, 0) << describe(bar).toStdString();
    }
};

TEST_F(QdDisplayManagerLiveTest, HistoryAndLiveBarsJoinOnFiveMinuteBoundaries)
{
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    ASSERT_TRUE(loaded());
    const QuoteDisplay::QdBarList &trend = *window->trendList();
    const QuoteDisplay::QdBarList &kLine = *window->kLineList();
    // The time-share ends where the pushes begin: the minute the simulator
    // started, in its live session. When that minute opens the live session
    // (the wall clock's minute matched the day's bar grid) the time-share
    // ends with the reference day's regular sessions, and the pushes begin
    // at the live session's begin.
    const QDateTime pushesBegin = QdBarGrid::sessionTime(*window->sharedTimeScale(), trend.getLastBar().endTime);
    ASSERT_TRUE(window->sharedTimeScale()->contains(pushesBegin));
    ASSERT_GT(pushesBegin.date().year(), 2024) << describe(trend.getLastBar()).toStdString();
    const int trendBefore = trend.getCount();
    const int kLineBefore = kLine.getCount();
    const QuoteDisplay::QdBarType historyLast = kLine.getLastBar();
    EXPECT_EQ(historyLast.startTime.time().minute() % 5, 0) << describe(historyLast).toStdString();

    // The first pushes, then pushes past the next five-minute boundary.
    const int snapshotVolume = window->currentQuote().volume;
    QDateTime boundary = pushesBegin.addSecs(60 * (5 - pushesBegin.time().minute() % 5));
    push(pushesBegin.addSecs(5), snapshotVolume + 7);
    push(pushesBegin.addSecs(20), snapshotVolume + 11);
    push(boundary.addSecs(1), snapshotVolume + 30);
    ASSERT_TRUE(waitFor([&] { return kLine.getLastBar().startTime == boundary; }, 5000))
        << describe(kLine.getLastBar()).toStdString();

    expectJoined(trend, trendBefore - 1);
    expectJoined(kLine, kLineBefore - 1);
    EXPECT_EQ(trend[trendBefore].startTime, pushesBegin);
    EXPECT_DOUBLE_EQ(trend[trendBefore].volume, 11);
    for (int i = kLineBefore - 1; i < kLine.getCount(); ++i)
        EXPECT_EQ(kLine[i].startTime.time().minute() % 5, 0) << describe(kLine[i]).toStdString();
    // The forming bar of the history took the first pushes; the next bar
    // opened on the boundary with what was traded since.
    EXPECT_DOUBLE_EQ(kLine.getLastBar().volume, 19);
}

// The live bar as the trader reads it while the market trades: quotes come
// from the moment the chart opens, before its sessions have loaded, and the
// bar's volume follows the day's cumulative volume from then on, quote by
// quote; the MACD pane's value of the live bar follows its close.
TEST_F(QdDisplayManagerLiveTest, TheLiveBarsVolumeAndMacdFollowEveryQuote)
{
    window->resize(1920, 1000);
    window->show();
    // The registration's first quote, the market's quote of the moment
    // stamped with the moment as every push is, comes before the day has
    // loaded.
    InstrumentQuoteModel first =
        QdChartDataSource([](bool) { return 1; }).snapshot(QStringLiteral("rb2405"), false, false).quote;
    ASSERT_EQ(first.instrumentID, "rb2405");
    const QDateTime now = QDateTime::currentDateTime();
    first.date = now.toString(QStringLiteral("yyyyMMdd"));
    first.updateTime = now.time().hour() * 10000 + now.time().minute() * 100 + now.time().second();
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    emit window->simpleQuotePushed(first);
    ASSERT_TRUE(loaded());
    const QuoteDisplay::QdBarList &kLine = *window->kLineList();
    const QDateTime pushesBegin =
        QdBarGrid::sessionTime(*window->sharedTimeScale(), window->trendList()->getLastBar().endTime);
    auto *chart = static_cast<QuoteDisplay::QdQuoteDisplayWidgetClass *>(window->kLineChart()->getWidget());
    // What the MACD pane's legend reads at the crosshair, which follows the
    // newest bar.
    const auto macdLegend = [&] {
        QImage frame(chart->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        chart->paintFrame(painter);
        RecordingLegendContext legend;
        legend.mouseTime = chart->getView().context.getMouseTime();
        const auto &axes = chart->getView().document.axes;
        axes.at(2).series.at(0).graphs.at(0)->OnPaintLegend(legend);
        return legend.texts().filter(QStringLiteral("DIFF=")).value(0);
    };

    // A bar the pushes open, then quotes inside it: each adds what it traded.
    const QDateTime boundary = pushesBegin.addSecs(60 * (5 - pushesBegin.time().minute() % 5));
    int cumulative = window->currentQuote().volume;
    push(boundary.addSecs(1), cumulative += 3, 4000);
    ASSERT_TRUE(waitFor([&] { return kLine.getLastBar().startTime == boundary; }, 5000))
        << describe(kLine.getLastBar()).toStdString();
    const int atBarStart = cumulative - 3;
    QStringList diffs;
    const float closes[] = {4000, 4011, 4001, 3990, 4011};
    for (int i = 0; i < 5; ++i) {
        push(boundary.addSecs(10 + 10 * i), cumulative += 7 + i, closes[i]);
        EXPECT_DOUBLE_EQ(kLine.getLastBar().volume, cumulative - atBarStart) << describe(kLine.getLastBar()).toStdString();
        EXPECT_DOUBLE_EQ(kLine.getLastBar().close, closes[i]);
        diffs << macdLegend();
        const std::vector<QuoteDisplay::QdIndicatorItem> fresh = QuoteDisplay::QdBarMACDGraph::compute(
            kLine, kLine.getLastBar().startTime, kLine.getLastBar().startTime, 12, 26, 8);
        ASSERT_FALSE(fresh.empty());
        EXPECT_EQ(diffs.last().toStdString(),
                  ("DIFF=" + QuoteDisplay::QdGraphStyle::general(fresh.back().value1)).toStdString())
            << "close " << closes[i];
    }
    // Every new close moves the live bar's DIFF; the same close gives it back.
    for (int i = 1; i < diffs.size(); ++i)
        EXPECT_NE(diffs[i].toStdString(), diffs[i - 1].toStdString()) << i;
    EXPECT_EQ(diffs[4].toStdString(), diffs[1].toStdString());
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

TEST_F(QdDisplayManagerWidgetTest, KLineViewSpanFollowsThePeriod)
{
    // Without history (none is served, and the chart's own requests are
    // held back) the K-line chart keeps the time view the load gave it.
    auto source = std::make_shared<GatedChartSource>();
    source->barlessId = QStringLiteral("rb2405");
    window = std::make_unique<QdDisplayManagerWidget>(
        nullptr, QdDisplayManagerWidget::Services{registrar, source, &traders});
    window->resize(1047, 747);
    auto *chart = static_cast<QuoteDisplay::QdQuoteDisplayWidgetClass *>(window->kLineChart()->getWidget());
    chart->setOnNeedData([](QuoteDisplay::QdNeedDataArgs &) {});
    struct Case
    {
        int period;
        int daysBefore;
    };
    const QList<Case> cases{{1, 0}, {3, 0}, {5, 2}, {6, 3}, {15, 7}, {60, 30}, {1440, 300}, {10080, 300}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.period);
        window->SetInstrument(instrumentOf("rb2405"), c.period, 2, false);
        ASSERT_TRUE(waitFor([&] {
            return !window->isLoading() && window->trendList()->getCount() > 0;
        }, 20000));
        ASSERT_EQ(window->kLineList()->getCount(), 0);
        auto &scale = *window->sharedTimeScale();
        // The time-share shows the simulator's trading day, 2024-01-05.
        const QuoteDisplay::QdTimeSegment day = scale.getSegment(QDate(2024, 1, 5));
        ASSERT_TRUE(day.beginTime.isValid());
        const QuoteDisplay::QdPaintContextClass &view = chart->getView().context;
        // The chart shows no time before its first session.
        const QDateTime begin = std::max(day.beginTime.addDays(-c.daysBefore), scale.getStartTime());
        EXPECT_EQ(view.viewBeginTime, begin) << view.viewBeginTime.toString().toStdString() << " / "
                                             << begin.toString().toStdString();
        EXPECT_EQ(view.viewEndTime, day.endTime) << view.viewEndTime.toString().toStdString();
    }
}

TEST_F(QdDisplayManagerWidgetTest, RangeRequestIsClippedToTheFirstSession)
{
    // The chart's own requests are held back; the newest bars come with the
    // load, the older ones by the request below.
    window->kLineChart()->getWidget()->setOnNeedData([](QuoteDisplay::QdNeedDataArgs &) {});
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    ASSERT_TRUE(waitFor([&] { return !window->isLoading() && window->trendList()->getCount() > 0; }, 20000));
    const QDateTime first = window->sharedTimeScale()->getStartTime();

    // The simulator has minute history from long before the sessions the
    // chart knows; a request reaching back there stops at the first session
    // instead of asking for bars the chart cannot place.
    LogCapture log;
    QuoteDisplay::QdNeedDataArgs request;
    request.kind = 0;
    request.begin = first.addDays(-40);
    request.end = window->sharedTimeScale()->getEndTime();
    window->needBars(request);
    ASSERT_TRUE(waitFor([&] { return !window->isLoading(); }, 20000));
    ASSERT_GT(window->kLineList()->getCount(), 0);
    EXPECT_EQ(window->kLineList()->getFirstBar().startTime, first);
    const QList<QJsonObject> batches = bodiesTo("instrument/minuteklinedatecomplement");
    ASSERT_FALSE(batches.isEmpty());
    for (const QJsonObject &batch : batches)
        EXPECT_GT(batch.value("datetime").toVariant().toLongLong(), QdHistoryLoader::minutePosition(first));
    EXPECT_EQ(log.count(QStringLiteral("未获取合约：rb2405 的K线数据")), 0);
}

TEST_F(QdDisplayManagerWidgetTest, FailedLoadsAreLoggedAndLeaveTheListsEmpty)
{
    ASSERT_TRUE(simulator.control(QJsonObject{{"status", 500}}));
    LogCapture log;
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    ASSERT_TRUE(waitFor([&] { return !window->isLoading(); }, 20000));
    EXPECT_EQ(log.count(QStringLiteral("合约：螺纹钢2405 获取K线填充时间轴数据时出错：")), 1);
    EXPECT_EQ(log.count(QStringLiteral("获取行情快照操作失败。试图获取backup快照信息,errorid:")), 1);
    EXPECT_EQ(log.count(QStringLiteral("获取行情backup快照操作失败")), 1);
    EXPECT_EQ(window->sharedTimeScale()->getSegmentCount(), 0);
    EXPECT_EQ(window->trendList()->getCount(), 0);
    EXPECT_TRUE(window->currentQuote().instrumentID.isEmpty());
    ASSERT_TRUE(simulator.control(QJsonObject{{"status", 0}}));
}

TEST_F(QdDisplayManagerWidgetTest, RequestWhileATaskRunsIsDropped)
{
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    ASSERT_TRUE(loaded());
    QuoteDisplay::QdNeedDataArgs request;
    request.kind = 1;
    request.count = 7;
    request.anchor = window->kLineList()->getFirstBar().startTime;
    window->needBars(request);
    window->needBars(request);
    ASSERT_TRUE(waitFor([&] { return !window->isLoading(); }, 20000));
    int batchesOfSeven = 0;
    for (const QJsonObject &body : bodiesTo("instrument/minuteklinedatecomplement"))
        batchesOfSeven += body.value("count").toInt() == 7;
    EXPECT_EQ(batchesOfSeven, 1);
}

TEST_F(QdDisplayManagerWidgetTest, QuotePanelTextReadsOnItsBackground)
{
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    ASSERT_TRUE(loaded());
    const QImage image = window->grab().toImage();
    auto *panel = window->findChild<QWidget *>("widget");
    ASSERT_NE(panel, nullptr);
    const QColor background = image.pixelColor(panel->mapTo(window.get(), QPoint(1, 1)));
    int checked = 0;
    for (QLabel *label : window->findChild<QWidget *>("quoteSnapshot")->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window.get()) || label->text().isEmpty())
            continue;
        label->ensurePolished();
        const QColor text = label->palette().color(label->foregroundRole());
        EXPECT_GE(contrastRatio(text, background), 3.0)
            << label->objectName().toStdString() << " " << text.name().toStdString() << " on "
            << background.name().toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 20);
}

TEST_F(QdDisplayManagerWidgetTest, SwitchWithoutASnapshotShowsNothingOfThePreviousInstrument)
{
    auto source = std::make_shared<GatedChartSource>();
    source->refusedId = "rb2409";
    window = std::make_unique<QdDisplayManagerWidget>(
        nullptr, QdDisplayManagerWidget::Services{registrar, source, &traders});
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    ASSERT_TRUE(loaded());
    ASSERT_EQ(window->currentQuote().instrumentID, "rb2405");
    EXPECT_FALSE(std::isnan(window->trendChart()->getBaseValue()));

    window->SetInstrument(instrumentOf("rb2409"), 5, 2, false);
    ASSERT_TRUE(waitFor([&] { return !window->isLoading() && window->trendList()->getCount() > 0; }, 20000));
    EXPECT_TRUE(window->currentQuote().instrumentID.isEmpty());
    // The time-share spans its own prices instead of centring on another
    // instrument's settlement.
    EXPECT_TRUE(std::isnan(window->trendChart()->getBaseValue()));
    auto *panel = window->findChild<QWidget *>("quoteSnapshot");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->findChild<QLabel *>("instrumentID")->text().contains("rb2409"));
    for (const char *name : {"lastprice", "preSettlementPrice", "buy1Price", "sell1Price", "highPrice"})
        EXPECT_EQ(panel->findChild<QLabel *>(name)->text(), "-") << name;
}

TEST_F(QdDisplayManagerWidgetTest, HistoryIsAskedAgainAfterTheSwitchCancelledALoad)
{
    // The first instrument's history is still being read when the chart
    // switches: the new chart reads its own, and gets it while that read
    // still hangs; what the old one brings in the end is dropped.
    auto source = std::make_shared<GatedChartSource>();
    source->hold("rb2405");
    window = std::make_unique<QdDisplayManagerWidget>(
        nullptr, QdDisplayManagerWidget::Services{registrar, source, &traders});
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    ASSERT_TRUE(waitFor([&] { return source->held() > 0; }, 20000));
    window->SetInstrument(instrumentOf("rb2409"), 5, 2, false);
    ASSERT_TRUE(loaded());
    const int bars = window->kLineList()->getCount();
    source->release();
    PooledTask::waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->kLineList()->getCount(), bars);
    bool asked = false;
    for (const QJsonObject &body : bodiesTo("instrument/minuteklinedatecomplement"))
        asked = asked || QJsonDocument(body).toJson().contains("rb2409");
    EXPECT_TRUE(asked);
    for (const auto &bar : *window->kLineList())
        EXPECT_TRUE(window->sharedTimeScale()->contains(bar.startTime));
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

// The quotes of one push batch merge first and lay the K-line chart out (and
// repaint it) once; the time-share chart of the page not shown is laid out
// when its page shows, with the quotes merged meanwhile.
TEST_F(QdDisplayManagerWidgetTest, ABatchOfQuotesLaysTheShownChartOutOnce)
{
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(waitFor([&] { return registrar->callCount() == 1; }));
    const auto viewOf = [](QuoteDisplay::QdBarWidgetControl *control) -> QuoteDisplay::QdChartView & {
        return static_cast<QuoteDisplay::QdQuoteDisplayWidgetClass *>(control->getWidget())->getView();
    };
    QuoteDisplay::QdChartView &kLine = viewOf(window->kLineChart());
    QuoteDisplay::QdChartView &trend = viewOf(window->trendChart());
    const uint64_t kLineLayouts = kLine.layoutSerial;
    const uint64_t trendLayouts = trend.layoutSerial;
    const QuoteDisplay::QdBarType last = window->trendList()->getLastBar();
    InstrumentQuoteModel quote;
    quote.instrumentID = "rb2405";
    quote.date = last.startTime.date().toString("yyyyMMdd");
    quote.updateTime = last.startTime.time().hour() * 10000 + last.startTime.time().minute() * 100 + 30;
    quote.volume = 100000;
    // As the market-data thread hands its pushes over.
    QdDisplayManagerWidget *shown = window.get();
    for (int i = 1; i <= 3; ++i) {
        quote.lastPrice = float(last.close + i);
        quote.volume += 10;
        QdThreadHandoff::post(shown, [shown, quote] { emit shown->simpleQuotePushed(quote); });
    }
    ASSERT_TRUE(waitFor([&] { return window->currentQuote().lastPrice == quote.lastPrice; }));
    EXPECT_EQ(kLine.layoutSerial, kLineLayouts + 1);
    EXPECT_EQ(trend.layoutSerial, trendLayouts);
    EXPECT_EQ(window->trendList()->getLastBar().close, quote.lastPrice);

    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QApplication::sendEvent(window->kLineChart()->getWidget(), &f5);
    ASSERT_EQ(window->currentControl(), window->trendChart());
    EXPECT_GT(trend.layoutSerial, trendLayouts);
}

TEST_F(QdDisplayManagerWidgetTest, SwitchingAndClosingDuringHistoryAreClean)
{
    // Each switch cancels the task in flight; its bars never reach the new
    // instrument's list, and closing the window drops the last one. Quotes
    // keep arriving from another thread meanwhile.
    std::atomic<bool> pushing{true};
    std::thread market([&] {
        InstrumentQuoteModel quote;
        quote.date = "20240105";
        quote.updateTime = 145900;
        quote.lastPrice = 3990;
        // A bounded burst: the window must keep up, not drain an endless one.
        for (int i = 0; pushing && i < 20000; ++i) {
            quote.instrumentID = i % 2 ? "rb2405" : "rb2409";
            quote.volume = i;
            registrar->push(quote);
        }
    });
    for (const char *id : {"rb2405", "rb2409", "cu2405", "rb2405"}) {
        window->SetInstrument(instrumentOf(id), 1, 2, false);
        waitFor([&] { return window->isLoading(); }, 2000);
    }
    const bool done = loaded();
    pushing = false;
    market.join();
    ASSERT_TRUE(done);
    for (const auto &bar : *window->kLineList())
        EXPECT_TRUE(window->sharedTimeScale()->contains(bar.startTime));
    window->SetInstrument(instrumentOf("rb2409"), 5, 2, false);
    waitFor([&] { return window->isLoading(); }, 2000);
    window.reset();
    PooledTask::waitForDone();
}

// Keys reach the window through its filter on the chart widgets; navigation
// keys closer than 20 ms are merged into one handling, which a press of its
// own waits for.
class QdDisplayManagerInputTest : public QdDisplayManagerWidgetTest
{
protected:
    void SetUp() override
    {
        QdDisplayManagerWidgetTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        window->setCriticalBox([this](QWidget *, const QString &title, const QString &text) {
            boxes << title + "|" + text;
        });
    }

    void TearDown() override
    {
        if (listed) {
            MarketInstrumentManager::instance()->setCurrentInstrumentList({});
            MarketInstrumentManager::instance()->setInstruments({});
        }
        QdDisplayManagerWidgetTest::TearDown();
    }

    // The instruments the page keys step through, in their order.
    void listInstruments(std::initializer_list<const char *> ids)
    {
        QList<InstrumentModel> list;
        for (const char *id : ids)
            list << instrumentOf(id);
        MarketInstrumentManager::instance()->setInstruments(list);
        MarketInstrumentManager::instance()->setCurrentInstrumentList(list);
        listed = true;
    }

    // A key pressed alone: handled before the test goes on.
    void press(int key)
    {
        QTest::keyClick(window->kLineChart()->getWidget(), Qt::Key(key));
        ASSERT_TRUE(waitFor([&] { return !window->keysPending(); }));
    }

    void rightClick(QWidget *target)
    {
        const QPoint at(target->width() / 2, target->height() / 2);
        QMouseEvent event(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }

    QAction *action(const QString &text) const
    {
        for (QAction *a : window->menu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    QStringList boxes;
    bool listed = false;
};

// Keys held down come faster than a chart at 1920 x 1080 redraws, and reach
// the window in bursts after each frame. A burst is handled as one run of
// its key, all its presses counted; nothing opens a box, and the key after
// the burst is handled as well.
TEST_F(QdDisplayManagerInputTest, HeldKeysAreMergedNeverRefused)
{
    listInstruments({"rb2405", "rb2409", "rb2501", "cu2405", "cu2409"});
    window->resize(1920, 1000);
    window->show();
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    ASSERT_TRUE(loaded());
    QSignalSpy back(window.get(), &QdDisplayManagerWidget::backQuoteForm);
    QWidget *chart = window->kLineChart()->getWidget();
    const auto burst = [&](int key, int presses) {
        for (int i = 0; i < presses; ++i) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), i > 0);
            QApplication::sendEvent(chart, &event);
        }
    };
    auto &view = static_cast<QuoteDisplay::QdQuoteDisplayWidgetClass *>(chart)->getView();
    // The bar under the crosshair, in the main pane's own geometry.
    const auto crosshairBar = [&] {
        const QRectF saved = view.context.plotRect;
        view.context.plotRect = view.document.axes.front().plotRect;
        const int bar = view.context.barIndexAtX(view.cursorPos.x());
        view.context.plotRect = saved;
        return bar;
    };

    // The crosshair on the newest bar; six presses of Left held down.
    QTest::keyClick(chart, Qt::Key_End);
    const int from = crosshairBar();
    ASSERT_EQ(from, window->kLineList()->getCount() - 1);
    ASSERT_GE(from, 10);
    burst(Qt::Key_Left, 6);
    ASSERT_TRUE(waitFor([&] { return crosshairBar() == from - 6; }, 5000)) << crosshairBar() << " from " << from;
    const int registrations = registrar->callCount();
    burst(Qt::Key_PageDown, 3);
    ASSERT_TRUE(waitFor([&] { return window->currentInstrument().instrumentID == "cu2405"; }, 5000))
        << window->currentInstrument().instrumentID.toStdString();
    QTest::keyClick(chart, Qt::Key_Escape);
    EXPECT_EQ(back.count(), 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(' ').toStdString();
    // The presses behind the first went in one move: one registration for
    // them (and one for the first when it went alone), not one each.
    ASSERT_TRUE(loaded());
    EXPECT_GE(registrar->callCount(), registrations + 1);
    EXPECT_LE(registrar->callCount(), registrations + 2);
}

TEST_F(QdDisplayManagerInputTest, EscapeCancelsToolThenOrderModeThenGoesBack)
{
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    QSignalSpy back(window.get(), &QdDisplayManagerWidget::backQuoteForm);
    QuoteDisplay::QdQuoteDisplayWidget *chart = window->kLineChart()->getWidget();
    chart->setDrawTool(QuoteDisplay::QdDrawToolType(2));
    chart->setDrawOrder(true);
    press(Qt::Key_Escape);
    EXPECT_EQ(chart->getDrawTool(), QuoteDisplay::QdDrawToolType(0));
    EXPECT_TRUE(chart->getDrawOrder());
    press(Qt::Key_Escape);
    EXPECT_FALSE(chart->getDrawOrder());
    EXPECT_EQ(back.count(), 0);
    press(Qt::Key_Escape);
    ASSERT_EQ(back.count(), 1);
    EXPECT_EQ(back.first().at(0).toString(), "rb2405");

    // F5 swaps the pages and ends order mode on the chart it leaves.
    chart->setDrawOrder(true);
    press(Qt::Key_F5);
    EXPECT_FALSE(chart->getDrawOrder());
    EXPECT_EQ(window->currentControl(), window->trendChart());
    press(Qt::Key_F5);
    EXPECT_EQ(window->currentControl(), window->kLineChart());
}

TEST_F(QdDisplayManagerInputTest, PageKeysWrapAroundTheList)
{
    listInstruments({"rb2405", "rb2409", "cu2405"});
    window->SetInstrument(instrumentOf("rb2405"), 5, 3, false);
    press(Qt::Key_PageUp);
    EXPECT_EQ(window->currentInstrument().instrumentID, "cu2405");
    press(Qt::Key_PageDown);
    EXPECT_EQ(window->currentInstrument().instrumentID, "rb2405");
    press(Qt::Key_PageDown);
    EXPECT_EQ(window->currentInstrument().instrumentID, "rb2409");
    // The time-share page stays shown.
    EXPECT_EQ(window->currentControl(), window->trendChart());
    window->SetInstrument(instrumentOf("ag2405"), 5, 2, true);
    press(Qt::Key_PageDown);
    EXPECT_EQ(window->currentInstrument().instrumentID, "ag2405");
}

// A chart opened from a search that found its instrument alone pages
// through its exchange's list: PageDown and PageUp move it on.
TEST_F(QdDisplayManagerInputTest, PageKeysOfAChartFromAOneRowListStepThroughTheExchange)
{
    QList<InstrumentModel> futures;
    for (const char *id : {"rb2405", "rb2409", "cu2405"}) {
        futures << instrumentOf(id);
        futures.last().productClass = QStringLiteral("1");
    }
    MarketInstrumentManager::instance()->setInstruments(futures);
    MarketInstrumentManager::instance()->setCurrentInstrumentList({futures.at(1)});
    listed = true;
    window->SetInstrument(instrumentOf("rb2409"), 5, 2, false);
    press(Qt::Key_PageDown);
    EXPECT_NE(window->currentInstrument().instrumentID, "rb2409");
    press(Qt::Key_PageUp);
    EXPECT_EQ(window->currentInstrument().instrumentID, "rb2409");
    press(Qt::Key_PageUp);
    EXPECT_NE(window->currentInstrument().instrumentID, "rb2409");
}

// The charts before and after the shown one are read ahead: PageDown and
// PageUp show the next chart with its history at once, in the key's own
// handling, and the chart read again behind it replaces it when it comes.
TEST_F(QdDisplayManagerInputTest, PageKeysShowTheChartReadAheadAtOnce)
{
    listInstruments({"rb2405", "rb2409", "cu2405"});
    window->show();
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    ASSERT_TRUE(loaded());
    QWidget *chart = window->kLineChart()->getWidget();
    struct Step
    {
        Qt::Key key;
        const char *shows;
    };
    // Each key a separate press, as a trader's are: keys sooner than the
    // key run's interval after the last one handled are merged, not handled
    // in their own event.
    QElapsedTimer sinceKey;
    for (const Step &step : {Step{Qt::Key_PageDown, "rb2409"}, Step{Qt::Key_PageUp, "rb2405"}}) {
        SCOPED_TRACE(step.shows);
        ASSERT_TRUE(waitFor(
            [&] {
                return window->isReadAhead(step.shows) && !window->keysPending()
                    && (!sinceKey.isValid() || sinceKey.elapsed() > QdKeyRun::minimumIntervalMs);
            },
            20000));
        QTest::keyClick(chart, step.key);
        sinceKey.start();
        // Nothing has been processed since the key.
        EXPECT_EQ(window->currentInstrument().instrumentID.toStdString(), step.shows);
        EXPECT_GT(window->kLineList()->getCount(), 0);
        EXPECT_GT(window->trendList()->getCount(), 0);
        EXPECT_EQ(window->currentQuote().instrumentID.toStdString(), step.shows);
        ASSERT_TRUE(loaded());
        EXPECT_GT(window->kLineList()->getCount(), 0);
    }
}

// Every instrument a page key reaches gets a chart of its own: a
// continuous-main contract its title, its history request and its bars; an
// instrument the server holds nothing of is named over an empty chart,
// never under the one before, and the server's answer of no data is no
// error of the program.
TEST_F(QdDisplayManagerInputTest, EveryInstrumentAPageKeyReachesHasItsOwnChart)
{
    const auto dce = [](const char *id, const char *name) {
        InstrumentModel instrument;
        instrument.instrumentID = QString::fromLatin1(id);
        instrument.instrumentName = QString::fromUtf8(name);
        instrument.productID = QStringLiteral("jd");
        instrument.exchange = QStringLiteral("DCE");
        return instrument;
    };
    const QList<InstrumentModel> list{dce("jd2409", "鸡蛋2409"), dce("jd888", "鸡蛋主连"), dce("jd777", "鸡蛋无数据")};
    MarketInstrumentManager::instance()->setInstruments(list);
    MarketInstrumentManager::instance()->setCurrentInstrumentList(list);
    listed = true;
    window->show();
    LogCapture log;
    // The instrument the K-line chart's title names.
    const auto title = [&] {
        return window->kLineChart()->getDocument().getAxisAt(0)->getInstrumentText().toStdString();
    };
    const auto kLineRequestsOf = [&](const char *id) {
        int requests = 0;
        for (const QJsonObject &body : bodiesTo(QStringLiteral("instrument/minuteklinedatecomplement")))
            requests += QString::fromUtf8(QJsonDocument(body).toJson()).contains(QLatin1String(id)) ? 1 : 0;
        return requests;
    };
    window->SetInstrument(list[0], 5, 2, false);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(title(), "jd2409 鸡蛋2409");

    press(Qt::Key_PageDown);
    ASSERT_EQ(window->currentInstrument().instrumentID, "jd888");
    ASSERT_TRUE(loaded());
    EXPECT_EQ(title(), "jd888 鸡蛋主连");
    EXPECT_GE(kLineRequestsOf("jd888"), 1);

    press(Qt::Key_PageDown);
    ASSERT_EQ(window->currentInstrument().instrumentID, "jd777");
    ASSERT_TRUE(waitFor([&] { return !window->isLoading(); }, 20000));
    EXPECT_EQ(title(), "jd777 鸡蛋无数据");
    EXPECT_EQ(window->kLineList()->getCount(), 0);
    EXPECT_EQ(window->trendList()->getCount(), 0);

    // Back onto the charts with data, and past the one without.
    press(Qt::Key_PageUp);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(title(), "jd888 鸡蛋主连");
    press(Qt::Key_PageUp);
    press(Qt::Key_PageUp);
    ASSERT_EQ(window->currentInstrument().instrumentID, "jd777");
    ASSERT_TRUE(waitFor([&] { return !window->isLoading(); }, 20000));
    EXPECT_EQ(title(), "jd777 鸡蛋无数据");

    EXPECT_GE(log.countAt(QStringLiteral("行情服务器没有合约jd777的快照"), LogCapture::Info), 1);
    EXPECT_EQ(log.countAt(QString(), LogCapture::Error), 0) << log.messages().join('\n').toStdString();
}

TEST_F(QdDisplayManagerInputTest, RightClickWithToolOnlyCancelsIt)
{
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    window->show();
    QuoteDisplay::QdQuoteDisplayWidget *chart = window->kLineChart()->getWidget();
    chart->setDrawTool(QuoteDisplay::QdDrawToolType(2));
    rightClick(chart);
    EXPECT_EQ(chart->getDrawTool(), QuoteDisplay::QdDrawToolType(0));
    EXPECT_TRUE(window->property("suppressContextMenuOnce").toBool());
    EXPECT_FALSE(window->menu()->isVisible());

    rightClick(chart);
    EXPECT_TRUE(window->menu()->isVisible());
    EXPECT_TRUE(action("删除全部绘图")->isVisible());
    EXPECT_TRUE(action("添加自选")->isVisible());
    EXPECT_FALSE(action("删除自选")->isVisible());
    EXPECT_FALSE(action("删除绘图")->isVisible());
    EXPECT_TRUE(action("关闭")->isVisible());
    window->menu()->hide();
}

TEST_F(QdDisplayManagerInputTest, MenuFollowsTheDrawingUnderTheClick)
{
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    window->show();
    ASSERT_TRUE(loaded());
    auto *chart = static_cast<QuoteDisplay::QdQuoteDisplayWidgetClass *>(window->kLineChart()->getWidget());
    // One frame lays the panes out.
    QImage frame(chart->size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&frame);
        chart->paintFrame(painter);
    }
    const QRectF plot = chart->getView().document.axes.front().plotRect;
    const auto at = [&](double fx, double fy) {
        return QPoint(int(plot.left() + fx * plot.width()), int(plot.top() + fy * plot.height()));
    };
    chart->setDrawTool(QuoteDisplay::QdDrawToolType(2));
    QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, at(0.2, 0.5));
    QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, at(0.8, 0.5));
    rightClick(chart);
    ASSERT_EQ(chart->getDrawObjects()->size(), 1);

    const auto rightClickAt = [&](const QPoint &point) {
        QMouseEvent event(QEvent::MouseButtonPress, point, chart->mapToGlobal(point), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &event);
    };
    rightClickAt(at(0.5, 0.5));
    EXPECT_TRUE(action("删除绘图")->isVisible());
    EXPECT_TRUE(action("删除绘图")->isEnabled());
    EXPECT_TRUE(action("删除全部绘图")->isVisible());
    EXPECT_FALSE(action("关闭")->isVisible());
    EXPECT_FALSE(action("添加自选")->isVisible());
    EXPECT_EQ(action("锁定绘图")->isVisible(), true);
    action("锁定绘图")->trigger();
    window->menu()->hide();

    rightClickAt(at(0.5, 0.5));
    ASSERT_TRUE(action("解锁绘图"));
    EXPECT_FALSE(action("删除绘图")->isEnabled());
    window->menu()->hide();
    // The drawing belongs to this instrument and period only.
    window->SetInstrument(instrumentOf("rb2405"), 15, 2, false);
    EXPECT_TRUE(chart->getDrawObjects()->isEmpty());
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    EXPECT_EQ(chart->getDrawObjects()->size(), 1);
}

TEST_F(QdDisplayManagerInputTest, SwitchViewSetsThePaneCount)
{
    QMenu *views = nullptr;
    for (QAction *a : window->menu()->actions())
        if (a->menu())
            views = a->menu();
    ASSERT_TRUE(views);
    const auto choose = [&](const QString &text) {
        for (QAction *a : views->actions())
            if (a->text() == text)
                a->trigger();
    };
    window->setPaneCount(1);
    ASSERT_EQ(window->kLineChart()->getAxisCount(), 1);
    choose("三图视图");
    ASSERT_EQ(window->kLineChart()->getAxisCount(), 3);
    QuoteDisplay::QdGraphParam param;
    window->kLineChart()->getGraphParam(1, param);
    EXPECT_EQ(param.type, "BAR-VO");
    window->kLineChart()->getGraphParam(2, param);
    EXPECT_EQ(param.type, "BAR-MACD");
    choose("主图");
    EXPECT_EQ(window->kLineChart()->getAxisCount(), 1);
}

TEST_F(QdDisplayManagerInputTest, LinesFollowTheCurrentAccount)
{
    window->SetInstrument(instrumentOf("rb2405"), 5, 2, false);
    TraderData account;
    account.account.current = true;
    account.account.selected = true;
    account.status = TraderStatus_Normal;
    LOCInvestorPositionModel position;
    position.instrumentId = "rb2405";
    position.position = 2;
    position.openAveragePrice = 3520;
    account.positions << position;
    LOCOrderModel order;
    order.instrumentId = "rb2405";
    order.priceType = LOCTradeOrderPriceType_LimitPrice;
    order.status = LOCTradeOrderStatusType_NoTrade;
    order.limitPrice = 3521;
    order.volume = 3;
    account.orders << order;
    window->positionChanged(&account, account.positions, TraderDataManagerTypes::PositionChangeType_Init);
    window->orderChanged(&account, account.orders, TraderDataManagerTypes::OrderChangeType_Init);
    for (auto *control : {window->kLineChart(), window->trendChart()}) {
        EXPECT_TRUE(control->getWidget()->getPositionOverlays().showLong);
        EXPECT_EQ(control->getWidget()->getOrderOverlays().size(), 1);
    }

    // Another account's news changes nothing; going offline clears the lines.
    TraderData other = account;
    other.account.current = false;
    window->traderStatusChanged(&other, TraderStatus_NotConnected);
    EXPECT_TRUE(window->kLineChart()->getWidget()->getPositionOverlays().showLong);
    window->traderStatusChanged(&account, TraderStatus_NotConnected);
    EXPECT_FALSE(window->kLineChart()->getWidget()->getPositionOverlays().showLong);
    EXPECT_TRUE(window->kLineChart()->getWidget()->getOrderOverlays().isEmpty());
}

} // namespace

