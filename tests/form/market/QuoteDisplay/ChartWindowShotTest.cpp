/*
 * Loads one instrument into a QdDisplayManagerWidget from the simulator, waits until both bar
 * lists are filled, then renders the two pages in turn and checks that each chart has been drawn.
 */
#include "form/market/QuoteDisplay/QdChartDataSource.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "manager/trade/TraderDataManager.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidgetClass.h"

#include "../RecordingRegistrar.h"
#include "ChartSimulatorFixture.h"
#include "support/WaitFor.h"
#include "util/PooledTask.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

using ChartWindowShotTest = ChartSimulatorFixture;

// The chart window as loaded from the simulated market: each page rendered
// with its chart painted in place (the chart's own surface is OpenGL, which
// the offscreen platform does not draw), and, when VK_VIEWS_SHOT_DIR names
// a folder, saved there as PNGs.
TEST_F(ChartWindowShotTest, RendersBothPagesFromTheSimulator)
{
    // Declared before the window, which holds a pointer to it, and so destroyed after it.
    TraderDataManager traders;
    QdDisplayManagerWidget window(nullptr, QdDisplayManagerWidget::Services{
                                               std::make_shared<RecordingRegistrar>(),
                                               std::make_shared<QdChartDataSource>([](bool) { return 1; }),
                                               &traders});
    window.resize(1047, 747);
    window.show();
    InstrumentModel instrument;
    instrument.instrumentID = "rb2405";
    instrument.instrumentName = QStringLiteral("螺纹钢2405");
    window.SetInstrument(instrument, 5, 2, false);
    // An idle window alone would not do, since both pages need bars to paint.
    ASSERT_TRUE(waitFor([&] {
        return !window.isLoading() && window.trendList()->getCount() > 0 && window.kLineList()->getCount() > 0;
    }, 20000));

    const QString folder = qEnvironmentVariable("VK_VIEWS_SHOT_DIR");
    auto *pages = window.findChild<QStackedWidget *>("stackedWidget");
    for (int page : {0, 1}) {
        pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        QImage image = window.grab().toImage();
        ASSERT_FALSE(image.isNull());
        auto *chart = static_cast<QuoteDisplay::QdQuoteDisplayWidgetClass *>(window.currentControl()->getWidget());
        QPainter painter(&image);
        // Moves the origin to the chart's corner in the window, so the frame lands where the grab
        // left its place.
        painter.translate(chart->mapTo(&window, QPoint(0, 0)));
        chart->paintFrame(painter);
        painter.end();
        // The painted chart is not one flat colour.
        const QImage plot = image.copy(QRect(chart->mapTo(&window, QPoint(0, 0)), chart->size()));
        // Compares every seventh pixel of the middle column with this one and stops at the first
        // that differs.
        const QRgb first = plot.pixel(plot.width() / 2, 5);
        bool varied = false;
        for (int y = 0; y < plot.height() && !varied; y += 7)
            varied = plot.pixel(plot.width() / 2, y) != first;
        EXPECT_TRUE(varied) << page;
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            EXPECT_TRUE(image.save(QDir(folder).filePath(page == 0 ? "chart-window-kline.png"
                                                                   : "chart-window-timeshare.png")));
        }
    }
    // Pooled work has to end while the window and the traders still exist, and before TearDown
    // changes the server address back.
    window.NoRegistMarket();
    PooledTask::waitForDone();
}

} // namespace
