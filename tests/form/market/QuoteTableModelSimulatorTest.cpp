#include "form/market/QuoteTableModel.h"

#include "form/market/MarketQuoteRegistrar.h"
#include "manager/market/MarketManager.h"
#include "MarketReferenceDataRoutes.h"
#include "MarketTcpSimulatorProcess.h"
#include "QuoteTestData.h"
#include "support/LocalHttpServer.h"
#include "support/WaitFor.h"
#include "util/MarketServerAddress.h"


#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kLimitMs = 20000;
const char kHost[] = "127.0.0.1";

int requestsTo(const LocalHttpServer &http, const QString &path)
{
    int count = 0;
    for (const LocalHttpServer::RecordedRequest &request : http.requests())
        count += QString::fromUtf8(request.target).startsWith(path);
    return count;
}

// The model registered with a real market-data manager logged into the
// simulator: the window's quotes arrive as pushes, destruction deregisters.
TEST(QuoteTableModelSimulatorTest, WindowGetsLivePushesAndDestructionDeregisters)
{
    const QStringList ids = {QStringLiteral("rb2510"), QStringLiteral("rb2601"), QStringLiteral("rb2605")};
    MarketTcpSimulatorProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--instruments"), ids.join(','), QStringLiteral("--push-interval"),
                           QStringLiteral("0.1")}))
        << sim.errorText().toStdString();
    LocalHttpServer http;
    ASSERT_TRUE(http.start());
    MarketReferenceDataRoutes::serveInnerToken(http, "sim-token-1");
    MarketReferenceDataRoutes::serveInner(http, ids);
    const MarketServerAddress savedInner = currentInnerMarketServer;
    currentInnerMarketServer.IP = kHost;
    currentInnerMarketServer.HttpPort = http.port();
    currentInnerMarketServer.Url = MarketReferenceDataRoutes::innerPrefix();

    MarketManager manager(150);
    manager.outerMarketEnabled = false;
    manager.slotStartQuote(kHost, sim.port());
    ASSERT_TRUE(waitFor([&] { return manager.getStatus() == MarketManager::MarketManagerStatus_Ready; }, kLimitMs));

    const QString regist = MarketReferenceDataRoutes::innerPrefix() + "quote/regist";
    auto model = std::make_unique<QuoteTableModel>(nullptr, std::make_shared<MarketQuoteRegistrar>(&manager));
    QList<InstrumentModel> list;
    for (const QString &id : ids)
        list.append(quoteTestInstrument(id));
    model->setInstrumentList(list, false);
    ASSERT_TRUE(waitFor([&] { return requestsTo(http, regist) == 1 && !model->updatePending(); }, kLimitMs));
    ASSERT_TRUE(waitFor([&] {
        for (int row = 0; row < ids.size(); ++row)
            if (model->index(row, 2).data().toString() == "-")
                return false;
        return true;
    }, kLimitMs));

    model.reset();
    ASSERT_TRUE(waitFor([&] { return requestsTo(http, regist) == 2; }, kLimitMs));
    manager.slotStopQuote();
    currentInnerMarketServer = savedInner;
}

} // namespace
