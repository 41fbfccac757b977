// Chart windows: the GUI-thread cost of one pushed quote with nine chart
// windows open on the instrument, each merging it into its K-line and
// time-share lists and repainting its visible chart; the time a chart
// window takes to switch to the next instrument (PageDown) until the new
// chart is drawn with its history, from memory; and the same wait as the
// trader has it: a key pressed on the shown window at 1920 x 1080, its loads
// over HTTP from the market simulator, until the window's new frame is on
// the screen.
#include "form/market/QuoteDisplay/QdChartDataSource.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "manager/trade/TraderDataManager.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdQuoteDisplayWidgetClass.h"
#include "quotedisplay/QdTimeScale.h"

#include "NullRegistrar.h"
#include "message/market/HttpCommUtil.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "support/MarketSimulatorProcess.h"
#include "util/MarketServerAddress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using QuoteDisplay::QdBarType;
using QuoteDisplay::QdExchangeTime;

const QDate kDay(2026, 12, 14);

// Day sessions and a day of bars, as the loads would leave them.
void fill(QdDisplayManagerWidget &window)
{
    auto &scale = *window.sharedTimeScale();
    scale.addSegments({{QdExchangeTime::dateTime(kDay, QTime(9, 0)), QdExchangeTime::dateTime(kDay, QTime(11, 30)),
                        20261214},
                       {QdExchangeTime::dateTime(kDay, QTime(13, 30)), QdExchangeTime::dateTime(kDay, QTime(15, 0)),
                        20261214}});
    for (int minute = 0; minute < 150; ++minute) {
        QdBarType bar;
        bar.startTime = QdExchangeTime::dateTime(kDay, QTime(9, 0)).addSecs(60 * minute);
        bar.endTime = bar.startTime.addSecs(60);
        bar.open = bar.high = bar.low = bar.close = 3500 + minute % 7;
        bar.volume = 10;
        bar.average = 3500;
        bar.turnover = 35000;
        window.trendList()->UpdateBar(bar);
        if (minute % 5 == 0) {
            bar.endTime = bar.startTime.addSecs(300);
            window.kLineList()->UpdateBar(bar);
        }
    }
    window.kLineChart()->setViewRange(QdExchangeTime::dateTime(kDay, QTime(9, 0)),
                                      QdExchangeTime::dateTime(kDay, QTime(11, 30)));
    window.kLineChart()->updateData();
}

void BM_QuotePushIntoNineChartWindows(benchmark::State &state)
{
    TraderDataManager traders;
    auto registrar = std::make_shared<NullRegistrar>();
    // An address nothing listens on: the day loads fail at once.
    auto source = std::make_shared<QdChartDataSource>([](bool) { return 0; });
    std::vector<std::unique_ptr<QdDisplayManagerWidget>> windows;
    InstrumentModel instrument;
    instrument.instrumentID = QStringLiteral("rb2705");
    for (int i = 0; i < 9; ++i) {
        windows.push_back(std::make_unique<QdDisplayManagerWidget>(
            nullptr, QdDisplayManagerWidget::Services{registrar, source, &traders}));
        windows.back()->resize(800, 600);
        windows.back()->SetInstrument(instrument, 5, 2, false);
    }
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    for (auto &window : windows)
        fill(*window);

    QImage frame(800, 600, QImage::Format_ARGB32_Premultiplied);
    InstrumentQuoteModel quote;
    quote.instrumentID = instrument.instrumentID;
    quote.date = QStringLiteral("20261214");
    quote.volume = 1000;
    quote.openInterest = 5000;
    const bool repaint = state.range(0) != 0;
    int second = 0;
    for (auto _ : state) {
        // Quotes move through the morning, so bars are both updated and added.
        const int t = 9 * 3600 + (second++ % (150 * 60));
        quote.updateTime = (t / 3600) * 10000 + (t / 60 % 60) * 100 + t % 60;
        quote.lastPrice = 3500 + second % 11;
        quote.volume += 2;
        for (auto &window : windows) {
            emit window->simpleQuotePushed(quote);
            if (!repaint)
                continue;
            QPainter painter(&frame);
            static_cast<QuoteDisplay::QdQuoteDisplayWidgetClass *>(window->kLineChart()->getWidget())
                ->paintFrame(painter);
        }
    }
    state.SetItemsProcessed(state.iterations());
    windows.clear();
    QThreadPool::globalInstance()->waitForDone();
}
// Each item is one quote reaching all nine windows: the merge alone (0), and
// the merge with a repaint of each window's K-line chart (1).
BENCHMARK(BM_QuotePushIntoNineChartWindows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Two instruments of one trading day whose single session lasts `minutes`
// minutes, each with a one-minute bar for every minute, answered from memory
// at once: the benchmark measures the window, not a server.
class MemoryChartSource : public QdChartDataSource
{
public:
    explicit MemoryChartSource(int minutes)
        : QdChartDataSource([](bool) { return 1; }), minutes(minutes),
          begin(QdExchangeTime::dateTime(kDay, QTime(9, 0)).addSecs(-60 * qint64(minutes) + 6 * 3600))
    {
        for (int i = 0; i <= minutes; ++i) {
            const QDateTime at = minute(i);
            KLineModel bar;
            bar.ts = at.toMSecsSinceEpoch();
            bar.startDate = at.date().year() * 10000 + at.date().month() * 100 + at.date().day();
            bar.startTime = at.time().hour() * 100 + at.time().minute();
            bar.open = bar.close = priceAt(i);
            bar.high = bar.open + 2;
            bar.low = bar.open - 2;
            bar.volume = 10;
            bar.oi = 5000;
            bar.fin = 1;
            if (i > 0) {
                history.back().endDate = bar.startDate;
                history.back().endTime = bar.startTime;
            }
            history.push_back(bar);
            positions.push_back(minutePosition(at));
        }
        history.pop_back();
        positions.pop_back();
    }

    SegmentReply segments(const QString &, bool, int) const override
    {
        SegmentReply reply;
        reply.result = 0;
        reply.segments.push_back({begin, minute(minutes), 20261214});
        return reply;
    }

    SnapshotReply snapshot(const QString &id, bool, bool) const override
    {
        SnapshotReply reply;
        reply.result = 0;
        reply.usable = true;
        reply.quote.instrumentID = id;
        reply.quote.date = QStringLiteral("20261214");
        reply.quote.lastPrice = 3500;
        reply.quote.preSettlementPrice = 3490;
        reply.quote.volume = 100000;
        return reply;
    }

    TimeshareReply timeshare(const QString &, bool) const override
    {
        TimeshareReply reply;
        reply.result = 0;
        reply.hasEntry = true;
        for (int i = 0; i < minutes; ++i) {
            const QDateTime at = minute(i);
            TimeshareItem item;
            item.date = at.date().year() * 10000 + at.date().month() * 100 + at.date().day();
            item.time = at.time().hour() * 100 + at.time().minute();
            item.volume = 10;
            item.oi = 5000;
            item.lastPrice = float(priceAt(i));
            reply.items.append(item);
        }
        return reply;
    }

    // The minute bars before the position (yyyyMMddhhmm), the latest count.
    KLineBatch kLines(const QString &, bool, int, qint64 position, int count) const override
    {
        KLineBatch batch;
        batch.result = 0;
        batch.hasEntry = true;
        const int end = int(std::lower_bound(positions.begin(), positions.end(), position) - positions.begin());
        for (int i = std::max(0, end - count); i < end; ++i)
            batch.bars.append(history[size_t(i)]);
        return batch;
    }

private:
    QDateTime minute(int i) const { return begin.addSecs(60 * qint64(i)); }
    static double priceAt(int i) { return 3500 + (i * 37) % 23 - 11; }
    static qint64 minutePosition(const QDateTime &t)
    {
        return qint64(t.date().year()) * 100000000 + t.date().month() * 1000000 + t.date().day() * 10000 +
               t.time().hour() * 100 + t.time().minute();
    }

    int minutes;
    QDateTime begin;
    std::vector<KLineModel> history;
    std::vector<qint64> positions;
};

// PageDown in a one-minute chart of `bars` bars: from the call to the next
// instrument's chart drawn with the history its switch reads, the loads
// answering at once (no read-ahead: the window has no list to page
// through). Wall time: the loads run on the pool.
void BM_InstrumentSwitch(benchmark::State &state)
{
    const int bars = int(state.range(0));
    TraderDataManager traders;
    auto source = std::make_shared<MemoryChartSource>(bars);
    QdDisplayManagerWidget window(nullptr, QdDisplayManagerWidget::Services{std::make_shared<NullRegistrar>(),
                                                                            source, &traders});
    window.resize(1400, 800);
    window.show();
    InstrumentModel instruments[2];
    instruments[0].instrumentID = QStringLiteral("rb2705");
    instruments[1].instrumentID = QStringLiteral("rb2709");
    auto *chart = static_cast<QuoteDisplay::QdQuoteDisplayWidgetClass *>(window.kLineChart()->getWidget());
    QImage frame(chart->size(), QImage::Format_ARGB32_Premultiplied);
    int next = 0;
    const auto shown = [&] {
        QElapsedTimer waited;
        waited.start();
        // The next chart with the history its switch reads: the whole day
        // of a range request before the switch read ahead and in one go,
        // the newest screenful and more after it.
        while (window.isLoading() || window.kLineList()->getCount() == 0 ||
               window.currentInstrument().instrumentID != instruments[next].instrumentID) {
            if (waited.elapsed() > 60000) {
                state.SkipWithError("the chart did not load its bars");
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        QPainter painter(&frame);
        chart->paintFrame(painter);
    };
    window.SetInstrument(instruments[0], 1, 2, true);
    shown();
    next = 1;
    for (auto _ : state) {
        window.SetInstrument(instruments[next], -1, 2, true);
        shown();
        next = 1 - next;
    }
    state.counters["bars"] = bars;
    state.SetItemsProcessed(state.iterations());
    window.NoRegistMarket();
    QThreadPool::globalInstance()->waitForDone();
}
// Each item is one switch; the figure to meet is 100 ms at 10,000 bars.
BENCHMARK(BM_InstrumentSwitch)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The simulator's reads, timed: how much of the trader's wait is the server.
class TimedChartSource : public QdChartDataSource
{
public:
    TimedChartSource()
        : QdChartDataSource([](bool) { return 1; })
    {
    }

    template<typename Read>
    auto timed(Read read) const
    {
        QElapsedTimer clock;
        clock.start();
        auto reply = read();
        ++requests;
        waitedUs += clock.nsecsElapsed() / 1000;
        return reply;
    }

    KLineBatch kLines(const QString &id, bool outer, int period, qint64 position, int count) const override
    {
        return timed([&] { return QdChartDataSource::kLines(id, outer, period, position, count); });
    }
    SegmentReply segments(const QString &id, bool outer, int tradingDay) const override
    {
        return timed([&] { return QdChartDataSource::segments(id, outer, tradingDay); });
    }
    SnapshotReply snapshot(const QString &id, bool outer, bool backup) const override
    {
        return timed([&] { return QdChartDataSource::snapshot(id, outer, backup); });
    }
    TimeshareReply timeshare(const QString &id, bool outer) const override
    {
        return timed([&] { return QdChartDataSource::timeshare(id, outer); });
    }

    mutable std::atomic<int> requests{0};
    mutable std::atomic<qint64> waitedUs{0};
};

// The simulator's products and one instrument of each, as the reference
// data gives them: what PageDown steps through in a list of main contracts.
void installSimulatorInstruments()
{
    struct Product
    {
        const char *id;
        const char *name;
        const char *exchange;
        float tick;
        quint8 decimals;
        const char *instrument;
    };
    const Product products[] = {
        {"rb", "螺纹钢", "SHFE", 1, 0, "rb2405"},       {"m", "豆粕", "DCE", 1, 0, "m2405"},
        {"i", "铁矿石", "DCE", 0.5f, 1, "i2405"},       {"IF", "沪深300股指", "CFFEX", 0.2f, 1, "IF2402"},
        {"T", "十年期国债", "CFFEX", 0.005f, 3, "T2406"}, {"au", "黄金", "SHFE", 0.02f, 2, "au2405"},
        {"cu", "铜", "SHFE", 10, 0, "cu2405"},          {"sc", "原油", "INE", 0.1f, 1, "sc2405"},
    };
    QList<ProductModel> productList;
    QList<InstrumentModel> instruments;
    for (const Product &p : products) {
        ProductModel product;
        product.productID = QString::fromLatin1(p.id);
        product.name = QString::fromUtf8(p.name);
        product.exchange = QString::fromLatin1(p.exchange);
        product.tick = p.tick;
        product.tickDecimals = p.decimals;
        product.valid = true;
        productList << product;
        InstrumentModel instrument;
        instrument.instrumentID = QString::fromLatin1(p.instrument);
        instrument.productID = product.productID;
        instrument.exchange = product.exchange;
        instrument.instrumentName = product.name + instrument.instrumentID.mid(product.productID.size());
        instrument.tickDecimals = p.decimals;
        instruments << instrument;
    }
    MarketProductManager::instance()->setProducts(productList);
    MarketInstrumentManager::instance()->setInstruments(instruments);
    MarketInstrumentManager::instance()->setCurrentInstrumentList(instruments);
}

// PageDown on the chart window as the trader has it: shown at 1920 x 1080
// on a display, with its quote panel and time-and-sales, its sessions,
// snapshot, time-share and history read over HTTP from the market simulator
// (a live session open now); from the key to the frame on the screen that
// shows the next instrument's chart with its history. Wall time; the
// counters tell how much of it the simulator's answers took.
void BM_PageDownToTheChartOnScreen(benchmark::State &state)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    MarketSimulatorProcess simulator;
    if (!MarketSimulatorProcess::pythonAvailable() || !simulator.start({QStringLiteral("--live-session")})) {
        state.SkipWithError("the market simulator did not start");
        return;
    }
    const MarketServerAddress savedInner = currentInnerMarketServer;
    currentInnerMarketServer.IP = QStringLiteral("127.0.0.1");
    currentInnerMarketServer.HttpPort = simulator.marketPort();
    currentInnerMarketServer.Url = MarketSimulatorProcess::prefix();
    installSimulatorInstruments();
    TraderDataManager traders;
    auto source = std::make_shared<TimedChartSource>();
    QdDisplayManagerWidget window(nullptr, QdDisplayManagerWidget::Services{std::make_shared<NullRegistrar>(),
                                                                            source, &traders});
    window.resize(1920, 1080);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window was never shown");
        return;
    }
    auto *chart = static_cast<QuoteDisplay::QdQuoteDisplayWidgetClass *>(window.kLineChart()->getWidget());
    // The layout each frame on the screen was painted from.
    uint64_t swappedLayout = 0;
    int swaps = 0;
    // The first frame on the screen after the key that shows the next
    // instrument with bars, whatever reads are still out.
    QString expected;
    QElapsedTimer sinceKey;
    qint64 firstFrameNs = -1;
    QObject::connect(chart, &QOpenGLWidget::frameSwapped, chart, [&] {
        swappedLayout = chart->getView().layoutSerial;
        ++swaps;
        if (firstFrameNs < 0 && !expected.isEmpty() && window.currentInstrument().instrumentID == expected
            && window.kLineList()->getCount() > 0)
            firstFrameNs = sinceKey.nsecsElapsed();
    });
    // The window shows the instrument's K-line history, and the frame on
    // the screen was painted from its layout. A timer wakes the wait while
    // the window is idle; the wait itself sleeps, leaving the processors to
    // the loads.
    QTimer wake;
    wake.start(2);
    const auto onScreen = [&](const QString &id) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (window.currentInstrument().instrumentID == id && window.kLineList()->getCount() > 0 &&
                swaps > 0 && swappedLayout == chart->getView().layoutSerial)
                return true;
            if (waited.elapsed() > 60000)
                return false;
        }
    };
    const QList<InstrumentModel> list = MarketInstrumentManager::instance()->currentInstrumentList();
    window.SetInstrument(list.first(), int(state.range(0)), 2, false);
    if (!onScreen(list.first().instrumentID)) {
        state.SkipWithError("the first chart never showed");
        return;
    }
    int shown = 0;
    int requests = 0;
    qint64 waitedUs = 0;
    qint64 firstFramesNs = 0;
    for (auto _ : state) {
        // A trader reads the chart before the next key.
        QTest::qWait(1000);
        const QString next = list[(++shown) % list.size()].instrumentID;
        source->requests = 0;
        source->waitedUs = 0;
        expected = next;
        firstFrameNs = -1;
        sinceKey.start();
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(chart, Qt::Key_PageDown);
        if (!onScreen(next)) {
            state.SkipWithError("the next chart never showed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        requests += source->requests;
        waitedUs += source->waitedUs;
        firstFramesNs += std::max<qint64>(firstFrameNs, 0);
    }
    const double switches = std::max<double>(1, double(state.iterations()));
    state.counters["requests"] = requests / switches;
    state.counters["server_ms"] = waitedUs / 1000.0 / switches;
    state.counters["first_frame_ms"] = firstFramesNs / 1e6 / switches;
    state.SetItemsProcessed(state.iterations());
    window.NoRegistMarket();
    QThreadPool::globalInstance()->waitForDone();
    currentInnerMarketServer = savedInner;
}
// Periods of 5 and 1 minutes; each item is one PageDown.
BENCHMARK(BM_PageDownToTheChartOnScreen)->Arg(5)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(24);

} // namespace

int main(int argc, char **argv)
{
    // On a display (xvfb-run) the window is drawn as on the trader's screen;
    // elsewhere offscreen, where the on-screen benchmark skips itself.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
