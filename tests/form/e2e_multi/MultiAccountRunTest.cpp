#include "ClientRunFixture.h"
#include "ClientRunTypedEntry.h"
#include "FrontBooks.h"
#include "MultiAccountOrderSteps.h"
#include "MultiAccountSteps.h"

#include "form/MainForm.h"
#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/InputOrderForm.h"
#include "form/trade/panel/InputOrderPanelWidget.h"
#include "form/trade/panel/PositionPanelWidget.h"
#include "support/ClientInput.h"
#include "support/SimulatedClientConfig.h"
#include "support/WaitFor.h"

#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Rests at the front while it trades egg at kHigh, fills once it trades at
// kLow; no account holds egg from earlier days.
const QString kEgg = QStringLiteral("jd2405");
constexpr double kHigh = 5000;
constexpr double kLow = 4000;

// Three accounts of the demo front: two at broker 9999 through the maker's
// library, one at broker 6666 through the CYD library; with ratios 1, 2 and
// 0.5 an entered volume of 3 is 3, 6 and 1 lots (1.5 truncated), 5 is 5, 10
// and 2.
struct Trader
{
    QString brokerId;
    QString brokerName;
    QString user;
    QString ratio;
    // The ratio in halves.
    int halves;

    int share(int volume) const { return volume * halves / 2; }
    int shareOfThree() const { return share(3); }
};

// Built on first use: the broker names are statics of another file.
const QList<Trader> &traders()
{
    static const QList<Trader> list = {
        {QStringLiteral("9999"), SimulatedClientConfig::brokerName, QStringLiteral("880001"), QStringLiteral("1"), 2},
        {QStringLiteral("9999"), SimulatedClientConfig::brokerName, QStringLiteral("880002"), QStringLiteral("2"), 4},
        {QStringLiteral("6666"), SimulatedClientConfig::otherKindBrokerName, QStringLiteral("660001"),
         QStringLiteral("0.5"), 1},
    };
    return list;
}

QString rowText(const Trader &trader, int volume)
{
    return trader.user + QLatin1Char(' ') + QString::number(volume);
}

// Several accounts in one action, end to end at the simulated front: a
// multi-account login, three accounts added, ratios set, started and their
// statements confirmed through the dialogs; one entered order from each
// order path gives every account exactly its share at the front; the
// orders panel cancels them all; an account the broker refuses leaves the
// others' orders standing and shows its refusal on its row; "一键清仓" leaves
// every account flat; a conditional order and a TWAP on two ticked accounts
// fill each one's share; an account whose share of one lot is 0 is listed
// in the confirmation and sent nothing. With VK_CLIENT_RUN_SCREENSHOTS naming a folder, the
// screens are saved there.
class MultiAccountRunTest : public ClientRunFixture
{
protected:
    void script(MainForm &form) override
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        accounts = std::make_unique<MultiAccountSteps>(form);
        accounts->shotPrefix = QStringLiteral("multi-");
        orders = std::make_unique<MultiAccountOrderSteps>(form, sim);
        const std::function<void(MainForm &)> steps[] = {
            [this](MainForm &) { logInThreeAccounts(); },
            [this](MainForm &) { everyPathSendsEachShare(); },
            [this](MainForm &f) { theOrdersPanelCancelsThemAll(f); },
            [this](MainForm &) { aRefusedAccountLeavesTheOthersStanding(); },
            [this](MainForm &f) { clearingLeavesEveryAccountFlat(f); },
            [this](MainForm &) { conditionalAndTwapOnTwoAccounts(); },
            [this](MainForm &) { anAccountOfNoLotIsListed(); },
            [this](MainForm &) { accounts->logOut(); },
        };
        for (const auto &step : steps) {
            step(form);
            if (HasFatalFailure())
                return;
        }
    }

    FrontBooks books(const Trader &trader) const
    {
        FrontBooks result(sim, trader.brokerId, trader.user);
        EXPECT_TRUE(result.read()) << trader.user.toStdString();
        return result;
    }

    // Waits until the front holds what `holds` asks of every trader's books.
    void waitForBooks(const std::function<bool(const Trader &, const FrontBooks &)> &holds, const char *what)
    {
        for (const Trader &trader : traders()) {
            ASSERT_TRUE(waitFor([&] { return holds(trader, books(trader)); }, kLimitMs))
                << what << ": " << trader.user.toStdString() << ": " << books(trader).summary().toStdString();
        }
    }

    void logInThreeAccounts()
    {
        accounts->logIn(QStringLiteral("demo"));
        for (const Trader &trader : traders()) {
            accounts->addAccount({trader.brokerName, trader.user, QStringLiteral("sim123456")});
            ASSERT_FALSE(HasFatalFailure());
        }
        accounts->tickAll();
        for (const Trader &trader : traders()) {
            accounts->setRatio(trader.user, trader.ratio);
            ASSERT_FALSE(HasFatalFailure());
        }
        accounts->startAll();
        ASSERT_FALSE(HasFatalFailure());
        accounts->confirmStatements();
        ASSERT_FALSE(HasFatalFailure());
        ClientRunTypedEntry::screenshot(QStringLiteral("multi-accounts.png"));
        for (const Trader &trader : traders()) {
            const int row = accounts->row(trader.user);
            EXPECT_EQ(accounts->table()->item(row, 3)->text(), trader.ratio);
        }
    }

    // Each path with a volume of its own (3, 4 and 5): the duplicate-order
    // guard stops the third order alike of one account, as it would the
    // trader's.
    void everyPathSendsEachShare()
    {
        orders->setFrontPrice(kEgg, kHigh);
        chooseInstrument(orders->entry(), kEgg);
        ASSERT_FALSE(HasFatalFailure());
        const auto shares = [](int volume) {
            QStringList rows;
            for (const Trader &trader : traders())
                rows << rowText(trader, trader.share(volume));
            return rows;
        };

        orders->buyFromEntry(QStringLiteral("3"), 3);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(orders->confirmedRows, shares(3));
        orders->buyFromCompactPanel(QStringLiteral("4"), 3);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(orders->compactBoxes.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QString asked = QStringLiteral("账号:%1 %2 买入 开仓 %3手").arg(traders()[i].user, kEgg).arg(traders()[i].share(4));
            EXPECT_TRUE(orders->compactBoxes.at(i).startsWith(asked)) << orders->compactBoxes.at(i).toStdString();
        }
        orders->buyFromLadder(QStringLiteral("5"), 3);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(orders->confirmedRows, shares(5));

        waitForBooks([](const Trader &trader, const FrontBooks &front) {
            const QList<FrontBooks::Order> egg = front.orders(kEgg);
            QList<int> volumes;
            for (const FrontBooks::Order &order : egg) {
                if (order.status != QStringLiteral("3") || order.direction != QStringLiteral("0"))
                    return false;
                volumes << order.volume;
            }
            return volumes == QList<int>{trader.share(3), trader.share(4), trader.share(5)};
        }, "working orders of the account's shares of 3, 4 and 5");
    }

    void theOrdersPanelCancelsThemAll(MainForm &form)
    {
        orders->cancelAllFromOrdersPanel(9);
        waitForBooks([](const Trader &, const FrontBooks &front) {
            const QList<FrontBooks::Order> egg = front.orders(kEgg);
            return egg.size() == 3 && std::all_of(egg.begin(), egg.end(), [](const FrontBooks::Order &order) {
                       return order.status == QStringLiteral("5") && order.traded == 0;
                   });
        }, "every order cancelled");
        // "委托" lists the nine, each cancelled; the rows in view say so.
        QTableWidget *rows = orders->ordersTable();
        const auto cancelledRows = [&] {
            const QList<LOCOrderModel> &listed = form.inputOrderForm()->orderPanel()->orderList();
            if (listed.size() != 9 || rows->rowCount() != 9)
                return false;
            for (const LOCOrderModel &order : listed) {
                if (order.status != LOCTradeOrderStatusType_Canceled)
                    return false;
            }
            for (int r = 0; r < rows->rowCount(); ++r) {
                if (rows->item(r, 3) && rows->item(r, 3)->text() != QStringLiteral("已撤单"))
                    return false;
            }
            return rows->item(0, 3) != nullptr;
        };
        ASSERT_TRUE(waitFor(cancelledRows, kLimitMs));
    }

    // The CYD account's broker refuses its orders; the others' stand.
    void aRefusedAccountLeavesTheOthersStanding()
    {
        const Trader &refused = traders()[2];
        ASSERT_EQ(sim.controlCommand(QStringLiteral("broker_control"),
                                     QStringLiteral("refuse-orders %1 %2 31 CTP:资金不足").arg(refused.brokerId, refused.user)),
                  QStringLiteral("OK on"));
        orders->buyFromEntry(QStringLiteral("3"), 3);
        ASSERT_FALSE(HasFatalFailure());
        waitForBooks([&refused](const Trader &trader, const FrontBooks &front) {
            const QList<FrontBooks::Order> egg = front.orders(kEgg);
            if (trader.user == refused.user)
                return egg.size() == 3;
            return egg.size() == 4 && egg.last().volume == trader.shareOfThree()
                   && egg.last().status == QStringLiteral("3");
        }, "the others' orders working, none taken from the refused account");
        QTableWidget *rows = orders->ordersTable();
        const auto refusalRow = [&] {
            for (int r = 0; r < rows->rowCount(); ++r) {
                if (rows->item(r, 14) && rows->item(r, 14)->text() == refused.user && rows->item(r, 3)
                    && rows->item(r, 3)->text().startsWith(QStringLiteral("错误：")))
                    return rows->item(r, 3)->text();
            }
            return QString();
        };
        ASSERT_TRUE(waitFor([&] { return refusalRow().contains(QStringLiteral("资金不足")); }, kLimitMs))
            << refusalRow().toStdString();
        ClientRunTypedEntry::screenshot(QStringLiteral("multi-refused.png"));
        ASSERT_EQ(sim.controlCommand(QStringLiteral("broker_control"),
                                     QStringLiteral("refuse-orders %1 %2 off").arg(refused.brokerId, refused.user)),
                  QStringLiteral("OK off"));
    }

    // The standing orders fill; then one click closes every account's
    // positions, those held from earlier days too.
    void clearingLeavesEveryAccountFlat(MainForm &form)
    {
        orders->setFrontPrice(kEgg, kLow);
        waitForBooks([](const Trader &trader, const FrontBooks &front) {
            return front.held(kEgg, QStringLiteral("2")) == (trader.user == traders()[2].user ? 0 : trader.shareOfThree());
        }, "the standing orders filled");
        // The trader clears once "持仓" shows the egg just bought.
        const auto eggShown = [&] {
            int shown = 0;
            for (const PositionTableData &row : form.inputOrderForm()->positionPanel()->rows()) {
                if (row.position.instrumentId == kEgg)
                    shown += row.position.position;
            }
            return shown;
        };
        ASSERT_TRUE(ClientInput::clickTab(form.inputOrderForm()->tradeInfoTabs(), QStringLiteral("持仓")));
        ASSERT_TRUE(waitFor([&] { return eggShown() == traders()[0].shareOfThree() + traders()[1].shareOfThree(); },
                            kLimitMs))
            << eggShown();
        // Every close fills: longs sell at the bid, shorts buy at the ask.
        orders->setFrontPrice(kEgg, kHigh);
        orders->setFrontPrice(QStringLiteral("rb2405"), 4270);
        orders->setFrontPrice(QStringLiteral("m2405"), 2902);
        orders->clearAll();
        ASSERT_FALSE(HasFatalFailure());
        waitForBooks([](const Trader &, const FrontBooks &front) { return front.heldInAll() == 0; },
                     "no position left");
    }

    void conditionalAndTwapOnTwoAccounts()
    {
        const Trader &unticked = traders()[2];
        accounts->setTicked(unticked.user, false);
        ASSERT_FALSE(HasFatalFailure());
        orders->setFrontPrice(kEgg, kLow);
        orders->conditionalBuy(QStringLiteral("3"), 2);
        ASSERT_FALSE(HasFatalFailure());
        waitForBooks([&unticked](const Trader &trader, const FrontBooks &front) {
            return front.held(kEgg, QStringLiteral("2")) == (trader.user == unticked.user ? 0 : trader.shareOfThree());
        }, "the conditional order filled on the two ticked accounts");

        orders->twapBuy(QStringLiteral("3"), 6, 2);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(orders->confirmedRows, (QStringList{rowText(traders()[0], 3), rowText(traders()[1], 6)}));
        waitForBooks([&unticked](const Trader &trader, const FrontBooks &front) {
            return front.held(kEgg, QStringLiteral("2"))
                   == (trader.user == unticked.user ? 0 : 2 * trader.shareOfThree());
        }, "each TWAP filled its account's share");
        ClientRunTypedEntry::screenshot(QStringLiteral("multi-twap-filled.png"));
    }

    // One lot entered: the account of ratio 0.5 has no lot. The
    // confirmation lists it unticked with 0 after the others, and nothing
    // goes to it. The compact panel's rows tell what each side closes.
    void anAccountOfNoLotIsListed()
    {
        const Trader &half = traders()[2];
        accounts->setTicked(half.user, true);
        ASSERT_FALSE(HasFatalFailure());
        orders->setFrontPrice(kEgg, kHigh);
        const int halfOrders = books(half).orders(kEgg).size();
        orders->shotSuffix = QStringLiteral("-zero-share");
        orders->buyFromEntry(QStringLiteral("1"), 2);
        orders->shotSuffix.clear();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(orders->confirmedRows, (QStringList{rowText(traders()[0], 1), rowText(traders()[1], 2),
                                                      rowText(half, 0) + QStringLiteral(" unticked")}));
        waitForBooks([](const Trader &trader, const FrontBooks &front) {
            const QList<FrontBooks::Order> egg = front.orders(kEgg);
            return trader.share(1) < 1 || (!egg.isEmpty() && egg.last().volume == trader.share(1));
        }, "the one-lot order of each account of a lot");
        EXPECT_EQ(books(half).orders(kEgg).size(), halfOrders);

        // The egg bought by the conditional orders and the TWAPs is long: a
        // buy closes none of it, a sell all of it.
        const auto heldAtTheFront = [this] {
            int longEgg = 0;
            for (const Trader &trader : traders())
                longEgg += books(trader).held(kEgg, QStringLiteral("2"));
            return QStringList{QStringLiteral("可平:0"), QStringLiteral("可平:%1").arg(longEgg)};
        };
        EXPECT_EQ(orders->compactPanelCloseLabels(QStringLiteral("multi-compact-panel-held.png"), heldAtTheFront),
                  heldAtTheFront());
    }

    std::unique_ptr<MultiAccountSteps> accounts;
    std::unique_ptr<MultiAccountOrderSteps> orders;
};

} // namespace

TEST_F(MultiAccountRunTest, OneActionOrdersEachAccountsShare)
{
    EXPECT_EQ(runClient(), 0);
}
