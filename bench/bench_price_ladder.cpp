// Price ladder: one repaint of a 40-row ladder with working orders and the
// position mark, and the cost of one account notification (orders changed,
// or a pushed quote) reaching 10 open click-price windows.
#include "custom/orderview/ClickPriceOrderListMainView.h"
#include "custom/orderview/ClickPriceOrderListView.h"
#include "form/trade/ClickPriceInputForm.h"
#include "form/trade/ClickPriceOrderPlanner.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The quote is fixed, so runs are comparable: the last price equals the bid at 3500, one tick of 1
// below the ask.
InstrumentQuoteModel rebarQuote()
{
    InstrumentQuoteModel quote;
    quote.instrumentID = "rb2510";
    quote.lastPrice = 3500;
    quote.askPrice1 = 3501;
    quote.askVolume1 = 12;
    quote.bidPrice1 = 3500;
    quote.bidVolume1 = 9;
    quote.highestPrice = 3510;
    quote.lowestPrice = 3490;
    return quote;
}

// Order i is priced 3480 + i % 40, so prices cover 3480 to 3519 and repeat after forty orders.
// Forty is even, so all orders at one price share a direction. For example, order 41 has direction
// '1', price 3481 and 1 + 41 % 3 = 3 remaining. With 100 orders, 3480 to 3499 hold three each and
// the higher prices two.
QList<LOCOrderModel> workingOrders(int count)
{
    QList<LOCOrderModel> orders;
    for (int i = 0; i < count; ++i) {
        LOCOrderModel order;
        order.instrumentId = "rb2510";
        order.direction = LOCTradeDirectionType(i % 2 ? '1' : '0');
        order.limitPrice = 3480 + i % 40;
        order.volumeRemaining = 1 + i % 3;
        order.status = LOCTradeOrderStatusType('0');
        order.orderKey = QString::number(i);
        orders.append(order);
    }
    return orders;
}

void BM_PaintLadderOf40Rows(benchmark::State &state)
{
    ClickPriceOrderListView host;
    // The height is 26 + 40 * 26 = 1066 pixels, which leaves forty rows of 26 besides one strip of
    // the same height.
    host.resize(300, 26 + 40 * 26);
    const InstrumentQuoteModel quote = rebarQuote();
    // The view gets its quote and instrument from these two callbacks, so no market manager is
    // needed. The quote is captured by reference and is valid only while this function runs.
    host.mainView->quoteSnapshot = [&quote](const QString &) { return quote; };
    host.mainView->findInstrument = [](const QString &id, bool *found) {
        *found = true;
        InstrumentModel instrument;
        instrument.instrumentID = id;
        return instrument;
    };
    host.setPriceRows(ClickPriceOrderPlanner::ladderRows(quote, 1, 0));
    AccountOrderHolder orders;
    orders.orders = workingOrders(100);
    AccountPositionHolder positions;
    positions.positions = {LOCInvestorPositionModel()};
    positions.positions.first().instrumentId = "rb2510";
    // Both lists hold pointers to holders on this stack, so the holders must stay in place while
    // the view paints.
    host.mainView->setAccountOrders({&orders});
    host.mainView->setAccountPositions({&positions});
    // The row is counted from the first visible one, which is read after the price rows are set.
    host.mainView->hoverRow = host.mainView->firstVisibleRow + 5;
    host.mainView->hoverZone = 0;
    QImage image(host.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        host.mainView->paintView(&painter);
    }
    // An item is one visible row, so the reported rate is rows per second and not repaints.
    state.SetItemsProcessed(state.iterations() * host.mainView->visibleRowCount);
}
BENCHMARK(BM_PaintLadderOf40Rows);

// Ten windows over one trader-data manager with two accounts.
struct TenWindows
{
    // The windows get raw pointers to these managers. Members are destroyed in reverse order, so
    // declaring the windows after the managers makes the windows go first. The trader data
    // likewise needs the engine and risk settings declared before it.
    MarketManager market{150};
    MarketInstrumentManager instruments;
    MarketProductManager products;
    MarketCombinationManager combinations;
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    TraderDataManager traders{&engine, &risk};
    std::vector<std::unique_ptr<ClickPriceInputForm>> windows;
    TraderData *account = nullptr;

    TenWindows()
    {
        InstrumentModel rebar;
        rebar.instrumentID = "rb2510";
        rebar.productID = "rb";
        rebar.exchange = "SHFE";
        rebar.productClass = "1";
        rebar.priceTick = 1;
        instruments.setInstruments({rebar});
        ProductModel product;
        product.exchange = "SHFE";
        product.productID = "rb";
        product.tick = 1;
        product.valid = true;
        products.setProducts({product});
        // The pointer is overwritten on each pass and ends at account 2, which then receives the
        // 200 orders and is the one named in the order notifications.
        for (qint64 id : {1, 2}) {
            AccountModel model;
            model.id = id;
            model.accountName = QStringLiteral("acc%1").arg(id);
            model.selected = true;
            account = traders.addAccount(model);
        }
        account->orders = workingOrders(200);
        const OrderEntryContext context{
            &market,
            &instruments,
            &products,
            &combinations,
            &traders,
            &engine,
            [](IQuoteDataListener *, QuoteRegistType, bool, const QStringList &, MarketManager::RegistCallback) {
                // Registration is refused and the snapshot below is empty, so the windows receive
                // quotes only when a benchmark calls their slot.
                return false;
            },
            [](const QString &) { return std::optional<InstrumentQuoteModel>(); }};
        for (int i = 0; i < 10; ++i) {
            windows.push_back(std::make_unique<ClickPriceInputForm>(nullptr, context));
            windows.back()->setCurrentInstrument("rb2510");
        }
    }
};

// The windows are built once, outside the timed loop, and are called directly one after another.
// An item is one notification delivered to all ten, so the cost for one window is a tenth of it.
void BM_OrderNotificationTo10Windows(benchmark::State &state)
{
    TenWindows setup;
    for (auto _ : state) {
        for (auto &window : setup.windows)
            window->orderChanged(setup.account, {}, TraderDataManagerTypes::OrderChangeType(1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrderNotificationTo10Windows);

void BM_QuoteNotificationTo10Windows(benchmark::State &state)
{
    TenWindows setup;
    InstrumentQuoteModel quote = rebarQuote();
    for (auto _ : state) {
        // The price changes on every pass, so no quote repeats the last price before it. It starts
        // at 3501, climbs to 3601, then falls back to 3400 and climbs again.
        quote.lastPrice = quote.lastPrice > 3600 ? 3400 : quote.lastPrice + 1;
        for (auto &window : setup.windows)
            window->slotInstrumentSimpleQuoteReceived(quote);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuoteNotificationTo10Windows);

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin while the application object is constructed, so this must
    // come first. The offscreen platform lets the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
