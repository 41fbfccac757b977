#include "TraderDataBrokerFrontFixture.h"

#include "FrontFigures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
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

} // namespace

// An order the client ended because the broker's list lacked it
// ("柜台的报单列表中已无此报单", endInferred) is not ended by the broker's word:
// a later return, fill or list of the broker's that tells of it working or
// traded moves its row in the unit's book and in the trader data, and says
// so once in the log view; the positions, fills and funds follow the
// front's. An order the broker ended, or that the front really lost, stays
// as it ended.
class InferredEndBrokerFrontTest : public TraderDataBrokerFrontFixture, public ::testing::WithParamInterface<Door>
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

    LOCOrderModel rowOf(const QList<LOCOrderModel> &orders, const QString &key) const
    {
        for (const LOCOrderModel &order : orders) {
            if (order.orderKey == key)
                return order;
        }
        return LOCOrderModel();
    }

    // A resting buy whose cancel the front answers "order not found", for
    // an order list that lacks it: the book ends it by inference.
    void cancelAForgottenOrder()
    {
        const LOCOrderModel other = order(account, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3780,
                                          1, LOCTradeOrderStatusType_NoTrade);
        control("forget " + other.orderSysId.trimmed());
        const int lists = front.received("ReqQryOrder").size();
        manager->reqOrderAction(QStringLiteral("1"), other.orderKey, {});
        ASSERT_TRUE(waitFor([&] { return front.received("ReqQryOrder").size() > lists; }));
        untilStatus(account, other.orderRef, LOCTradeOrderStatusType_Canceled);
    }

    ITraderDataSingleAccountListener nobody;
    const std::shared_ptr<std::pair<std::mutex, QStringList>> userLines =
        std::make_shared<std::pair<std::mutex, QStringList>>();
    FrontFigures figures{*manager, front};
};

TEST_P(InferredEndBrokerFrontTest, TheBrokersLaterWordMovesAnEndTheClientInferred)
{
    const Door door = GetParam();
    countUserLog();
    std::shared_ptr<LOCTradeProcessUnit> unit = readyToOrder();
    ASSERT_TRUE(unit);
    const LOCOrderModel resting = order(account, "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3790,
                                        2, LOCTradeOrderStatusType_NoTrade);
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
    if (inferred)
        ASSERT_EQ(ended.statusMessage, QStringLiteral("柜台的报单列表中已无此报单"));
    ASSERT_TRUE(waitFor([&] { return rowOf(view().orders, resting.orderKey).status == ended.status; }));
    control("fill-at-cancel off");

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
    using Rows = std::function<QList<LOCOrderModel>()>;
    const std::pair<const char *, Rows> books[] = {{"the unit's book", [&] { return unit->ordersCopy(); }},
                                                   {"the trader data", [&] { return view().orders; }}};
    for (const auto &[where, orders] : books) {
        SCOPED_TRACE(where);
        EXPECT_TRUE(waitFor([&] {
            const LOCOrderModel row = rowOf(orders(), resting.orderKey);
            return row.status == door.status && row.volumeTraded == door.traded && row.endInferred == door.endInferred;
        })) << char(rowOf(orders(), resting.orderKey).status) << " " << rowOf(orders(), resting.orderKey).volumeTraded;
    }
    EXPECT_TRUE(waitFor([&] { return userLogHolds(toldAgainLine) == door.toldAgain; }));
    // What the broker's books hold: the fills, the position and the money
    // the working order froze.
    EXPECT_TRUE(waitFor([&] { return view().trades.size() == frontTrades(); }));
    QString apart;
    EXPECT_TRUE(waitFor([&] {
        apart = figures.fundsDifference(account) + figures.positionsDifference(account, *unit, false);
        return apart.isEmpty();
    })) << qPrintable(apart);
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
