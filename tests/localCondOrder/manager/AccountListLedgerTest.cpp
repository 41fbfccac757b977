/*
 * Checks that the ledger, fed status changes, live updates and the full lists of a login, gives
 * back only what was not known before. Each test takes an account through a first session, whose
 * lists yield nothing and become the baseline, then through a disconnect and a return to normal,
 * after which the next list is compared with that baseline. The ledger carries its state from one
 * step to the next, so the order of the calls matters.
 */
#include "localCondOrder/manager/AccountListLedger.h"

#include <gtest/gtest.h>

namespace {

LOCOrderModel filledOrder(const char *key)
{
    LOCOrderModel order;
    order.orderKey = QString::fromLatin1(key);
    order.status = LOCTradeOrderStatusType_AllTraded;
    return order;
}

// The total is derived from the two parts, so held("rb2405", 1, 3) is a position of 4 lots.
LOCInvestorPositionModel held(const char *instrument, int today, int yesterday)
{
    LOCInvestorPositionModel position;
    position.instrumentId = QString::fromLatin1(instrument);
    position.todayVolume = today;
    position.yesterdayVolume = yesterday;
    position.position = today + yesterday;
    return position;
}

} // namespace

// The first session's lists are what was before; a later login's lists give
// the orders filled in between, each once, live ones included; a new trading
// day's orders may repeat the keys of the day before.
TEST(AccountListLedgerTest, OnlyALaterLoginsListsGiveWhatIsNew)
{
    AccountListLedger ledger;
    ledger.noteStatus("1", TraderStatus_Normal);
    EXPECT_TRUE(ledger.newlyFilledOrders("1", {filledOrder("k1")}).isEmpty());
    // k2 is filled live within the session, so a later login's list must not give it again.
    ledger.noteOrders("1", {filledOrder("k2")});

    ledger.noteStatus("1", TraderStatus_Disconnected);
    ledger.noteStatus("1", TraderStatus_LoggingIn);
    ledger.noteStatus("1", TraderStatus_Normal);
    const QList<LOCOrderModel> orders = ledger.newlyFilledOrders("1", {filledOrder("k1"), filledOrder("k2"),
                                                                      filledOrder("k3")});
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders.first().orderKey, "k3");
    // The same list again (a repeat) holds nothing new.
    EXPECT_TRUE(ledger.newlyFilledOrders("1", {filledOrder("k1"), filledOrder("k3")}).isEmpty());
    // Another account's first session is its own.
    ledger.noteStatus("2", TraderStatus_Normal);
    EXPECT_TRUE(ledger.newlyFilledOrders("2", {filledOrder("k9")}).isEmpty());

    // Forgets the keys but not that the account has had its first session: k1, known since the
    // start, counts as new at the next login instead of being taken as a baseline.
    ledger.newDay("1");
    ledger.noteStatus("1", TraderStatus_Disconnected);
    ledger.noteStatus("1", TraderStatus_Normal);
    const QList<LOCOrderModel> nextDay = ledger.newlyFilledOrders("1", {filledOrder("k1")});
    ASSERT_EQ(nextDay.size(), 1);
    EXPECT_EQ(nextDay.first().orderKey, "k1");
}

TEST(AccountListLedgerTest, PositionsOfALaterLoginAreComparedWithTheLastKnown)
{
    using Type = AccountListLedger::PositionChangeType;
    AccountListLedger ledger;
    ledger.noteStatus("1", TraderStatus_Normal);
    EXPECT_TRUE(ledger.positionChanges("1", {held("rb2405", 0, 3), held("m2405", 1, 0)}).isEmpty());
    // Live: one added, one gone.
    ledger.notePositions("1", {held("y2405", 2, 0)}, Type::PositionChangeType_Add);
    ledger.notePositions("1", {held("m2405", 1, 0)}, Type::PositionChangeType_Delete);

    ledger.noteStatus("1", TraderStatus_Disconnected);
    ledger.noteStatus("1", TraderStatus_Normal);
    // Known by now are rb2405 with 3 lots and y2405 with 2. rb2405 grows to 4 and is an update,
    // p2405 is an addition, y2405 is unchanged and left out; m2405 is not reported as gone because
    // its deletion was already noted live.
    const QList<AccountListLedger::PositionChange> changes =
        ledger.positionChanges("1", {held("rb2405", 1, 3), held("p2405", 1, 0), held("y2405", 2, 0)});
    struct Expected
    {
        const char *instrument;
        Type type;
    };
    const std::vector<Expected> expected = {{"rb2405", Type::PositionChangeType_Update},
                                            {"p2405", Type::PositionChangeType_Add}};
    ASSERT_EQ(changes.size(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(changes.at(int(i)).position.instrumentId, expected[i].instrument);
        EXPECT_EQ(changes.at(int(i)).type, expected[i].type);
    }

    // Gone at the next login: reported with what was known of it.
    ledger.noteStatus("1", TraderStatus_Disconnected);
    ledger.noteStatus("1", TraderStatus_Normal);
    // p2405 came in only through the previous login's list, so reporting it as gone shows that
    // positionChanges also stores the list it compares.
    const QList<AccountListLedger::PositionChange> gone = ledger.positionChanges("1", {held("rb2405", 1, 3)});
    ASSERT_EQ(gone.size(), 2);
    EXPECT_EQ(gone.at(0).position.instrumentId, "p2405");
    EXPECT_EQ(gone.at(0).position.position, 1);
    EXPECT_EQ(gone.at(1).position.instrumentId, "y2405");
    EXPECT_EQ(gone.at(1).position.position, 2);
    for (const AccountListLedger::PositionChange &change : gone)
        EXPECT_EQ(change.type, Type::PositionChangeType_Delete);
}
