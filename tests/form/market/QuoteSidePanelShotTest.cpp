/*
 * Builds the chart window's side column from real widgets, feeds it made-up market data and checks
 * that it can be drawn. The instrument and product managers are shared singletons and are filled
 * first, so the widgets find their reference data there. A full quote then goes to the snapshot
 * panel and forty deals to the list below it. After a few event rounds the window is grabbed as an
 * image. The image is checked only for being there; how it looks is judged by eye from the saved
 * picture.
 */
#include "form/market/QuoteButtonListWidget.h"
#include "form/market/QuoteSnapshotWidget.h"
#include "form/market/QuoteTraderDetailListView.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"

#include "QuoteTestData.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Renders the chart window's right-hand column (snapshot panel over time and
// sales) under a category bar, dark as the chart window shows them, and, when
// VK_VIEWS_SHOT_DIR names a folder, saves it there as a PNG.
TEST(QuoteSidePanelShotTest, RendersSnapshotTimeAndSalesAndButtonBar)
{
    InstrumentModel instrument = quoteTestInstrument("cu2506", "cu", "SHFE");
    instrument.instrumentName = QStringLiteral("沪铜2506");
    MarketInstrumentManager::instance()->setInstruments({instrument});
    ProductModel product;
    product.productID = "cu";
    product.name = "沪铜";
    product.valid = true;
    MarketProductManager::instance()->setProducts({product});

    QWidget window;
    window.setStyleSheet("QWidget { background: black; color: white; }"
                         "QPushButton { background: rgb(40,40,40); color: white; border: 1px solid rgb(90,90,90); }"
                         "QPushButton:checked { background: rgb(120,20,20); }");
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new QuoteButtonListWidget(&window, true);
    auto *snapshot = new QuoteSnapshotWidget(&window);
    auto *deals = new QuoteTraderDetailListView(&window);
    layout->addWidget(bar);
    layout->addWidget(snapshot);
    // The stretch of 1 gives the deal list the height that the bar and the snapshot panel leave
    // over.
    layout->addWidget(deals, 1);
    window.resize(300, 900);
    window.show();
    bar->resize(280, 30);
    bar->setButtons({{"自选", "custom"}, {"主力", "main"}, {"上期所", "SHFE"}, {"大商所", "DCE"}});
    bar->selectValue("main", false);

    InstrumentQuoteModel quote = quoteTestQuote("cu2506", 78420, 78250);
    float bid = 78410, ask = 78420;
    quote.bidPrice1 = bid;
    quote.askPrice1 = ask;
    quote.bidPrice2 = bid - 10, quote.bidPrice3 = bid - 20, quote.bidPrice4 = bid - 30, quote.bidPrice5 = bid - 40;
    quote.askPrice2 = ask + 10, quote.askPrice3 = ask + 20, quote.askPrice4 = ask + 30, quote.askPrice5 = ask + 40;
    // 30 bid against 10 ask gives a bid share of 30 / 40 = 75%. The -1 for level 4 puts one absent
    // volume among the real ones.
    quote.bidVolume1 = 30, quote.askVolume1 = 10;
    quote.bidVolume2 = 5, quote.bidVolume3 = 8, quote.bidVolume4 = -1, quote.bidVolume5 = 2;
    quote.askVolume2 = 4, quote.askVolume3 = 9, quote.askVolume4 = 1, quote.askVolume5 = 6;
    quote.upperLimitPrice = 84500, quote.lowerLimitPrice = 72000;
    quote.lowestPrice = 78100;
    snapshot->showQuote("cu2506", quote, 0);
    // The remainders cycle the variants through the list: prices run from 78240 to 78260, so they
    // fall below, on and above the settlement of 78250, while oi takes -1, 0 and 1 and property 0
    // to 5. Deals are 3 seconds apart, from 10:15:00 to 10:16:57.
    for (int i = 0; i < 40; ++i) {
        InstrumentDealDetailModel deal;
        deal.tradingTimeText = QTime(10, 15).addSecs(i * 3).toString("hh:mm:ss");
        deal.tradingPrice = 78240 + (i % 5) * 5;
        deal.volume = 1 + i % 7;
        deal.oi = (i % 3) - 1;
        deal.property = i % 6;
        deals->instrumentDealDetailChanged(deal, quote);
    }
    // The bar's new layout reaches the window's layout one event round later.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    EXPECT_GT(bar->height(), 0);
    const QImage image = window.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString folder = qEnvironmentVariable("VK_VIEWS_SHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(QDir(folder).filePath("quote-side-panel.png")));
    }
}

} // namespace
