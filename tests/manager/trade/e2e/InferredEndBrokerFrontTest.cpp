#include "TraderDataBrokerFrontFixture.h"

#include "FrontFigures.h"

#include "model/QuoteServerStatusModel.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

namespace {

// What the front does with the resting order before the trader cancels it.
enum class AtTheFront {
    // Nothing: it confirms the cancel.
    Nothing,
    // It fills the order as the cancel arrives, and refuses the cancel.
    FillAtTheCancel,
    // Its lists lose the order, which works on (a front whose lists are
    // behind): the cancel finds no order, and the list asked then lacks it.
    Unlist,
    // It drops the order for good: the same, but the order ended.
    Forget,
};

// The broker's word after the end.
enum class Later {
    Nothing,
    // The order fills: 1 lot, or both.
    FillsOne,
    FillsBoth,
    // Listed again working, and another order's cancel asks for the list.
    ListedAgain,
    // Another order's cancel asks for the list, which lacks it still.
    AnotherList,
};

struct Door
{
    std::string name;
    AtTheFront atTheFront;
    Later later;
    LOCTradeOrderStatusType status;
    int traded;
    bool endInferred;
    // The lines saying the broker told of the order again.
    int toldAgain;
};

void PrintTo(const Door &door, std::ostream *out)
{
    *out << door.name;
}

const QString toldAgainLine = QStringLiteral("曾因柜台的报单列表中已无此报单而按已撤单处理，柜台现又报告了此报单");
const QString endedLine = QStringLiteral("已不在柜台的报单列表中，按已撤单处理");

// The start of the log view's line of an order the client ended, which
// names the account by its number at the broker.
QString endedLineOf(const AccountModel &account, const QString &orderKey)
{
    return QStringLiteral("账户%1的报单%2（").arg(account.accountName, orderKey);
}

} // namespace

// Trading at the front with the user's log view counted: the lines the
// units write there, the rows of an order in the unit's book and the trader
// data.
class InferredEndFixture : public TraderDataBrokerFrontFixture
{
protected:
    ITraderDataSingleAccountListener &listener() override { return nobody; }

    // The lines of the user's log view that hold the text, as the units
    // made after the call write them.
    void countUserLog()
    {
        manager->unitOutside.userLog = [lines = userLines](int, const QString &text) {
            std::lock_guard<std::mutex> lock(lines->first);
            lines->second.append(text);
        };
    }
    int userLogHolds(const QString &text) const
    {
        std::lock_guard<std::mutex> lock(userLines->first);
        int count = 0;
        for (const QString &line : userLines->second)
            count += line.contains(text) ? 1 : 0;
        return count;
    }

    int frontTrades() const
    {
        const QString books = front.control(QStringLiteral("books 9999 %1").arg(account.accountName));
        return QJsonDocument::fromJson(books.mid(3).toUtf8()).object().value("trades").toArray().size();
    }

    // A buy of rebar resting below the front's price, once the exchange
    // took it.
    LOCOrderModel restingBuy(double price, int lots)
    {
        return order(account, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, price, lots,
                     LOCTradeOrderStatusType_NoTrade);
    }

    // What the broker's books hold: the fills, the position and the money
    // the working orders froze.
    void expectTheFrontsFigures(const LOCTradeProcessUnit &unit)
    {
        EXPECT_TRUE(waitFor([&] { return view().trades.size() == frontTrades(); }));
        QString apart;
        EXPECT_TRUE(waitFor([&] {
            apart = figures.fundsDifference(account) + figures.positionsDifference(account, unit, false);
            return apart.isEmpty();
        })) << qPrintable(apart);
    }

    LOCOrderModel rowOf(const QList<LOCOrderModel> &orders, const QString &key) const
    {
        for (const LOCOrderModel &order : orders) {
            if (order.orderKey == key)
                return order;
        }
        return LOCOrderModel();
    }

    // The order's row in the unit's book and in the trader data, waited for
    // until both hold it so.
    void expectRows(const std::shared_ptr<LOCTradeProcessUnit> &unit, const QString &key,
                    LOCTradeOrderStatusType status, int traded, bool endInferred)
    {
        using Rows = std::function<QList<LOCOrderModel>()>;
        const std::pair<const char *, Rows> books[] = {{"the unit's book", [&] { return unit->ordersCopy(); }},
                                                       {"the trader data", [&] { return view().orders; }}};
        for (const auto &[where, orders] : books) {
            SCOPED_TRACE(where);
            EXPECT_TRUE(waitFor([&] {
                const LOCOrderModel row = rowOf(orders(), key);
                return row.status == status && row.volumeTraded == traded && row.endInferred == endInferred;
            })) << describe(rowOf(orders(), key));
        }
    }

    static std::string describe(const LOCOrderModel &row)
    {
        return QStringLiteral("status '%1', traded %2, inferred %3, \"%4\"")
            .arg(QChar(char(row.status)))
            .arg(row.volumeTraded)
            .arg(row.endInferred)
            .arg(row.statusMessage)
            .toStdString();
    }

    ITraderDataSingleAccountListener nobody;
    const std::shared_ptr<std::pair<std::mutex, QStringList>> userLines =
        std::make_shared<std::pair<std::mutex, QStringList>>();
    FrontFigures figures{*manager, front};
};

// An order the client ended because the broker's list lacked it
// ("柜台的报单列表中已无此报单", endInferred) is not ended by the broker's word:
// a later return, fill or list of the broker's that tells of it working or
// traded moves its row in the unit's book and in the trader data, and says
// so once in the log view; the positions, fills and funds follow the
// front's. An order the broker ended, or that the front really lost, stays
// as it ended.
class InferredEndBrokerFrontTest : public InferredEndFixture, public ::testing::WithParamInterface<Door>
{
protected:
    // A resting buy whose cancel the front answers "order not found", for
    // an order list that lacks it: the book ends it by inference.
    void cancelAForgottenOrder()
    {
        const LOCOrderModel other = restingBuy(3780, 1);
        control("forget " + other.orderSysId.trimmed());
        const int lists = front.received("ReqQryOrder").size();
        manager->reqOrderAction(QStringLiteral("1"), other.orderKey, {});
        ASSERT_TRUE(waitFor([&] { return front.received("ReqQryOrder").size() > lists; }));
        untilStatus(account, other.orderRef, LOCTradeOrderStatusType_Canceled);
    }
};

TEST_P(InferredEndBrokerFrontTest, TheBrokersLaterWordMovesAnEndTheClientInferred)
{
    const Door door = GetParam();
    countUserLog();
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    const LOCOrderModel resting = restingBuy(3790, 2);
    ASSERT_FALSE(resting.orderKey.isEmpty());
    const QString sysId = resting.orderSysId.trimmed();
    switch (door.atTheFront) {
    case AtTheFront::Nothing:
        break;
    case AtTheFront::FillAtTheCancel:
        control("fill-at-cancel on");
        break;
    case AtTheFront::Unlist:
        control(QStringLiteral("unlist %1 on").arg(sysId));
        break;
    case AtTheFront::Forget:
        control("forget " + sysId);
        break;
    }
    manager->reqOrderAction(QStringLiteral("1"), resting.orderKey, {});
    const bool inferred = door.atTheFront == AtTheFront::Unlist || door.atTheFront == AtTheFront::Forget;
    const LOCOrderModel ended = untilStatus(
        account, resting.orderRef,
        door.atTheFront == AtTheFront::FillAtTheCancel ? LOCTradeOrderStatusType_AllTraded : LOCTradeOrderStatusType_Canceled);
    ASSERT_EQ(ended.endInferred, inferred);
    if (inferred) {
        ASSERT_EQ(ended.statusMessage, QStringLiteral("柜台的报单列表中已无此报单"));
    }
    ASSERT_TRUE(waitFor([&] { return rowOf(view().orders, resting.orderKey).status == ended.status; }));
    control("fill-at-cancel off");
    // The end the client inferred is said where the trader looks, naming the
    // account as the trader knows it.
    EXPECT_TRUE(waitFor([&] { return userLogHolds(endedLineOf(account, resting.orderKey)) == (inferred ? 1 : 0); }));
    EXPECT_EQ(userLogHolds(QStringLiteral("账户%1的报单").arg(account.id)), 0);

    switch (door.later) {
    case Later::Nothing:
        break;
    case Later::FillsOne:
        control(QStringLiteral("fill %1 1").arg(sysId));
        break;
    case Later::FillsBoth:
        control(QStringLiteral("unlist %1 off").arg(sysId));
        control(QStringLiteral("fill %1 2").arg(sysId));
        break;
    case Later::ListedAgain:
        control(QStringLiteral("unlist %1 off").arg(sysId));
        cancelAForgottenOrder();
        break;
    case Later::AnotherList:
        cancelAForgottenOrder();
        break;
    }
    ASSERT_FALSE(HasFatalFailure());

    // The unit's book and the trader data's copy alike.
    expectRows(unit, resting.orderKey, door.status, door.traded, door.endInferred);
    EXPECT_TRUE(waitFor([&] { return userLogHolds(toldAgainLine) == door.toldAgain; }));
    expectTheFrontsFigures(*unit);
    EXPECT_EQ(userLogHolds(toldAgainLine), door.toldAgain);
}

INSTANTIATE_TEST_SUITE_P(
    Doors, InferredEndBrokerFrontTest,
    ::testing::Values(
        // The ordinary twins: the broker's own end stands.
        Door{"TheFrontConfirmsTheCancel", AtTheFront::Nothing, Later::Nothing, LOCTradeOrderStatusType_Canceled, 0,
             false, 0},
        Door{"TheFrontFillsTheOrderAtTheCancel", AtTheFront::FillAtTheCancel, Later::Nothing,
             LOCTradeOrderStatusType_AllTraded, 2, false, 0},
        Door{"TheFrontLostTheOrder", AtTheFront::Forget, Later::AnotherList, LOCTradeOrderStatusType_Canceled, 0, true,
             0},
        // The list was behind: the order worked on.
        Door{"TheListWasBehindAndNothingMoreCame", AtTheFront::Unlist, Later::Nothing,
             LOCTradeOrderStatusType_Canceled, 0, true, 0},
        Door{"TheOrderFillsInPart", AtTheFront::Unlist, Later::FillsOne, LOCTradeOrderStatusType_PartTraded, 1,
             false, 1},
        Door{"TheOrderIsListedAgainAndFills", AtTheFront::Unlist, Later::FillsBoth, LOCTradeOrderStatusType_AllTraded,
             2, false, 1},
        Door{"TheNextListHoldsItWorking", AtTheFront::Unlist, Later::ListedAgain, LOCTradeOrderStatusType_NoTrade, 0,
             false, 1}),
    [](const ::testing::TestParamInfo<Door> &info) { return info.param.name; });

// How the account logs in again after the login that placed the order.
enum class Again {
    // The front drops the link; the trader starts the account.
    DroppedAndStarted,
    // The front drops the link; the unit check makes the unit again during
    // trading.
    DroppedAndMadeAgain,
    // The trader stops the account and starts it.
    StoppedAndStarted,
};

void PrintTo(Again again, std::ostream *out)
{
    *out << (again == Again::DroppedAndStarted     ? "DroppedAndStarted"
             : again == Again::DroppedAndMadeAgain ? "DroppedAndMadeAgain"
                                                   : "StoppedAndStarted");
}

// A login's lists may lack an order the client knew: a front whose lists are
// behind leaves out an order that still works (and holds margin), or one
// that traded since. Whichever way the account logs in again (a new unit
// each time), the client keeps what it knew of the order: a working one is
// ended by inference and said so, the broker's later word moves it again
// and is said so, and a traded one stays in the book with its fills named
// by it, in the unit's book and in the trader data alike.
class OrderALoginLacksBrokerFrontTest : public InferredEndFixture, public ::testing::WithParamInterface<Again>
{
protected:
    // The account's link ends the way the case says: its unit disconnected.
    void leave()
    {
        const std::shared_ptr<LOCTradeProcessUnit> before = manager->findUnit(QStringLiteral("1"));
        ASSERT_TRUE(before);
        if (GetParam() == Again::StoppedAndStarted)
            manager->stopTrading({account}, {});
        else
            control(QStringLiteral("drop %1").arg(account.accountName));
        ASSERT_TRUE(waitFor([&] {
            return before->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected;
        }));
    }
    // The account logged in again the way the case says: a new unit,
    // running.
    std::shared_ptr<LOCTradeProcessUnit> comeBack()
    {
        if (GetParam() != Again::DroppedAndMadeAgain)
            return loggedIn(account);
        const std::shared_ptr<LOCTradeProcessUnit> before = manager->findUnit(QStringLiteral("1"));
        QuoteServerStatusModel trading;
        trading.year = 2026;
        trading.month = 12;
        trading.day = 14;
        trading.hour = 10;
        trading.period = 1;
        manager->slotQuoteServerStatus(trading);
        manager->clearUnitTimerEvent();
        std::shared_ptr<LOCTradeProcessUnit> again;
        EXPECT_TRUE(waitFor([&] {
            again = manager->findUnit(QStringLiteral("1"));
            return again && again != before
                   && again->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Running;
        }));
        return again;
    }

    std::shared_ptr<LOCTradeProcessUnit> loginAgain()
    {
        leave();
        return HasFatalFailure() ? nullptr : comeBack();
    }
};

TEST_P(OrderALoginLacksBrokerFrontTest, TheClientKeepsWhatItKnewOfTheOrder)
{
    countUserLog();
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    const LOCOrderModel listed = restingBuy(3780, 1);
    const LOCOrderModel resting = restingBuy(3790, 2);
    ASSERT_FALSE(resting.orderKey.isEmpty());
    const QString sysId = resting.orderSysId.trimmed();
    control(QStringLiteral("unlist %1 on").arg(sysId));
    LogCapture log;

    // The list lacks the working order: ended by inference and said so; the
    // ordinary twin the list holds stays as listed, unsaid.
    unit = loginAgain();
    ASSERT_TRUE(unit);
    expectRows(unit, resting.orderKey, LOCTradeOrderStatusType_Canceled, 0, true);
    expectRows(unit, listed.orderKey, LOCTradeOrderStatusType_NoTrade, 0, false);
    EXPECT_EQ(rowOf(view().orders, resting.orderKey).statusMessage, QStringLiteral("柜台的报单列表中已无此报单"));
    EXPECT_TRUE(waitFor([&] { return userLogHolds(endedLineOf(account, resting.orderKey)) == 1; }));
    EXPECT_EQ(userLogHolds(endedLine), 1);

    // It fills: the broker's word moves it again, and that is said.
    control(QStringLiteral("fill %1 2").arg(sysId));
    expectRows(unit, resting.orderKey, LOCTradeOrderStatusType_AllTraded, 2, false);
    EXPECT_TRUE(waitFor([&] { return userLogHolds(toldAgainLine) == 1; }));

    // A list that still lacks it does not take the traded order from the
    // book: its fills name it, and nothing more is said.
    unit = loginAgain();
    ASSERT_TRUE(unit);
    expectRows(unit, resting.orderKey, LOCTradeOrderStatusType_AllTraded, 2, false);
    for (const LOCTradeModel &fill : unit->tradesCopy()) {
        if (fill.orderSysId.trimmed() == sysId) {
            EXPECT_EQ(fill.orderKey, resting.orderKey) << fill.tradeIdOfFill.toStdString();
        }
    }
    EXPECT_EQ(log.count(QStringLiteral("对应的order")), 0) << qPrintable(log.messages().join('\n'));
    EXPECT_EQ(userLogHolds(endedLine), 1);
    EXPECT_EQ(userLogHolds(toldAgainLine), 1);
    EXPECT_EQ(userLogHolds(QStringLiteral("账户%1的报单").arg(account.id)), 0);
    expectTheFrontsFigures(*unit);
}

// The bound: the order fills while the link is down, and the login's order
// list lacks it. Its fills in the trade list are the broker's word of it: it
// traded, it is not ended by inference.
TEST_P(OrderALoginLacksBrokerFrontTest, FillsTheListsTellMoveAnOrderTheOrderListLacks)
{
    countUserLog();
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    const LOCOrderModel resting = restingBuy(3790, 2);
    ASSERT_FALSE(resting.orderKey.isEmpty());
    const QString sysId = resting.orderSysId.trimmed();
    control(QStringLiteral("unlist %1 on").arg(sysId));
    leave();
    ASSERT_FALSE(HasFatalFailure());
    control(QStringLiteral("fill %1 2").arg(sysId));
    unit = comeBack();
    ASSERT_TRUE(unit);
    expectRows(unit, resting.orderKey, LOCTradeOrderStatusType_AllTraded, 2, false);
    EXPECT_EQ(userLogHolds(endedLine), 0);
    expectTheFrontsFigures(*unit);
}

INSTANTIATE_TEST_SUITE_P(Logins, OrderALoginLacksBrokerFrontTest,
                         ::testing::Values(Again::DroppedAndStarted, Again::DroppedAndMadeAgain,
                                           Again::StoppedAndStarted),
                         [](const ::testing::TestParamInfo<Again> &info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });
