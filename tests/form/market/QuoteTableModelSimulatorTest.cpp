/*
 * Runs the quote table model against a real market manager and a local simulator in place of the
 * recording registrar. The HTTP server's request log shows the registrations, and the price cells
 * show that pushes arrive.
 */
#include "form/market/QuoteTableModel.h"

#include "form/market/MarketQuoteRegistrar.h"
#include "LiveMarket.h"
#include "QuoteTestData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kLimitMs = LiveMarket::limitMs;

// Matches the start of the target, so a query string after the path does not matter. The count
// covers the whole run and never goes down.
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
    LiveMarket market;
    ASSERT_TRUE(market.start(ids, QStringLiteral("0.1")));
    MarketManager &manager = market.manager;
    const LocalHttpServer &http = market.http;

    const QString regist = MarketReferenceDataRoutes::innerPrefix() + "quote/regist";
    auto model = std::make_unique<QuoteTableModel>(nullptr, std::make_shared<MarketQuoteRegistrar>(&manager));
    QList<InstrumentModel> list;
    for (const QString &id : ids)
        list.append(quoteTestInstrument(id));
    model->setInstrumentList(list, false);
    ASSERT_TRUE(waitFor([&] { return requestsTo(http, regist) == 1 && !model->updatePending(); }, kLimitMs));
    // The last price in column 2 is a dash until a quote arrives, so each row must have received
    // one.
    ASSERT_TRUE(waitFor([&] {
        for (int row = 0; row < ids.size(); ++row)
            if (model->index(row, 2).data().toString() == "-")
                return false;
        return true;
    }, kLimitMs));

    // Destroying the model must send one more request to the same path. The manager lives on in
    // market, which the registrar's pointer relies on.
    model.reset();
    ASSERT_TRUE(waitFor([&] { return requestsTo(http, regist) == 2; }, kLimitMs));
}

} // namespace
