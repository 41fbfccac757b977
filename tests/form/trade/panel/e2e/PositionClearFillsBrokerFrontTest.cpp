#include "PositionPanelBrokerFront.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// Three accounts at the simulated front, each with a close working away from
// the market: 9999/880001 (long 3 rb2405 of yesterday, short 2 m2405 of
// yesterday, a buy close of 1 m2405), 9999/880002 (short 2 m2405 opened
// today, a buy close of 1) and 8888/880001 (long 1 IF2402 of yesterday, a
// sell close of it). "一键清仓" is clicked on the panel; the front fills each
// working close as its cancel arrives and refuses the cancel, sending the
// order's "全部成交" return before its trade return, as brokers do. Planned
// at that return, from lots the fill had not yet moved, a close of 2 m2405
// was refused ("平仓量超过持仓量") and a lot stayed open.
class PositionClearFillsTest : public PositionPanelBrokerFrontTest
{
protected:
    void SetUp() override
    {
        PositionPanelBrokerFrontTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        prices = {{"m2405", 3131}};
        for (const char *control : {"set-price rb2405 3900", "set-price m2405 3131", "set-price IF2402 3389.4"})
            ASSERT_TRUE(front.control(control).startsWith("OK")) << control;
    }

    void TearDown() override
    {
        if (traderData)
            manager->stopTrading(others, {});
        PositionPanelBrokerFrontTest::TearDown();
    }

    // Logs the three accounts in; with working closes, each holds one.
    void holdPositions(bool workingCloses)
    {
        // 9999/880002 and 8888/880001.
        others = {TradeEngineFixture::account(2, 1, "880002"), TradeEngineFixture::account(3, 8, "880001")};
        QList<AccountModel> models{account};
        for (AccountModel &other : others) {
            other.selected = true;
            ASSERT_TRUE(traderData->addAccount(other));
            models << other;
        }
        // The three log in side by side.
        int outcome = -1;
        manager->startTrading(models, [&](LOCTradeCommandBase *command) {
            outcome = static_cast<LOCTradeCommandUnitBase *>(command)->outcome;
        });
        ASSERT_EQ(outcome, 0);
        for (const AccountModel &model : models) {
            units << manager->findUnit(QString::number(model.id));
            ASSERT_TRUE(units.back());
            ASSERT_TRUE(waitFor([&] { return units.back()->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Running; }));
            confirmSettlement(units.back());
        }
        const auto B = LOCTradeDirectionType_Buy;
        const auto S = LOCTradeDirectionType_Sell;
        ASSERT_NO_FATAL_FAILURE(place(units.at(1), "m2405", S, LOCTradeOffsetType_Open, 3131, 2));
        ASSERT_TRUE(waitFor([&] { return frontHeld("m2405", "3", "9999", "880002") == 2; }, 15000));
        if (workingCloses) {
            ASSERT_NO_FATAL_FAILURE(place(units.at(0), "m2405", B, LOCTradeOffsetType_Close, 3000, 1));
            ASSERT_NO_FATAL_FAILURE(place(units.at(1), "m2405", B, LOCTradeOffsetType_Close, 3000, 1));
            ASSERT_NO_FATAL_FAILURE(place(units.at(2), "IF2402", S, LOCTradeOffsetType_Close, 3500, 1));
            ASSERT_TRUE(waitFor([&] {
                return frontWorking() == 1 && frontWorking("9999", "880002") == 1
                       && frontWorking("8888", "880001") == 1;
            }, 15000));
        }
        // The client's books hold it all.
        ASSERT_TRUE(waitFor([&] {
            return booked("1", "rb2405", B) == 3 && booked("1", "m2405", S) == 2 && booked("2", "m2405", S) == 2
                   && booked("3", "IF2402", B) == 1 && working() == (workingCloses ? 3 : 0);
        }, 15000));
    }

    // The lots an account's book (the trader data) holds.
    int booked(const QString &tradeId, const QString &instrumentId, LOCTradeDirectionType direction)
    {
        int lots = 0;
        if (const TraderDataManagerTypes::TraderData *data = traderData->getAccount(tradeId)) {
            for (const LOCInvestorPositionModel &p : data->positions) {
                if (p.instrumentId == instrumentId && p.direction == direction)
                    lots += p.position;
            }
        }
        return lots;
    }

    // The orders of the three books that match.
    int ordersWhere(const std::function<bool(const LOCOrderModel &)> &match)
    {
        int count = 0;
        for (const char *tradeId : {"1", "2", "3"}) {
            for (const LOCOrderModel &order : traderData->getAccount(tradeId)->orders)
                count += match(order);
        }
        return count;
    }

    int working()
    {
        return ordersWhere([](const LOCOrderModel &order) { return isWorking(order.status); });
    }

    // Every account flat at the front.
    bool frontFlat()
    {
        return frontHeld("rb2405", "2") == 0 && frontHeld("m2405", "3") == 0
               && frontHeld("m2405", "3", "9999", "880002") == 0 && frontHeld("IF2402", "2", "8888", "880001") == 0;
    }

    // "broker/user instrument offset lots" of each order the front received
    // from that one on, sorted, joined by ", ".
    std::string insertsFrom(int first)
    {
        QStringList out;
        for (const QJsonObject &request : front.received("ReqOrderInsert").mid(first)) {
            const QJsonObject r = request.value("record").toObject();
            out << QString("%1/%2 %3 %4 %5")
                       .arg(r.value("BrokerID").toString(), r.value("InvestorID").toString(),
                            r.value("InstrumentID").toString(), r.value("CombOffsetFlag").toString())
                       .arg(r.value("VolumeTotalOriginal").toInt());
        }
        out.sort();
        return out.join(", ").toStdString();
    }

    void clickClear(PositionPanelWidget &on)
    {
        QTest::mouseClick(on.findChild<QPushButton *>("btnClearStorage"), Qt::LeftButton);
    }

    QList<std::shared_ptr<LOCTradeProcessUnit>> units;
    QList<AccountModel> others;
};

struct ClearCase
{
    const char *name;
    bool workingCloses;
    bool fillsLate;
    QStringList closes;
};

void PrintTo(const ClearCase &c, std::ostream *os)
{
    *os << c.name;
}

class PositionClearFillsRunTest : public PositionClearFillsTest, public ::testing::WithParamInterface<ClearCase>
{
};

// Every lot is closed and none is refused, whether the fills' returns follow
// their orders' at once or late; with nothing to wait for the closes go at
// once. The closes are planned from the books once every cancelled order's
// fills are in them: the filled closes leave 1 m2405 to close in each
// account at 9999 and nothing in IF2402.
TEST_P(PositionClearFillsRunTest, ClearClosesEveryLotOnceTheFillsOfItsCancelsAreIn)
{
    const ClearCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(holdPositions(c.workingCloses));
    ASSERT_TRUE(front.control("fill-at-cancel on").startsWith("OK"));
    if (c.fillsLate) {
        ASSERT_TRUE(front.control("hold-trades on").startsWith("OK"));
    }
    const int mark = front.received("ReqOrderInsert").size();
    logs.clear();

    clickClear(*panel);
    if (c.fillsLate) {
        // Every close filled and reported done, the cancels refused, the
        // fills held back: the books still hold the closed lots, and nothing
        // is planned from them.
        ASSERT_TRUE(waitFor([&] {
            return ordersWhere([](const LOCOrderModel &order) {
                       return order.offset == LOCTradeOffsetType_Close && order.status == LOCTradeOrderStatusType_AllTraded;
                   }) == 3;
        }, 15000)) << logs.join("\n").toStdString();
        EXPECT_TRUE(panel->actionRunning());
        EXPECT_TRUE(logs.filter("开始平").isEmpty()) << logs.join("\n").toStdString();
        EXPECT_EQ(booked("1", "m2405", LOCTradeDirectionType_Sell), 2);
        ASSERT_TRUE(front.control("hold-trades off").startsWith("OK released 3"));
    }
    ASSERT_TRUE(waitFor([&] { return !panel->actionRunning(); }, 15000)) << logs.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] { return frontFlat(); }, 15000))
        << insertsFrom(mark) << "\n" << logs.join("\n").toStdString();
    EXPECT_EQ(insertsFrom(mark), c.closes.join(", ").toStdString());
    EXPECT_EQ(ordersWhere([](const LOCOrderModel &order) { return order.status == LOCTradeOrderStatusType_Error; }), 0);
    EXPECT_TRUE(logs.filter(QStringLiteral("仍在平仓挂单中")).isEmpty()) << logs.join("\n").toStdString();
    EXPECT_TRUE(logs.filter(QStringLiteral("服务器端错误")).isEmpty()) << logs.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Returns, PositionClearFillsRunTest,
    ::testing::Values(
        ClearCase{"nothing_to_wait_for", false, false,
                  {"8888/880001 IF2402 1 1", "9999/880001 m2405 1 2", "9999/880001 rb2405 1 3",
                   "9999/880002 m2405 1 2"}},
        ClearCase{"fills_as_brokers_send_them", true, false,
                  {"9999/880001 m2405 1 1", "9999/880001 rb2405 1 3", "9999/880002 m2405 1 1"}},
        ClearCase{"fills_late", true, true,
                  {"9999/880001 m2405 1 1", "9999/880001 rb2405 1 3", "9999/880002 m2405 1 1"}}),
    [](const ::testing::TestParamInfo<ClearCase> &info) { return std::string(info.param.name); });

// Fills that never come within the limit: the closes go for every other
// position, the accounts whose fills are missing close nothing of that
// instrument (their books still hold the closed lots), and the trader is
// told in the log view and in a box which positions to check.
TEST_F(PositionClearFillsTest, FillsThatNeverComeLeaveTheirPositionsNamedAndOpen)
{
    ASSERT_NO_FATAL_FAILURE(holdPositions(true));
    ASSERT_TRUE(front.control("fill-at-cancel on").startsWith("OK"));
    ASSERT_TRUE(front.control("hold-trades on").startsWith("OK"));
    QStringList boxes;
    TradePanelServices services = panelServices;
    services.clearAnswerLimitMs = 1500;
    services.message = [&boxes](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        boxes << title + "|" + text;
    };
    PositionPanelWidget clearing(nullptr, services);
    clearing.resize(900, 400);
    clearing.show();
    const int mark = front.received("ReqOrderInsert").size();

    clickClear(clearing);
    ASSERT_TRUE(waitFor([&] { return !clearing.actionRunning(); }, 15000)) << logs.join("\n").toStdString();
    ASSERT_TRUE(waitFor([&] { return !boxes.isEmpty(); })) << logs.join("\n").toStdString();
    EXPECT_EQ(boxes, QStringList{"一键清仓|以下持仓的成交回报未全部到达，一键清仓未平仓，请核对后手动平仓：\n"
                                 "账户880001 合约m2405\n账户880002 合约m2405\n账户880001 合约IF2402"});
    const QStringList named = logs.filter(QRegularExpression(
        "^3 账户.*的报单.*已成交1手，一键清仓在1500毫秒内只收到其中0手的成交回报，该合约未平仓，请核对持仓$"));
    EXPECT_EQ(named.size(), 3) << logs.join("\n").toStdString();
    EXPECT_TRUE(logs.filter("未得到回报").isEmpty()) << logs.join("\n").toStdString();
    // Only the rebar of the first account, whose book is whole.
    ASSERT_TRUE(waitFor([&] { return frontHeld("rb2405", "2") == 0; }, 15000)) << logs.join("\n").toStdString();
    EXPECT_EQ(insertsFrom(mark), "9999/880001 rb2405 1 3");
    // The fills come after all, the rebar's close among them: the books
    // agree with the front again, and the positions the trader was told of
    // are open.
    ASSERT_TRUE(front.control("hold-trades off").startsWith("OK released 4"));
    ASSERT_TRUE(waitFor([&] {
        return booked("1", "m2405", LOCTradeDirectionType_Sell) == 1 && booked("2", "m2405", LOCTradeDirectionType_Sell) == 1
               && booked("3", "IF2402", LOCTradeDirectionType_Buy) == 0;
    }, 15000));
    EXPECT_EQ(frontHeld("m2405", "3"), 1);
    EXPECT_EQ(frontHeld("m2405", "3", "9999", "880002"), 1);
    EXPECT_EQ(insertsFrom(mark), "9999/880001 rb2405 1 3");
}

} // namespace
