#include "FrontFigures.h"
#include "TraderDataBrokerFrontFixture.h"

#include "localctp/localunit/BrokerBooks.h"

#include <QElapsedTimer>
#include <QMap>

#include <mutex>
#include <ostream>
#include <vector>

namespace {

// The statuses each order went through, in the order a layer reported them.
class StatusTrail
{
public:
    void add(const LOCOrderModel &order)
    {
        std::lock_guard<std::mutex> lock(mutex);
        trails[order.orderKey].append(order.status);
    }

    // The orders that showed a status that is not final after a final one.
    QStringList backwards() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        QStringList found;
        for (auto it = trails.constBegin(); it != trails.constEnd(); ++it) {
            bool ended = false;
            QString text;
            for (LOCTradeOrderStatusType status : it.value()) {
                text += QChar(status);
                if (ended && !isFinal(status))
                    found << it.key() + " " + text;
                ended = ended || isFinal(status);
            }
        }
        found.removeDuplicates();
        return found;
    }

private:
    mutable std::mutex mutex;
    QMap<QString, QList<LOCTradeOrderStatusType>> trails;
};

// The trader data's order notifications, status by status.
class TrailListener : public ITraderDataSingleAccountListener
{
public:
    void orderChanged(TraderData *, const QList<LOCOrderModel> &orders, TraderDataManagerTypes::OrderChangeType) override
    {
        for (const LOCOrderModel &order : orders)
            trail.add(order);
    }
    void orderError(TraderData *, TradeOrderErrorSourceType, int, QString, const LOCOrderModel &order) override
    {
        trail.add(order);
    }
    void orderAction(TraderData *, const LOCOrderModel &order) override { trail.add(order); }

    StatusTrail trail;
};

// A broker front still streaming the day's private topic when the login's
// lists are answered: what it replays is older than the lists. Through the
// trade process manager and the trader data, against the simulated front
// holding the replay until after the order list or the trade list.
class LateReplayBrokerFrontTest : public TraderDataBrokerFrontFixture, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        TraderDataBrokerFrontFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The unit's signals, as it raises them on its thread.
        QObject::connect(manager.get(), &LOCTradeProcessManager::signalLOCTraderOrderUpdate, manager.get(),
                         [this](QString, LOCOrderModel order, OrderModelChangeType) { unitTrail.add(order); },
                         Qt::DirectConnection);
        QObject::connect(manager.get(), &LOCTradeProcessManager::signalLOCTraderOrderAction, manager.get(),
                         [this](QString, LOCOrderModel order) { unitTrail.add(order); }, Qt::DirectConnection);
        QObject::connect(manager.get(), &LOCTradeProcessManager::signalLOCTraderOrderError, manager.get(),
                         [this](QString, LOCRtnErrOrderType, int, QString, LOCOrderModel order) { unitTrail.add(order); },
                         Qt::DirectConnection);
    }

    LOCOrderModel order(LOCTradeDirectionType direction, LOCTradeOffsetType offset, const QString &instrument,
                        double price, int volume, LOCTradeOrderStatusType until)
    {
        return BrokerFrontTradingFixture::order(account, instrument, direction, offset, price, volume, until);
    }

    ITraderDataSingleAccountListener &listener() override { return trail; }

    TrailListener trail;
    StatusTrail unitTrail;
    std::shared_ptr<LOCTradeProcessUnit> unit;
};

TEST_P(LateReplayBrokerFrontTest, NoStatusMovesBackAndTheBooksEqualTheFronts)
{
    unit = loggedIn(account);
    ASSERT_TRUE(unit);
    if (unit->statement().settlementConfirmRequired())
        confirmSettlement(unit);
    control("set-price rb2405 3900");
    control("set-price m2405 3000");
    // A day: an order cancelled, one the exchange refused, one partly
    // filled and then cancelled, a close and an open.
    cancel(account,
           order(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, "rb2405", 3800, 1, LOCTradeOrderStatusType_NoTrade));
    control(QString::fromUtf8("exchange-reject 交易所拒绝：价格超出涨跌停板"));
    order(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, "m2405", 2950, 1, LOCTradeOrderStatusType_Error);
    control("fill-limit 1");
    cancel(account, order(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, "rb2405", 3950, 3,
                          LOCTradeOrderStatusType_PartTraded));
    control("fill-limit 0");
    order(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, "rb2405", 3850, 1, LOCTradeOrderStatusType_AllTraded);
    order(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, "m2405", 3010, 1, LOCTradeOrderStatusType_AllTraded);
    ASSERT_FALSE(HasFailure());

    // The link drops; the next login gets the whole day again, late.
    control("drop 880001");
    ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
    control("replay");
    control(QString("replay-late %1 50").arg(GetParam()));
    unit = loggedIn(account);
    ASSERT_TRUE(unit);
    if (unit->statement().settlementConfirmRequired())
        confirmSettlement(unit);
    // What the front publishes now goes out behind the replay: once this
    // order has reached the trader data, so has the replay.
    const LOCOrderModel marker =
        order(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, "rb2405", 3750, 1, LOCTradeOrderStatusType_NoTrade);
    ASSERT_TRUE(waitFor([&] {
        const TraderData data = view();
        return std::any_of(data.orders.begin(), data.orders.end(), [&](const LOCOrderModel &o) {
            return o.orderKey == marker.orderKey && !o.orderSysId.isEmpty();
        });
    }));

    EXPECT_TRUE(unitTrail.backwards().isEmpty()) << "in the unit's signals: " << qPrintable(unitTrail.backwards().join("; "));
    EXPECT_TRUE(trail.trail.backwards().isEmpty())
        << "in the trader data: " << qPrintable(trail.trail.backwards().join("; "));
    const BrokerBooks atFront = BrokerBooks::ofFront(front, "9999", "880001", false);
    const auto atUnit = [&] { return BrokerBooks::of(unit->ordersCopy(), unit->tradesCopy(), unit->positionsCopy()); };
    const auto atTraderData = [&] {
        const TraderData data = view();
        return BrokerBooks::of(data.orders, data.trades, data.positions);
    };
    EXPECT_TRUE(waitFor([&] { return atUnit() == atFront; }))
        << "front:\n" << qPrintable(atFront.describe()) << "\nunit:\n" << qPrintable(atUnit().describe());
    EXPECT_TRUE(waitFor([&] { return atTraderData() == atFront; }))
        << "front:\n" << qPrintable(atFront.describe()) << "\ntrader data:\n" << qPrintable(atTraderData().describe());
}

INSTANTIATE_TEST_SUITE_P(HeldReplay, LateReplayBrokerFrontTest, ::testing::Values("after-orders", "after-trades"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return QString(info.param).remove('-').toStdString();
                         });

// A broker front holding the private topic back until after the login's
// order or trade list, while a fill lands just after one of the login's
// queries is answered (partly filling its order, or completing it): the
// books, positions and funds equal the front's within 2 s of the login,
// without the test asking.
struct HeldReplayFill
{
    const char *replayLate;
    const char *query;
    bool completes;
};

void PrintTo(const HeldReplayFill &fill, std::ostream *out)
{
    *out << "replay " << fill.replayLate << ", fill after " << fill.query << (fill.completes ? " completing" : " partial");
}

class LateReplayWithALoginFillTest : public BrokerFrontTradingFixture,
                                     public ::testing::WithParamInterface<HeldReplayFill>
{
protected:
    QString difference(const LOCTradeProcessUnit &unit)
    {
        const BrokerBooks atFront = BrokerBooks::ofFront(front, "9999", account.accountName, false);
        const BrokerBooks atUnit = BrokerBooks::of(unit.ordersCopy(), unit.tradesCopy(), unit.positionsCopy());
        QString text = figures.fundsDifference(account);
        if (!(atUnit == atFront))
            text += QString("\nfront:\n%1\nunit:\n%2").arg(atFront.describe(), atUnit.describe());
        return text;
    }

    const AccountModel account = demoAccount(1, 1);
    FrontFigures figures{*manager, front};
};

TEST_P(LateReplayWithALoginFillTest, BooksAndFundsFollowWithinTwoSecondsOfTheLogin)
{
    const HeldReplayFill param = GetParam();
    std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    if (unit->statement().settlementConfirmRequired())
        confirmSettlement(unit);
    control("set-price m2405 3000");
    const LOCOrderModel resting = order(account, "m2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2990, 2,
                                        LOCTradeOrderStatusType_NoTrade);
    ASSERT_TRUE(waitFor([&] { return difference(*unit).isEmpty(); })) << qPrintable(difference(*unit));

    control("drop " + account.accountName);
    ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
    control("replay");
    control(QString("replay-late %1 50").arg(param.replayLate));
    control(QString("fill-on %1 %2 after %3").arg(param.query, resting.orderSysId).arg(param.completes ? 2 : 1));
    unit = loggedIn(account);
    ASSERT_TRUE(unit);
    QElapsedTimer since;
    since.start();
    EXPECT_TRUE(waitFor([&] { return difference(*unit).isEmpty(); }, 2000))
        << "after " << since.elapsed() << " ms: " << qPrintable(difference(*unit));
    EXPECT_TRUE(front.status().value("fillOn").isNull()) << "the login never sent " << param.query;
    EXPECT_TRUE(front.status().value("queryRefusals").toObject().isEmpty());
}

std::vector<HeldReplayFill> heldReplayFills()
{
    std::vector<HeldReplayFill> fills;
    for (const char *replay : {"after-orders", "after-trades"}) {
        for (const char *query : {"ReqQryTradingAccount", "ReqQryInvestorPosition", "ReqQryOrder", "ReqQryTrade"}) {
            for (bool completes : {false, true})
                fills.push_back(HeldReplayFill{replay, query, completes});
        }
    }
    return fills;
}

INSTANTIATE_TEST_SUITE_P(HeldReplay, LateReplayWithALoginFillTest, ::testing::ValuesIn(heldReplayFills()),
                         [](const ::testing::TestParamInfo<HeldReplayFill> &info) {
                             return QString(info.param.replayLate).remove('-').toStdString() + "_"
                                    + QString(info.param.query).mid(6).toStdString()
                                    + (info.param.completes ? "_Completing" : "_Partial");
                         });

} // namespace
