#include "PositionPanelBrokerFront.h"

#include "db/LocalDBManager.h"
#include "localCondOrder/manager/LocalGridCondManager.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "support/LogCapture.h"
#include "util/DataDirectory.h"
#include "support/StoreSettle.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

TEST_F(PositionPanelBrokerFrontTest, ClearAllClosesThePositionAtTheFront)
{
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    ASSERT_GT(frontLongRb(), 0);

    const auto rbRow = [&]() -> int {
        for (int r = 0; r < panel->rows().size(); ++r)
            if (panel->rows().at(r).position.instrumentId == "rb2405" && panel->rows().at(r).position.position > 0)
                return r;
        return -1;
    };
    ASSERT_TRUE(waitFor([&] { return rbRow() >= 0; }, 15000));
    const int row = rbRow();
    ASSERT_TRUE(waitFor([&] { return panel->dataTable()->item(row, 1) != nullptr; }));
    EXPECT_EQ(panel->dataTable()->item(row, 1)->text(), "rb2405");
    EXPECT_EQ(panel->dataTable()->item(row, 3)->text(), "买");
    EXPECT_EQ(panel->dataTable()->item(row, 20)->text(), "880001");

    panel->clearStorageSlot();
    EXPECT_TRUE(logs.contains("1 用户执行了一键清仓"));
    EXPECT_FALSE(logs.filter("开始平仓单。rb2405 卖 平仓 3900").isEmpty()) << logs.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] { return frontLongRb() == 0; }, 15000)) << logs.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] { return rbRow() < 0; }, 15000));
    EXPECT_TRUE(logs.filter(QStringLiteral("服务器端错误")).isEmpty()) << logs.join("\n").toStdString();
}

TEST_F(PositionPanelBrokerFrontTest, PercentCloseSplitsTodayOnShfeAndClearAllCancelsFirst)
{
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    // Two more long today, and a buy that rests below the market.
    int opened = 1;
    int resting = 1;
    manager->reqOrderInsert(unit->loginTexts().tradeID(), "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3900, 2, 301,
                            LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                            [&](LOCTradeCommandBase *c) { opened = c->result; });
    manager->reqOrderInsert(unit->loginTexts().tradeID(), "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3800, 1, 302,
                            LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                            [&](LOCTradeCommandBase *c) { resting = c->result; });
    ASSERT_TRUE(waitFor([&] { return opened == 0 && resting == 0; }));
    ASSERT_TRUE(waitFor([&] { return frontLongRb() == 5; }, 15000));
    const auto rbRow = [&]() -> int {
        for (int r = 0; r < panel->rows().size(); ++r) {
            const LOCInvestorPositionModel &p = panel->rows().at(r).position;
            if (p.instrumentId == "rb2405" && p.direction == LOCTradeDirectionType_Buy && p.position == 5
                && p.todayVolume == 2)
                return r;
        }
        return -1;
    };
    ASSERT_TRUE(waitFor([&] { return rbRow() >= 0; }, 15000));

    // 50 % of 5 is 3: the 2 of today close today, 1 closes yesterday's.
    panel->dataTable()->setCurrentCell(rbRow(), 1);
    panel->closePositionPercent(50);
    EXPECT_EQ(logs.filter("开始平").join("\n"),
              "1 账号880001开始平今仓。rb2405 卖 平今 3900 2\n1 账号880001开始平仓单。rb2405 卖 平仓 3900 1");
    ASSERT_TRUE(waitFor([&] { return frontLongRb() == 2; }, 15000)) << logs.join("\n").toStdString();

    ASSERT_TRUE(waitFor([&] {
        for (const PositionTableData &row : panel->rows())
            if (row.position.instrumentId == "rb2405" && row.position.position == 2)
                return true;
        return false;
    }, 15000));
    logs.clear();
    panel->clearStorageSlot();
    const int cancel = logs.indexOf(QRegularExpression("1 账号880001开始撤单.*"));
    ASSERT_GE(cancel, 0) << logs.join("\n").toStdString();
    // The close comes once the broker has answered the cancel.
    ASSERT_TRUE(waitFor([&] { return logs.indexOf(QRegularExpression("1 账号880001开始平仓单。rb2405.*")) > cancel; },
                        15000))
        << logs.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] { return frontLongRb() == 0; }, 15000)) << logs.join("\n").toStdString();
    EXPECT_TRUE(logs.filter(QStringLiteral("服务器端错误")).isEmpty()) << logs.join("\n").toStdString();
}

// The fills the account's listeners were told of, by a listener that
// registered after the others: when it has heard of a fill, so has every
// listener before it.
class FillRecorder : public ITraderDataSingleAccountListener
{
public:
    void tradeChanged(TraderData *, const QList<LOCTradeModel> &trades,
                      TraderDataManagerTypes::TradeChangeType type) override
    {
        if (type != TraderDataManagerTypes::TradeChangeType_Init)
            fills.append(trades);
    }

    QList<LOCTradeModel> fills;
};

// A grid runs on the account's rebar and answers every fill: the close of
// "一键清仓" would be answered with an open, and the account would be long
// again at once. The clear-all stops the grids of the accounts it clears,
// says so in its question and in the log view, and the account stays flat.
TEST_F(PositionPanelBrokerFrontTest, ClearAllStopsTheGridsOfTheAccountsItClears)
{
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    ASSERT_TRUE(waitFor([&] { return frontLongRb() > 0; }));
    ASSERT_TRUE(waitFor([&] { return !panel->rows().isEmpty(); }, 15000));

    // The grids are stored in client.sqlite of a folder of the test's own.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    DataDirectory::setPath(dir.path());
    const auto leaveFolder = qScopeGuard([] { DataDirectory::setPath(QString()); });
    LocalDBManager::instance()->init();
    MarketProductManager products;
    ProductModel rebar;
    rebar.productID = "rb";
    rebar.exchange = "SHFE";
    rebar.tick = 1;
    rebar.valid = true;
    products.setProducts({rebar});
    products.setProductTradeStatus("rb", 2);
    LocalGridCondManager::Services gridServices;
    gridServices.traderData = traderData.get();
    gridServices.tradeEngine = manager.get();
    gridServices.instruments = MarketInstrumentManager::instance();
    gridServices.products = &products;
    LocalGridCondManager grids(gridServices);
    grids.init();
    settleStore();
    FillRecorder recorder;
    const auto unlisten = qScopeGuard([&] {
        traderData->removeSingleAccountListener(&recorder);
        traderData->removeSingleAccountListener(&grids);
    });
    GridCondModel grid;
    grid.accountId = "1";
    grid.accountName = account.accountName;
    grid.instrumentid = "rb2405";
    grid.buyParam = 5;
    grid.sellParam = 5;
    ASSERT_TRUE(grids.addGridCondInfo(grid));
    const qint64 id = grids.gridConds().constFirst().id;
    ASSERT_TRUE(grids.StartGridCond(id));
    traderData->addSingleAccountListener(&recorder);

    TradePanelServices services = panelServices;
    QString question;
    services.ask = [&question](QWidget *, const QString &, const QString &text) {
        question = text;
        return true;
    };
    services.grids = [&grids] { return grids.gridConds(); };
    services.stopGrid = [&grids](qint64 stopped) { return grids.StopGridCond(stopped); };
    services.clearAnswerLimitMs = 10000;
    PositionPanelWidget clearing(nullptr, services);
    clearing.resize(900, 400);
    clearing.show();
    clearing.updatePositions(traderData->getAccount("1")->positions, TraderDataManagerTypes::PositionChangeType_Init);
    ASSERT_TRUE(waitFor([&] { return !clearing.rows().isEmpty(); }));

    LogCapture log;
    clearing.clearStorageSlot();
    EXPECT_EQ(question.toStdString(), "是否确定清仓？\n以下运行中的网格单将被停止，以免对清仓的成交再开仓：\n账户880001 合约rb2405");
    EXPECT_TRUE(logs.contains("2 一键清仓停止了账户880001合约rb2405的网格单")) << logs.join("\n").toStdString();
    EXPECT_FALSE(grids.gridConds().constFirst().isStart);

    // The close is filled, and every listener has heard of it: no grid
    // answered it, and the front holds nothing long.
    ASSERT_TRUE(waitFor([&] { return frontLongRb() == 0; }, 15000)) << logs.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] {
        for (const LOCTradeModel &fill : recorder.fills) {
            if (fill.instrumentId == "rb2405" && fill.direction == LOCTradeDirectionType_Sell)
                return true;
        }
        return false;
    }, 15000));
    EXPECT_EQ(log.count(QStringLiteral("网格单报单")), 0);
    EXPECT_EQ(frontLongRb(), 0);
}

// Working closes hold lots on every kind of exchange: SHFE and INE keep
// today's and older lots apart, DCE, CZCE and CFFEX close from one pool.
// "一键清仓" cancels them and plans its closes only from the broker's answers,
// so every close asks for lots the broker has freed: every position is flat
// at the front, every close filled, none refused over frozen lots (planned at
// the cancels' moment, each close outside SHFE and INE asked for the lots
// its cancelled order still held frozen, and was refused whole).
TEST_F(PositionPanelBrokerFrontTest, ClearAllClosesEveryExchangeKindOnceItsCancelsAreAnswered)
{
    // IF2402 is quoted as an instrument of fractional ticks (bid 3389.4, ask
    // 3390.2), and traded there.
    prices = {{"m2405", 3131}, {"sc2405", 540}, {"SR405", 6371}};
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));
    ASSERT_TRUE(front.control("set-price IF2402 3389.4").startsWith("OK"));
    for (auto it = prices.cbegin(); it != prices.cend(); ++it)
        ASSERT_TRUE(front.control(QString("set-price %1 %2").arg(it.key()).arg(it.value())).startsWith("OK"));
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    const auto B = LOCTradeDirectionType_Buy;
    const auto S = LOCTradeDirectionType_Sell;
    // Held: rb long 3 from yesterday and 1 today, m short 2 from yesterday,
    // sc long 2 today, SR long 2 today, IF short 1 today.
    ASSERT_NO_FATAL_FAILURE(place(unit, "rb2405", B, LOCTradeOffsetType_Open, 3901, 1));
    ASSERT_NO_FATAL_FAILURE(place(unit, "sc2405", B, LOCTradeOffsetType_Open, 541, 2));
    ASSERT_NO_FATAL_FAILURE(place(unit, "SR405", B, LOCTradeOffsetType_Open, 6372, 2));
    ASSERT_NO_FATAL_FAILURE(place(unit, "IF2402", S, LOCTradeOffsetType_Open, 3389.4, 1));
    ASSERT_TRUE(waitFor([&] {
        return frontHeld("rb2405", "2") == 4 && frontHeld("sc2405", "2") == 2 && frontHeld("SR405", "2") == 2
               && frontHeld("IF2402", "3") == 1;
    }, 15000));
    // Working closes away from the market, and a working open.
    ASSERT_NO_FATAL_FAILURE(place(unit, "rb2405", S, LOCTradeOffsetType_Close, 4100, 2));
    ASSERT_NO_FATAL_FAILURE(place(unit, "m2405", B, LOCTradeOffsetType_Close, 3000, 1));
    ASSERT_NO_FATAL_FAILURE(place(unit, "sc2405", S, LOCTradeOffsetType_CloseToday, 560, 1));
    ASSERT_NO_FATAL_FAILURE(place(unit, "SR405", S, LOCTradeOffsetType_Close, 6600, 1));
    ASSERT_NO_FATAL_FAILURE(place(unit, "IF2402", B, LOCTradeOffsetType_Close, 3300, 1));
    ASSERT_NO_FATAL_FAILURE(place(unit, "rb2405", B, LOCTradeOffsetType_Open, 3800, 1));
    ASSERT_TRUE(waitFor([&] { return frontWorking() == 6; }, 15000));
    const auto held = [&](const char *id, LOCTradeDirectionType side, int volume) {
        for (const PositionTableData &row : panel->rows()) {
            if (row.position.instrumentId == id && row.position.direction == side && row.position.position == volume)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitFor([&] {
        return held("rb2405", B, 4) && held("m2405", S, 2) && held("sc2405", B, 2) && held("SR405", B, 2)
               && held("IF2402", S, 1)
               && traderData->getAccount("1")->orders.size() >= 10;
    }, 15000));
    const int insertsBefore = front.received("ReqOrderInsert").size();

    panel->clearStorageSlot();
    ASSERT_TRUE(waitFor([&] { return !panel->actionRunning(); }, 15000)) << logs.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] {
        return frontHeld("rb2405", "2") == 0 && frontHeld("m2405", "3") == 0 && frontHeld("sc2405", "2") == 0
               && frontHeld("SR405", "2") == 0 && frontHeld("IF2402", "3") == 0;
    }, 15000)) << logs.join("\n").toStdString();
    EXPECT_EQ(frontWorking(), 0);
    // Six cancels first, then one close per pool: rb today 1 and older 3,
    // m 2, sc today 2, SR 2, IF 1.
    EXPECT_EQ(front.received("ReqOrderAction").size(), 6);
    QStringList closes;
    for (const QJsonObject &request : front.received("ReqOrderInsert").mid(insertsBefore)) {
        const QJsonObject record = request.value("record").toObject();
        closes << QString("%1 %2 %3").arg(record.value("InstrumentID").toString(),
                                          record.value("CombOffsetFlag").toString())
                      .arg(record.value("VolumeTotalOriginal").toInt());
    }
    closes.sort();
    EXPECT_EQ(closes, QStringList({"IF2402 1 1", "SR405 1 2", "m2405 1 2", "rb2405 1 3", "rb2405 3 1", "sc2405 3 2"}));
    const int lastCancel = logs.lastIndexOf(QRegularExpression("1 账号880001开始撤单.*"));
    const int firstClose = logs.indexOf(QRegularExpression("1 账号880001开始平.*"));
    EXPECT_GT(firstClose, lastCancel) << logs.join("\n").toStdString();
    EXPECT_TRUE(logs.filter(QStringLiteral("服务器端错误")).isEmpty()) << logs.join("\n").toStdString();
    EXPECT_TRUE(logs.filter(QStringLiteral("仍在平仓挂单中")).isEmpty()) << logs.join("\n").toStdString();
}

// A broker that never answers the clear's cancels holds the closes back
// only up to the limit: then what is free is closed, the lots the working
// close still holds are named, not sent into a refusal, and the cancel
// without an answer is named too. Meanwhile a second "一键清仓" and a
// percentage close are refused, not run beside it.
TEST_F(PositionPanelBrokerFrontTest, UnansweredCancelsHoldTheClosesOnlyToTheLimit)
{
    prices = {{"m2405", 3131}};
    ASSERT_TRUE(front.control("set-price m2405 3131").startsWith("OK"));
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    ASSERT_NO_FATAL_FAILURE(place(unit, "m2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close, 3000, 1));
    ASSERT_TRUE(waitFor([&] { return frontWorking() == 1; }, 15000));
    ASSERT_TRUE(waitFor([&] {
        for (const PositionTableData &row : panel->rows())
            if (row.position.instrumentId == "m2405" && row.position.position == 2)
                return true;
        return false;
    }, 15000));
    ASSERT_TRUE(front.control("silence ReqOrderAction on").startsWith("OK"));
    TradePanelServices services = panelServices;
    services.clearAnswerLimitMs = 1500;
    PositionPanelWidget clearing(nullptr, services);
    clearing.updatePositions(traderData->getAccount("1")->positions, TraderDataManagerTypes::PositionChangeType_Init);
    clearing.show();
    ASSERT_TRUE(waitFor([&] { return clearing.rows().size() == panel->rows().size(); }));
    const int insertsBefore = front.received("ReqOrderInsert").size();

    clearing.clearStorageSlot();
    EXPECT_TRUE(clearing.actionRunning());
    clearing.clearStorageSlot();
    clearing.dataTable()->setCurrentCell(0, 1);
    clearing.closePositionPercent(100);
    EXPECT_EQ(logs.filter("一键清仓正在执行").size(), 1);
    EXPECT_EQ(logs.filter("上一次平仓操作还未结束").size(), 1);
    EXPECT_TRUE(logs.filter("开始平").isEmpty()) << logs.join("\n").toStdString();

    ASSERT_TRUE(waitFor([&] { return !clearing.actionRunning(); }, 15000)) << logs.join("\n").toStdString();
    EXPECT_EQ(logs.filter(QRegularExpression("2 一键清仓的撤单880001\\(.*\\)在1500毫秒内未得到回报")).size(), 1)
        << logs.join("\n").toStdString();
    EXPECT_TRUE(logs.contains("3 账户880001合约m2405有1手仍在平仓挂单中，未再平仓")) << logs.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] { return frontHeld("m2405", "3") == 1; }, 15000)) << logs.join("\n").toStdString();
    // The free short lot and rebar's three.
    EXPECT_TRUE(waitFor([&] { return front.received("ReqOrderInsert").size() - insertsBefore == 2; }, 15000));
    EXPECT_TRUE(waitFor([&] { return frontLongRb() == 0; }, 15000));
    EXPECT_TRUE(logs.filter(QStringLiteral("服务器端错误")).isEmpty()) << logs.join("\n").toStdString();
}

// The panel closed while its clear waits for the broker: the clear ends
// with it, says so, and sends no close.
TEST_F(PositionPanelBrokerFrontTest, ClearAllEndsWithThePanelWhileItWaits)
{
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    ASSERT_NO_FATAL_FAILURE(place(unit, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3800, 1));
    ASSERT_TRUE(waitFor([&] { return frontWorking() == 1 && !panel->rows().isEmpty(); }, 15000));
    ASSERT_TRUE(waitFor([&] { return !traderData->getAccount("1")->orders.isEmpty(); }, 15000));
    ASSERT_TRUE(front.control("silence ReqOrderAction on").startsWith("OK"));
    const int insertsBefore = front.received("ReqOrderInsert").size();
    panel->clearStorageSlot();
    EXPECT_TRUE(panel->actionRunning());
    panel.reset();
    EXPECT_TRUE(logs.contains("2 持仓面板已关闭，一键清仓停止")) << logs.join("\n").toStdString();
    EXPECT_TRUE(logs.filter("开始平").isEmpty()) << logs.join("\n").toStdString();
    EXPECT_EQ(front.received("ReqOrderInsert").size(), insertsBefore);
}

// Lots of every instrument of fractional ticks (quoted in single
// precision) bought at its ask, where the front matches it; the panel shows
// them.
class FractionalTickPositionPanelTest : public PositionPanelBrokerFrontTest
{
protected:
    void holdLots(int lots)
    {
        const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
        ASSERT_TRUE(unit);
        confirmSettlement(unit);
        int orderRef = 500;
        for (const FractionalTick &t : kFractionalTicks) {
            const QString price = QString::number(t.decimal(t.ask), 'f', t.decimals);
            ASSERT_TRUE(front.control(QString("set-price %1 %2").arg(t.instrument, price)).startsWith("OK"));
            placeBuy(unit, t.instrument, t.decimal(t.ask), lots, ++orderRef);
        }
        ASSERT_TRUE(waitFor([&] {
            for (const FractionalTick &t : kFractionalTicks) {
                if (rowOf(t) < 0 || panel->rows().at(rowOf(t)).position.position != lots)
                    return false;
            }
            return true;
        }, 15000));
    }

    int rowOf(const FractionalTick &t)
    {
        for (int r = 0; r < panel->rows().size(); ++r) {
            if (panel->rows().at(r).position.instrumentId == QLatin1String(t.instrument))
                return r;
        }
        return -1;
    }
};

// The front takes every close at the decimal bid on the tick.
TEST_F(FractionalTickPositionPanelTest, ClearAllClosesAtTheBidOnTheTick)
{
    ASSERT_NO_FATAL_FAILURE(holdLots(1));
    panel->clearStorageSlot();
    for (const FractionalTick &t : kFractionalTicks) {
        SCOPED_TRACE(t.instrument);
        FractionalTickFront(front).expectTaken(t.instrument, {t.decimal(t.bid)}, 1);
    }
    EXPECT_TRUE(logs.filter(QStringLiteral("服务器端错误")).isEmpty()) << logs.join("\n").toStdString();
}

TEST_F(FractionalTickPositionPanelTest, PercentCloseClosesAtTheBidOnTheTick)
{
    ASSERT_NO_FATAL_FAILURE(holdLots(2));
    for (const FractionalTick &t : kFractionalTicks) {
        SCOPED_TRACE(t.instrument);
        panel->dataTable()->setCurrentCell(rowOf(t), 1);
        panel->closePositionPercent(50);
        FractionalTickFront(front).expectTaken(t.instrument, {t.decimal(t.bid)}, 1);
    }
    EXPECT_TRUE(logs.filter(QStringLiteral("服务器端错误")).isEmpty()) << logs.join("\n").toStdString();
}

} // namespace
