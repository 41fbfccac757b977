#include "localStrategy/e2e/StrategyBrokerFixture.h"

#include "localCondOrder/CondOrderDialogServices.h"
#include "localCondOrder/CondOrderListBoxes.h"
#include "localCondOrder/CondOrderStrategyTab.h"

#include <QAction>
#include <QMenu>
#include <QTableWidget>
#include <QWidget>

#include <memory>

// The algorithmic list over the strategy manager at the simulated front,
// its table timer's turns taken by the test on the manager's thread.
class AlgorithmicListBrokerTest : public StrategyBrokerFixture
{
protected:
    void SetUp() override
    {
        StrategyBrokerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        services.showMessage = [this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
            messages << title + QLatin1Char('|') + text;
        };
        parent = std::make_unique<QWidget>();
        boxes = std::make_unique<CondOrderListBoxes>(parent.get(), services, nullptr);
        table = new QTableWidget(parent.get());
        tab = std::make_unique<CondOrderStrategyTab>(table, *strategies, *boxes);
    }

    void TearDown() override
    {
        tab.reset();
        boxes.reset();
        parent.reset();
        StrategyBrokerFixture::TearDown();
    }

    QString cell(int column) const
    {
        const QTableWidgetItem *item = table->rowCount() == 1 ? table->item(0, column) : nullptr;
        return item ? item->text() : QString();
    }

    // A TWAP buying 6 lots in two slices of 3, 300 seconds apart (nothing
    // more goes out in a test), running, its first child resting at the
    // front, given back as the account listed it.
    void runningWithItsFirstChildResting(LOCOrderModel *child)
    {
        startBuy(QStringLiteral("TWAP"), QStringLiteral("600;100;3;3;对"), 6);
        ASSERT_TRUE(waitFor([&] {
            trade();
            return oneOrderResting();
        }));
        *child = traderData->findTraderDataByID("1")->orders.first();
        ASSERT_TRUE(waitFor([&] {
            tableTurn();
            return cell(0) == QStringLiteral("运行中");
        }));
    }

    void trigger(const QString &text)
    {
        for (QAction *action : parent->findChild<QMenu *>(QStringLiteral("strategyMenu"))->actions()) {
            if (action->text() == text)
                action->trigger();
        }
    }

    CondOrderDialogServices services;
    QStringList messages;
    std::unique_ptr<QWidget> parent;
    std::unique_ptr<CondOrderListBoxes> boxes;
    QTableWidget *table = nullptr;
    std::unique_ptr<CondOrderStrategyTab> tab;
};

// A running TWAP with its first child resting, whose account the trader
// logs out and removes: its own step finds the account gone before the
// table timer tells it, stops, and names the child it leaves in the market,
// as the removal does. The manager lets go of it at the next turn after its
// thread ended; its row stays in the list, stopped, with its reason and its
// last words, and the list refuses to stop it again.
TEST_F(AlgorithmicListBrokerTest, ARemovedAccountsStrategyStopsAndItsRowStays)
{
    LOCOrderModel child;
    ASSERT_NO_FATAL_FAILURE(runningWithItsFirstChildResting(&child));
    const int sent = front.received("ReqOrderInsert").size();

    ASSERT_TRUE(logout());
    ASSERT_TRUE(traderData->deleteAccount(demoAccount(1, 1)));
    unit.reset();

    ASSERT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Stopped; }))
        << strategy().logs.join('\n').toStdString();
    EXPECT_EQ(strategy().stopReason, QStringLiteral("策略交易账户不存在，停止运行"));
    const QString leftInTheMarket = QStringLiteral("交易账户已删除：策略的1笔委托仍未结束，留在市场中：委托%1（价格3899，"
                                                   "未成交3手），其成交不再计入进度，最终进度：0/6")
                                        .arg(child.orderRef);
    // Said after the stopped state is published.
    EXPECT_TRUE(waitFor([&] { return strategy().logs.filter(leftInTheMarket).size() == 1; }))
        << strategy().logs.join('\n').toStdString();
    BaseStrategy *stopped = strategies->strategyById(0);
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(waitFor([&] { return releasable(stopped); }));
    tableTurn();
    EXPECT_TRUE(strategies->strategyModels().isEmpty());

    ASSERT_TRUE(waitFor([&] { return cell(0) == QStringLiteral("已停止"); }));
    tableTurn();
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_TRUE(cell(7).endsWith(leftInTheMarket)) << cell(7).toStdString();
    EXPECT_TRUE(table->item(0, 7)->toolTip().startsWith(QStringLiteral("停止原因：策略交易账户不存在，停止运行\n")));
    table->selectRow(0);
    trigger(QStringLiteral("停止"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("修改|算法单已停止，无法重复操作")});
    EXPECT_EQ(front.received("ReqOrderInsert").size(), sent);
}

// A running TWAP with its first child resting at the front, whose account
// the trader logs out: at the table timer's next turn it stops, and its row
// reads stopped, its run log naming the child left in the market by its
// number, price and lots, and its tooltip the reason first.
TEST_F(AlgorithmicListBrokerTest, ALogoutNamesOnTheRowTheChildLeftInTheMarket)
{
    LOCOrderModel child;
    ASSERT_NO_FATAL_FAILURE(runningWithItsFirstChildResting(&child));

    ASSERT_TRUE(logout());
    tableTurn();
    const QString named = QStringLiteral("交易账户已退出登录：策略的1笔委托仍未结束，留在市场中：委托%1（价格3899，未成交3手），"
                                         "其成交不再计入进度，最终进度：0/6")
                              .arg(child.orderRef);
    ASSERT_TRUE(waitFor([&] {
        tableTurn();
        return cell(0) == QStringLiteral("已停止") && cell(7).endsWith(named);
    })) << cell(0).toStdString() << " | " << cell(7).toStdString();
    EXPECT_EQ(table->item(0, 7)->toolTip(),
              QStringLiteral("停止原因：交易账户已退出登录，停止策略\n") + cell(7));
    EXPECT_EQ(child.limitPrice, 3899);
    EXPECT_EQ(child.volumeRemaining, 3);
}
