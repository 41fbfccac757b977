#include "form/market/QuoteTraderDetailListView.h"
#include "form/market/QuoteTraderDetailMainView.h"
#include "manager/market/IQuoteDataListener.h"
#include "LiveMarket.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <mutex>

namespace {

constexpr int kLimitMs = LiveMarket::limitMs;

// The pushes of one instrument in the order the market thread hands them
// over: each deal with the open interest of the two quotes before it.
class DealRecorder : public IQuoteDataListener
{
public:
    struct Deal
    {
        InstrumentDealDetailModel deal;
        qint32 openInterestChange = 0;
    };

    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override
    {
        std::lock_guard<std::mutex> guard(lock);
        openInterest << quote.openInterest;
        last = quote;
    }
    void onDealDetailPushed(InstrumentDealDetailModel deal) override
    {
        std::lock_guard<std::mutex> guard(lock);
        if (openInterest.size() >= 2)
            deals.append({deal, openInterest.at(openInterest.size() - 1) - openInterest.at(openInterest.size() - 2)});
    }
    QList<Deal> recorded()
    {
        std::lock_guard<std::mutex> guard(lock);
        return deals;
    }
    InstrumentQuoteModel quote()
    {
        std::lock_guard<std::mutex> guard(lock);
        return last;
    }

private:
    std::mutex lock;
    QList<qint32> openInterest;
    QList<Deal> deals;
    InstrumentQuoteModel last;
};

// The time and sales beside a chart, fed by a market-data manager logged into
// the simulator: 仓差 is what each deal changed of the open interest, and it
// fits its column.
TEST(QuoteTraderDetailSimulatorTest, OpenInterestColumnShowsEachDealsChangeWhole)
{
    const QStringList ids = {QStringLiteral("rb2510")};
    LiveMarket market;
    ASSERT_TRUE(market.start(ids, QStringLiteral("0.05")));
    MarketManager &manager = market.manager;
    DealRecorder recorder;
    ASSERT_TRUE(manager.registQuote(&recorder, QuoteRegistType_Full, true, ids, nullptr));
    ASSERT_TRUE(waitFor([&] { return recorder.recorded().size() >= 3; }, kLimitMs));
    manager.registQuote(&recorder, QuoteRegistType_DeregistFull, false, ids, nullptr);

    QuoteTraderDetailListView list;
    list.resize(300, 287);
    list.show();
    const QList<DealRecorder::Deal> deals = recorder.recorded();
    for (const DealRecorder::Deal &recorded : deals)
        list.instrumentDealDetailChanged(recorded.deal, recorder.quote());
    QuoteTraderDetailMainView *view = list.view();
    ASSERT_EQ(view->deals.size(), deals.size());
    const int cellWidth = view->paintCells.at(3).rect.width();
    for (const DealRecorder::Deal &recorded : deals) {
        EXPECT_EQ(recorded.deal.oi, recorded.openInterestChange);
        EXPECT_LE(QFontMetrics(view->rowFont).horizontalAdvance(QString::number(recorded.deal.oi)), cellWidth)
            << recorded.deal.oi;
    }
}

} // namespace
