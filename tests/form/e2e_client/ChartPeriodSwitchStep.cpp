/*
 * Waits until the open chart has seen one whole minute of trading, switches the period away and
 * back, and checks that the reloaded bar of that minute has volume. It then saves pictures of this
 * chart and of two other instruments. Time is read from the chart's quotes and not from the
 * computer's clock. Each failed ASSERT leaves the function, so the pictures after it are not
 * taken.
 */
#include "ChartPeriodSwitchStep.h"

#include "form/MainForm.h"
#include "form/RepaintPacer.h"
#include "form/market/QuoteDisplay/QdBarMerger.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "form/market/QuoteForm.h"
#include "form/market/StackedWidgetShowType.h"
#include "quotedisplay/QdBarList.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

constexpr int kLoadMs = 90000;

// Takes the first visible quote form whose chart already has an instrument; null when there is
// none, which the caller asserts against.
QuoteForm *shownChart(MainForm &form)
{
    for (QuoteForm *quotes : form.findChildren<QuoteForm *>()) {
        if (quotes->isVisible() && quotes->chartWindow &&
            !quotes->chartWindow->currentInstrument().instrumentID.isEmpty())
            return quotes;
    }
    return nullptr;
}

// The time of the latest quote: the demo's clock as the chart reads it.
QDateTime marketNow(const QdDisplayManagerWidget &chart)
{
    return QdBarMerger::quoteTime(chart.currentQuote());
}

bool showPeriod(QuoteForm &quotes, const QString &id, int period)
{
    quotes.showInstrument(id, period, StackedWidgetShowType_KLine);
    QdDisplayManagerWidget &chart = *quotes.chartWindow;
    // The quote must belong to the instrument too: right after a change the chart may still hold
    // the previous one's, and marketNow() would read its time.
    return waitFor([&] {
        return chart.currentKLineType() == period && !chart.isLoading() && chart.kLineList()->getCount() > 0 &&
               chart.currentQuote().instrumentID == id;
    }, kLoadMs);
}

} // namespace

void shootChartAfterPeriodSwitch(MainForm &form)
{
    const QString folder = qEnvironmentVariable("VK_CLIENT_RUN_SCREENSHOTS");
    // Without the folder the whole step is left out, its checks as well as its pictures.
    if (folder.isEmpty())
        return;
    QuoteForm *quotes = shownChart(form);
    ASSERT_NE(quotes, nullptr);
    QdDisplayManagerWidget &chart = *quotes->chartWindow;
    const QString id = chart.currentInstrument().instrumentID;
    ASSERT_TRUE(waitFor([&] { return marketNow(chart).isValid(); }, kLoadMs));
    // A whole minute the market trades while the chart shows it live.
    const QDateTime since = QdBarMerger::wholeMinute(marketNow(chart)).addSecs(60);
    // With a quote at 10:00:25 the minute runs from 10:01:00 to 10:02:00; the one already under
    // way is passed over because the chart may have seen only part of it.
    const QDateTime until = since.addSecs(60);
    // The end lies up to 120 seconds ahead, more than kLoadMs allows, so this wait has a longer
    // limit.
    ASSERT_TRUE(waitFor([&] { return marketNow(chart) >= until; }, 150000));
    // The detour over 15 makes the return to 1 a real switch of period.
    ASSERT_TRUE(showPeriod(*quotes, id, 15));
    ASSERT_TRUE(showPeriod(*quotes, id, 1));
    int traded = 0;
    for (const QuoteDisplay::QdBarType &bar : *chart.kLineList()) {
        // Keeps only bars wholly inside the minute. Exactly one must remain: a missing bar would
        // give 0 and a doubled one 2.
        if (bar.startTime < since || bar.endTime > until)
            continue;
        ++traded;
        EXPECT_GT(bar.volume, 0) << bar.startTime.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(traded, 1);

    // Posted layout work runs first, then the pacer must let go of held repaints, or the picture
    // could show an older state.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const RepaintPacer *pacer = form.findChild<RepaintPacer *>();
    ASSERT_NE(pacer, nullptr);
    ASSERT_TRUE(waitFor([&] { return !pacer->holdsRepaints(); }, kLoadMs));
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QDir(folder).filePath(QStringLiteral("client-1920x1080-chart-after-period-switch.png")));
    // The chart window alone: the floating trading window covers part of it
    // on the screen.
    chart.grab().save(QDir(folder).filePath(QStringLiteral("chart-after-period-switch.png")));
    // A bond future's tick of 0.005: price and MACD axes with its decimals.
    ASSERT_TRUE(showPeriod(*quotes, QStringLiteral("T2406"), 5));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return !pacer->holdsRepaints(); }, kLoadMs));
    chart.grab().save(QDir(folder).filePath(QStringLiteral("chart-T2406.png")));
    // Rebar's one-minute chart with the live bar the quotes build.
    ASSERT_TRUE(showPeriod(*quotes, QStringLiteral("rb2405"), 1));
    const QDateTime shownAt = marketNow(chart);
    // Ten seconds of market time let quotes reach the live bar before the picture is taken.
    ASSERT_TRUE(waitFor([&] { return marketNow(chart) >= shownAt.addSecs(10); }, kLoadMs));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitFor([&] { return !pacer->holdsRepaints(); }, kLoadMs));
    chart.grab().save(QDir(folder).filePath(QStringLiteral("chart-rb2405-live.png")));
}
