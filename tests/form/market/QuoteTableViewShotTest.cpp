/*
 * Fills the real table view with ten varied instruments and takes two pictures of it, one at the
 * left end and one scrolled to the right. Each sample becomes an instrument, a product and a
 * stored quote; the first two go into the shared managers and the quote into the recording
 * registrar, which pushes it once the model registers the row. The test waits for the last row's
 * price before it grabs the view. It checks that the rows were filled and the images exist, and
 * leaves the looks to whoever opens the PNG files.
 */
#include "form/market/QuoteTableView.h"

#include "form/market/QuoteTableModel.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "RecordingRegistrar.h"
#include "QuoteTestData.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// One table row before it is split into instrument, product and quote. The name is UTF-8 and has
// to be read as such.
struct Sample
{
    const char *id;
    const char *product;
    const char *exchange;
    const char *name;
    float last;
    float preSettlement;
};

// Renders a filled quote table as the workspace shows it (dark theme) and,
// when VK_VIEWS_SHOT_DIR names a folder, saves it there as a PNG.
TEST(QuoteTableViewShotTest, RendersAFilledTable)
{
    // The rows differ in what they make the table draw: prices above, below and equal to the
    // settlement, a combination with a negative price, a last price of zero, one that is absent,
    // and instruments with differing decimals.
    const Sample samples[] = {
        {"rb2501", "rb", "SHFE", "螺纹钢2501", 3620, 3580},
        {"rb2505", "rb", "SHFE", "螺纹钢2505", 3550, 3580},
        {"ag2412", "ag", "SHFE", "白银2412", 7730, 7730},
        {"au2412", "au", "SHFE", "黄金2412", 612.42f, 610.5f},
        {"m2501", "m", "DCE", "豆粕2501", 2950, 3001},
        {"SP m2501&m2505", "SP m&m", "DCE", "豆粕价差", -12, 4},
        {"SR501", "SR", "CZCE", "白糖501", 0, 5900},
        {"IF2412", "IF", "CFFEX", "沪深300 2412", 3921.6f, 3900},
        {"sc2501", "sc", "INE", "原油2501", InstrumentQuoteModel::absentPrice, 560.1f},
        {"CL2501.NYMEX", "CL.NYMEX", "NYMEX", "美原油2501", 70.12f, 69.8f},
    };
    auto registrar = std::make_shared<RecordingRegistrar>();
    QList<InstrumentModel> list;
    QList<ProductModel> products;
    for (const Sample &sample : samples) {
        InstrumentModel instrument = quoteTestInstrument(sample.id, sample.product, sample.exchange);
        instrument.instrumentName = QString::fromUtf8(sample.name);
        list.append(instrument);
        ProductModel product;
        product.productID = sample.product;
        product.exchange = sample.exchange;
        product.name = sample.product;
        product.valid = true;
        // Two decimals for ids starting with au or CL, one for IF and none for the rest, so
        // CL2501.NYMEX shows 70.12 and rb2501 shows 3620.
        product.tickDecimals = QString(sample.id).startsWith("au") || QString(sample.id).startsWith("CL") ? 2 : (QString(sample.id).startsWith("IF") ? 1 : 0);
        products.append(product);
        InstrumentQuoteModel quote = quoteTestQuote(sample.id, sample.last, sample.preSettlement);
        // An absent last price stands for an instrument without trades, so the bid, ask, high, low
        // and the counts are made absent too; otherwise the helper's own values would fill those
        // cells.
        if (sample.last == InstrumentQuoteModel::absentPrice) {
            quote.bidPrice1 = quote.askPrice1 = quote.highestPrice = quote.lowestPrice = sample.last;
            quote.volume = quote.openInterest = -1;
            quote.turnover = -1;
        }
        registrar->store(quote);
    }
    // The managers must be filled before the list is shown, because the decimals come from the
    // product data. Without it the last price would have three decimals and the wait for "70.12"
    // would fail.
    MarketInstrumentManager::instance()->setInstruments(list);
    MarketInstrumentManager::instance()->setMainInstruments({list.at(0), list.at(4)}, false);
    MarketProductManager::instance()->setProducts(products);

    // Nothing is sorted here, so the snapshot fetcher can return an empty list.
    QuoteTableView view(nullptr, new QuoteTableModel(nullptr, registrar, [](const QStringList &, const QStringList &) {
        return QuoteSnapshotFetcher::Pairs();
    }));
    view.setStyleSheet(QStringLiteral("QTableView { background: black; color: rgb(220,220,10); gridline-color: rgb(50,50,50); }"
                                      "QHeaderView::section { background: rgb(30,30,30); color: white; border: 0; }"));
    view.resize(1400, 360);
    view.show();
    view.quoteModel()->setInstrumentList(list, true);
    // Row 9 is the last sample. Waiting for its text as well as for the end of the update makes
    // sure the pushes have reached the cells.
    ASSERT_TRUE(waitFor([&] {
        return !view.quoteModel()->updatePending() && view.quoteModel()->index(9, 2).data().toString() == "70.12";
    }));
    view.setCurrentIndex(view.quoteModel()->index(2, 1));
    QCoreApplication::processEvents();
    const QImage image = view.grab().toImage();
    // Scrolled to the right end: the name column stays over the others.
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
    // Lets the view handle the scroll before the second picture is taken.
    QCoreApplication::processEvents();
    const QImage scrolled = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_FALSE(scrolled.isNull());
    const QString folder = qEnvironmentVariable("VK_VIEWS_SHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(QDir(folder).filePath("quote-table.png")));
        EXPECT_TRUE(scrolled.save(QDir(folder).filePath("quote-table-scrolled.png")));
    }
}

} // namespace
