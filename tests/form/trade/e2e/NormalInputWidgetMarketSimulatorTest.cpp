#include "form/trade/NormalInputWidget.h"

#include "MarketReferenceDataRoutes.h"
#include "MarketTcpSimulatorProcess.h"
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
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

constexpr int kLimitMs = 20000;

// The widget with a real market-data manager logged into the simulator:
// registrations and snapshots go over HTTP from a pool thread while the GUI
// thread keeps serving, and the simulator's pushes reach the labels through
// the queued signal.
TEST(NormalInputWidgetMarketSimulatorTest, RegistrationsSnapshotsAndPushes)
{
    const QStringList ids = {QStringLiteral("rb2510"), QStringLiteral("rb2601")};
    MarketTcpSimulatorProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--instruments"), ids.join(','), QStringLiteral("--push-interval"),
                           QStringLiteral("0.1")}))
        << sim.errorText().toStdString();
    LocalHttpServer http;
    ASSERT_TRUE(http.start());
    MarketReferenceDataRoutes::serveInnerToken(http, "sim-token-1");
    MarketReferenceDataRoutes::serveInner(http, ids);
    const QString prefix = MarketReferenceDataRoutes::innerPrefix();
    // The current snapshot fails; the backup one answers.
    MarketReferenceDataRoutes::refuse(http, prefix + "instrument/snapshot", "busy");
    LocalHttpServer::CannedResponse backup;
    backup.body = MarketReferenceDataRoutes::answer(
        {{"backupSnapshot",
          QJsonArray{QJsonObject{{"instrumentID", ids.at(0)},
                                 {"valid", 1},
                                 {"clearFlag", 0},
                                 {"snapshotData", QJsonObject{{"lastPrice", 3500.0}, {"askPrice1", 3501.0}}}}}}});
    http.route(prefix + "instrument/backupsnapshot", backup);
    const MarketServerRedirect redirect(http.port(), prefix);

    MarketManager manager(150);
    manager.outerMarketEnabled = false;
    manager.slotStartQuote("127.0.0.1", sim.port());
    ASSERT_TRUE(waitFor([&] { return manager.getStatus() == MarketManager::MarketManagerStatus_Ready; }, kLimitMs));

    MarketInstrumentManager instruments;
    MarketProductManager products;
    QList<InstrumentModel> list;
    for (const QString &id : ids) {
        InstrumentModel instrument;
        instrument.instrumentID = id;
        instrument.productID = "rb";
        instrument.exchange = "SHFE";
        instrument.productClass = "1";
        instrument.volumeMultiple = 10;
        list.append(instrument);
    }
    instruments.setInstruments(list);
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
    // The manager's own registration and snapshot calls.
    const OrderEntryContext context{&manager, &instruments, &products, &combinations, &traders, &engine, {}, {}};

    const auto requests = [&](const QString &endpoint) {
        QStringList bodies;
        for (const LocalHttpServer::RecordedRequest &request : http.requests()) {
            if (QString::fromUtf8(request.target).startsWith(prefix + endpoint))
                bodies << QString::fromUtf8(request.body);
        }
        return bodies;
    };
    const int registBefore = requests("quote/regist").size();
    auto widget = std::make_unique<NormalInputWidget>(nullptr, context);
    const QSignalSpy jobs(widget.get(), &NormalInputWidget::quoteJobFinished);
    widget->show();
    ASSERT_TRUE(widget->setCurrentInstrument(ids.at(0), -1));
    // One registration, one failed snapshot and one backup snapshot, which
    // the widget applies. A push may end the wait for a quote before the
    // snapshot job ran, so the test waits for both jobs to report back.
    ASSERT_TRUE(waitFor([&] { return jobs.count() >= 2; }, kLimitMs));
    EXPECT_FALSE(widget->waitingForQuote());
    EXPECT_TRUE(widget->quoteRegistered());
    EXPECT_EQ(requests("instrument/snapshot").size(), 1);
    EXPECT_EQ(requests("instrument/backupsnapshot").size(), 1);
    // The backup snapshot carries no bid; the simulator's pushes do.
    ASSERT_TRUE(waitFor([&] {
        const QString bid = widget->findChild<QLabel *>("lblBuyOne")->text();
        return bid.startsWith("买一  ") && bid != "买一  -";
    }, kLimitMs));

    ASSERT_TRUE(widget->setCurrentInstrument(ids.at(1), -1));
    ASSERT_TRUE(waitFor([&] { return widget->quoteRegistered(); }, kLimitMs));
    QStringList regist = requests("quote/regist").mid(registBefore);
    ASSERT_EQ(regist.size(), 3);
    EXPECT_TRUE(regist.at(0).contains(ids.at(0)));
    EXPECT_TRUE(regist.at(1).contains(ids.at(0)));
    EXPECT_FALSE(regist.at(1).contains(ids.at(1)));
    EXPECT_TRUE(regist.at(2).contains(ids.at(1)));

    // The same instrument again sends nothing.
    EXPECT_FALSE(widget->setCurrentInstrument(ids.at(1), -1));
    widget.reset();
    ASSERT_TRUE(waitFor([&] { return requests("quote/regist").size() == registBefore + 4; }, kLimitMs));
    EXPECT_TRUE(requests("quote/regist").last().contains(ids.at(1)));
    PooledTask::waitForDone();
    manager.slotStopQuote();
}

} // namespace
