// The trading window never waits on storage: while another program holds
// the database, every change the trader makes or the trade engine reports
// is handed to the engines without the GUI thread waiting for them.
#include "localCondOrder/LocalAutoStopLossDialog.h"
#include "localCondOrder/manager/AutoStopLossEngineFixture.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"

#include "db/UnreadableTable.h"
#include "model/OrderModelChangeType.h"
#include "model/PositionModelChangeType.h"
#include "support/EventLoopWatchdog.h"
#include "support/WindowDrawn.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

// The price and automatic stop engines of the fixture, with a time engine
// and a roll-over engine on the same trader data, each on its own thread.
class GuiThreadWatchdogTest : public AutoStopLossEngineTest
{
public:
    static constexpr int heldMs = 30000;
    static constexpr int stallLimitMs = 200;

    void SetUp() override
    {
        AutoStopLossEngineTest::SetUp();
        engine->startPriceCondOrderThread();
        LocalTimeCondOrderManager::Services timeServices;
        timeServices.traderData = &traders;
        timeServices.tradeEngine = &tradeEngine;
        timeServices.instruments = &instruments;
        timeServices.products = &products;
        timeServices.loggedIn = [] { return false; };
        timeServices.tradingDay = [] { return QString::fromLatin1(tradingDay); };
        timeServices.insert = port.insert();
        timeEngine = std::make_unique<LocalTimeCondOrderManager>(timeServices);
        timeEngine->init();
        emit timeEngine->signalStartTimeCondOrder();
        LocalPositionStrategyManager::Services rollServices;
        rollServices.traderData = &traders;
        rollServices.tradeEngine = &tradeEngine;
        rollServices.instruments = &instruments;
        rollServices.products = &products;
        rollServices.registrar = [](IQuoteDataListener *, QStringList, QStringList, MarketManager::RegistCallback) {
            return true;
        };
        rollServices.insert = port.insert();
        rollServices.cancel = port.cancel();
        rollOver = std::make_unique<LocalPositionStrategyManager>(rollServices);
        rollOver->init();
        drain();
    }

    void TearDown() override
    {
        rollOver.reset();
        timeEngine.reset();
        AutoStopLossEngineTest::TearDown();
    }

    // A time order of m2405 at 09:30, as the dialog hands it over.
    static LocalTimeCondOrderModel timeOrder()
    {
        LocalTimeCondOrderModel order;
        order.accountId = "1";
        order.accountName = "880001";
        order.instrumentId = "m2405";
        order.validType = 1;
        order.tradingDay = QString(tradingDay).toInt();
        order.direction = LOCTradeDirectionType_Buy;
        order.offset = LOCTradeOffsetType_Open;
        order.hedgeType = LOCTradeHedgeType_Speculation;
        order.orderCount = 1;
        order.orderPriceType = '5';
        order.orderPrice = 4000;
        order.time = "09:30:00";
        order.creationTime = "20261214 09:00:00";
        return order;
    }

    std::unique_ptr<LocalTimeCondOrderManager> timeEngine;
    std::unique_ptr<LocalPositionStrategyManager> rollOver;
};

// Another connection holds the database in a write transaction for 30 s.
// Meanwhile the trader adds, changes and deletes price and time orders,
// saves the automatic stop settings in their dialog, and the account's
// position, orders and fills change: each engine takes its change on its
// own thread and waits for the database there. The GUI thread's event loop
// never goes 200 ms without running (time it waited for a processor on a
// busy machine aside); the dialog's "保存" is off while its save is on its
// way, and the refusal the database's lock brought is said in the dialog.
TEST_F(GuiThreadWatchdogTest, TheTradingWindowNeverWaitsOnADatabaseHeldByAnotherProgram)
{
    configure("m", detail(5, 10));
    LocalPriceCondOrderModel priceOrder = baseOrder();
    priceOrder.id = add(priceOrder);
    std::atomic<int> timeId{0};
    QObject::connect(timeEngine.get(), &LocalTimeCondOrderManager::signalAddTimeCondOrder, timeEngine.get(),
                     [&timeId](LocalTimeCondOrderModel order) { timeId = order.id; }, Qt::DirectConnection);
    emit timeEngine->signalAddLocalTimeCondOrderModel(timeOrder());
    ASSERT_TRUE(waitFor([&] { return timeId.load() != 0; }));
    LocalTimeCondOrderModel stored = timeOrder();
    stored.id = timeId.load();

    LocalAutoStopLossDialog dialog(nullptr, stops.get());
    QStringList warnings;
    dialog.warningBox = [&warnings](QWidget *, const QString &, const QString &text) { warnings << text; };
    ASSERT_TRUE(drawn(dialog));
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(QStringLiteral("y"));
    dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_2"))->setValue(3);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
    // Drawn as filled in before the watch: the first paint of a window
    // renders its Chinese text's glyphs, slow under the race detector (190
    // ms in a run under load, time waiting for a processor aside), and no
    // wait.
    ASSERT_TRUE(drawn(dialog));
    QPushButton *save = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_3"));

    LOCInvestorPositionModel held = position("m2405", LOCTradeDirectionType_Buy, 2, 0, 4000, 0);
    LOCOrderModel working = workingOrder("m2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1);
    working.orderKey = QStringLiteral("1|1|20001");
    working.orderRef = 20001;
    const std::vector<std::function<void()>> changes = {
        [&] { emit engine->signalAddLocalPriceCondOrderModel(baseOrder()); },
        [&] {
            priceOrder.basePriceCond = 3300;
            emit engine->signalUpdateLocalPriceCondOrderModel(priceOrder);
        },
        [&] {
            QTest::mouseClick(save, Qt::LeftButton);
            // Handed to the stop engine, whose answer comes later.
            EXPECT_FALSE(save->isEnabled());
        },
        [&] { traders.slotLOCTraderPositionChanged("1", {held}, POSITION_MODEL_CHANGE_TYPE_ADD); },
        [&] { emit timeEngine->signalAddLocalTimeCondOrderModel(timeOrder()); },
        [&] { traders.slotLOCTraderOrderUpdate("1", working, ORDER_MODEL_CHANGE_TYPE_ADD); },
        [&] {
            held.todayVolume = held.position = 1;
            traders.slotLOCTraderPositionChanged("1", {held}, POSITION_MODEL_CHANGE_TYPE_UPDATE);
        },
        [&] {
            stored.time = "10:30:00";
            emit timeEngine->signalUpdateLocalTimeCondOrderModel(stored);
        },
        [&] {
            LOCTradeModel fill;
            fill.instrumentId = "m2405";
            fill.direction = LOCTradeDirectionType_Buy;
            fill.offset = LOCTradeOffsetType_Open;
            fill.price = 4000;
            fill.volume = 1;
            fill.orderKey = working.orderKey;
            fill.tradeIdOfFill = "T1";
            traders.slotLOCTraderTrade("1", fill);
        },
        [&] { emit engine->signalDeleteLocalPriceCondOrderModel(priceOrder.id); },
        [&] { traders.slotLOCTraderPositionChanged("1", {held}, POSITION_MODEL_CHANGE_TYPE_DELETE); },
        [&] { emit timeEngine->signalDeleteLocalTimeCondOrderModel(stored.id); },
    };

    std::unique_ptr<EventLoopWatchdog> watchdog;
    {
        UnreadableTable locked(databasePath(), QStringLiteral("LocalPriceCond"),
                               UnreadableTable::LockedByAnotherConnection);
        // Watched from the hold on: taking it is the other program's act,
        // done here on this thread, and waits for an engine's write under
        // way to end.
        watchdog = std::make_unique<EventLoopWatchdog>();
        QElapsedTimer holding;
        holding.start();
        const qint64 step = heldMs / qint64(changes.size() + 1);
        for (size_t i = 0; i < changes.size(); ++i) {
            changes[i]();
            waitFor([&] { return holding.elapsed() >= qint64(i + 1) * step; }, heldMs);
        }
        waitFor([&] { return holding.elapsed() >= heldMs; }, heldMs);
    }
    // The database was held while the settings were saved: refused, and
    // said in the dialog.
    EXPECT_TRUE(waitFor([&] { return !warnings.isEmpty(); }));
    EXPECT_EQ(warnings, QStringList{QStringLiteral("自动止盈止损设置保存失败，当前生效的仍是原设置。")});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_LT(watchdog->longestStallMs(), stallLimitMs);
}
