/*
 * Runs the click price window against two local servers: a TCP simulator that sends the market
 * data and an HTTP server that answers the registration and snapshot requests. The HTTP server
 * records what it receives, so the test counts requests per endpoint and compares the counts
 * before and after each step. The window's own state tells when a step has finished. The order
 * matters: servers and redirect first, then the login, then the reference data, and the window
 * last.
 */
#include "form/trade/ClickPriceInputForm.h"

#include "MarketReferenceDataRoutes.h"
#include "MarketTcpSimulatorProcess.h"
#include "custom/orderview/ClickPriceOrderListView.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "support/LocalHttpServer.h"
#include "support/MarketServerRedirect.h"
#include "support/WaitFor.h"
#include "util/PooledTask.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Upper bound in milliseconds for each wait, which covers logins and requests that finish on their
// own time.
constexpr int kLimitMs = 20000;

// The window with a real market-data manager logged into the simulator: the
// selection registers and fetches a snapshot that builds the ladder; when the
// connection drops and comes back the window registers again, without a new
// snapshot, and the simulator's pushes reach it; closing withdraws.
TEST(ClickPriceInputFormMarketSimulatorTest, RegistersAgainWhenTheMarketReturns)
{
    const QString id = QStringLiteral("rb2510");
    MarketTcpSimulatorProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--instruments"), id, QStringLiteral("--push-interval"),
                           QStringLiteral("0.1")}))
        << sim.errorText().toStdString();
    LocalHttpServer http;
    ASSERT_TRUE(http.start());
    MarketReferenceDataRoutes::serveInnerToken(http, "sim-token-1");
    MarketReferenceDataRoutes::serveInner(http, {id});
    const QString prefix = MarketReferenceDataRoutes::innerPrefix();
    // The only snapshot served: last price and bid 3500, ask 3501, one tick apart.
    LocalHttpServer::CannedResponse snapshot;
    snapshot.body = MarketReferenceDataRoutes::answer(
        {{"instrumentSnapshot", QJsonArray{QJsonObject{{"instrumentID", id},
                                             {"valid", 1},
                                             {"clearFlag", 0},
                                             {"snapshotData", QJsonObject{{"lastPrice", 3500.0},
                                                                          {"askPrice1", 3501.0},
                                                                          {"bidPrice1", 3500.0}}}}}}});
    http.route(prefix + "instrument/snapshot", snapshot);
    // Has to exist before the manager starts, so that its requests go to the local server. Being
    // declared earlier, it also outlives the manager and the window.
    const MarketServerRedirect redirect(http.port(), prefix);

    MarketManager manager(150);
    manager.outerMarketEnabled = false;
    manager.slotStartQuote("127.0.0.1", sim.port());
    ASSERT_TRUE(waitFor([&] { return manager.getStatus() == MarketManager::MarketManagerStatus_Ready; }, kLimitMs));

    MarketInstrumentManager instruments;
    InstrumentModel instrument;
    instrument.instrumentID = id;
    instrument.productID = "rb";
    instrument.exchange = "SHFE";
    instrument.productClass = "1";
    instruments.setInstruments({instrument});
    MarketProductManager products;
    ProductModel rb;
    rb.productID = "rb";
    rb.exchange = "SHFE";
    rb.tick = 1;
    rb.valid = true;
    products.setProducts({rb});
    MarketCombinationManager combinations;
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    TraderDataManager traders(&engine, &risk);
    const OrderEntryContext context{&manager, &instruments, &products, &combinations, &traders, &engine, {}, {}};

    const auto requests = [&](const QString &endpoint) {
        int count = 0;
        for (const LocalHttpServer::RecordedRequest &request : http.requests()) {
            // Registrations count only when the body names the instrument; other endpoints are
            // matched by path alone.
            if (QString::fromUtf8(request.target).startsWith(prefix + endpoint)
                && (endpoint != "quote/regist" || QString::fromUtf8(request.body).contains(id)))
                ++count;
        }
        return count;
    };
    auto window = std::make_unique<ClickPriceInputForm>(nullptr, context);
    window->resize(306, 863);
    window->show();
    ASSERT_TRUE(window->setCurrentInstrument(id));
    // Registration and snapshot are separate requests, so both results are awaited: the flag for
    // the first and the 200 ladder rows for the second.
    ASSERT_TRUE(waitFor([&] { return window->quoteRegistered && window->ladder->rows.size() == 200; }, kLimitMs));
    EXPECT_FALSE(window->waitingForQuote);
    EXPECT_EQ(requests("instrument/snapshot"), 1);
    // Taken before the connection drops, as the mark that the later registration must exceed.
    const int registered = requests("quote/regist");

    manager.slotStopQuote();
    // Waiting for the pending flag makes sure the window has noticed the drop before the market is
    // started again.
    ASSERT_TRUE(waitFor([&] { return window->reregisterPending; }, kLimitMs));
    EXPECT_FALSE(window->quoteRegistered);
    manager.slotStartQuote("127.0.0.1", sim.port());
    ASSERT_TRUE(waitFor([&] { return window->quoteRegistered && !window->reregisterPending; }, kLimitMs));
    // Only an increase is required; how many requests the return takes is left open.
    EXPECT_GT(requests("quote/regist"), registered);
    EXPECT_EQ(requests("instrument/snapshot"), 1);
    // The simulator's pushes arrive once registered again.
    const float before = window->currentQuote.lastPrice;
    // Both values are remembered because a push may repeat the last price and change only the
    // time.
    const int updates = window->currentQuote.updateTime;
    ASSERT_TRUE(waitFor([&] {
        return window->currentQuote.updateTime != updates || window->currentQuote.lastPrice != before;
    }, kLimitMs));

    // Withdrawing goes through the same endpoint as registering, so closing must add exactly one
    // request to this count.
    const int beforeClose = requests("quote/regist");
    window.reset();
    ASSERT_TRUE(waitFor([&] { return requests("quote/regist") == beforeClose + 1; }, kLimitMs));
    // Lets pooled tasks finish while the HTTP server and the managers still exist; they are locals
    // and go when the test returns.
    PooledTask::waitForDone();
    manager.slotStopQuote();
}

} // namespace
