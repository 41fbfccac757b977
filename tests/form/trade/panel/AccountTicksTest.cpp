#include "form/trade/panel/AccountTicks.h"

#include "TradePanelTestServices.h"
#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/TradeDialogFixture.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "support/StoreSettle.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>

namespace {

// A click of the trader's mouse on the tick box of the row.
void clickBox(QTableWidget *table, int row)
{
    const QRect cell = table->visualItemRect(table->item(row, 0));
    ASSERT_TRUE(table->viewport()->rect().contains(cell.center()));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

// The account panel over a store that answers when the test lets it: what
// reached the store, and its answers held until then.
class AccountTicksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t.services.saveAccount = [this](const AccountModel &account, unsigned fields,
                                        TradePanelServices::StoreAnswer answer) {
            toStore.append(account);
            fieldsToStore.append(fields);
            held.append(std::move(answer));
        };
        panel = std::make_unique<AccountDetailPanelWidget>(nullptr, t.services);
        // Fewer rows in view than accounts, so that the table scrolls.
        panel->resize(900, 200);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        for (int id = 1; id <= 12; ++id)
            accounts.append(t.add(id, QStringLiteral("88000%1").arg(id), TraderStatus_Normal, id == 2));
        panel->setAccountList(accounts, 2);
        ASSERT_TRUE(waitFor([&] { return !panel->refreshPending() && item(1, 0); }));
    }

    QTableWidgetItem *item(int row, int column) { return panel->dataTable()->item(row, column); }

    void answer(bool stored)
    {
        const QList<TradePanelServices::StoreAnswer> answers = std::exchange(held, {});
        for (const TradePanelServices::StoreAnswer &a : answers)
            a(stored, stored ? QString() : QStringLiteral("本地数据库正被其他程序占用"));
    }

    TradePanelTestServices t;
    QList<TraderDataManagerTypes::TraderData *> accounts;
    std::unique_ptr<AccountDetailPanelWidget> panel;
    QList<AccountModel> toStore;
    QList<unsigned> fieldsToStore;
    QList<TradePanelServices::StoreAnswer> held;
};

} // namespace

// A refresh of the rows is queued after the rows were set again, the panel
// resized or scrolled, or ratio ordering switched. A click on an account's
// box meanwhile is the trader's: it is saved, and the refresh, before or
// after the store's answer, leaves the box as the trader set it. A refusal
// puts it back and says why.
TEST_F(AccountTicksTest, ATickWhileARefreshIsQueuedIsSavedAndStaysAsSet)
{
    const std::function<void()> queueRefresh[] = {
        [&] { panel->setAccountList(accounts, 2); },
        [&] { panel->resize(900, panel->height() == 500 ? 200 : 500); },
        [&] { panel->dataTable()->verticalScrollBar()->setValue(1); },
        [&] { panel->headerCheckStatusChanged(3, !t.traderData.ratioOrderEnabled); },
    };
    const char *queuedBy[] = {"the rows set again", "a resize", "a scroll", "the ratio box"};
    const struct
    {
        bool answerFirst;
        bool stored;
        int row;
    } answers[] = {{true, true, 2}, {false, true, 3}, {false, false, 4}, {false, true, 1}};
    for (int q = 0; q < 4; ++q) {
        for (const auto &a : answers) {
            SCOPED_TRACE(QStringLiteral("%1, row %2").arg(queuedBy[q]).arg(a.row).toStdString());
            TraderDataManagerTypes::TraderData *account = accounts.at(a.row);
            const bool before = account->account.selected;
            panel->dataTable()->verticalScrollBar()->setValue(0);
            ASSERT_TRUE(waitFor([&] { return !panel->refreshPending(); }));
            toStore.clear();
            t.logs.clear();

            // A resize of the window comes back from the window system.
            queueRefresh[q]();
            ASSERT_TRUE(waitFor([&] { return panel->refreshPending(); }));
            clickBox(panel->dataTable(), a.row);
            ASSERT_EQ(toStore.size(), 1);
            EXPECT_EQ(toStore.first().id, account->account.id);
            EXPECT_EQ(toStore.first().selected, !before);
            if (a.answerFirst)
                answer(a.stored);
            ASSERT_TRUE(waitFor([&] { return !panel->refreshPending(); }));
            EXPECT_EQ(item(a.row, 0)->checkState(), before ? Qt::Unchecked : Qt::Checked);
            answer(a.stored);

            const bool now = a.stored ? !before : before;
            EXPECT_EQ(account->account.selected, now);
            EXPECT_EQ(item(a.row, 0)->checkState(), now ? Qt::Checked : Qt::Unchecked);
            EXPECT_EQ(t.logs, a.stored ? QStringList() : QStringList{"3 本地数据库正被其他程序占用"});
            // Put back for the next case.
            if (account->account.selected != before) {
                clickBox(panel->dataTable(), a.row);
                answer(true);
            }
            ASSERT_EQ(account->account.selected, before);
        }
    }
}

// Two clicks before the store answers the first: the second asks for the
// other state again, and the box ends as the last answer stored it. A write
// that failed without words is named all the same.
// A tick writes the tick alone, and its answer sets the tick alone: a ratio
// the trader stored while the tick waited for the database stays.
TEST_F(AccountTicksTest, ATicksAnswerLeavesARatioStoredMeanwhile)
{
    TraderDataManagerTypes::TraderData *account = accounts.at(3);
    const bool before = account->account.selected;
    clickBox(panel->dataTable(), 3);
    ASSERT_EQ(toStore.size(), 1);
    EXPECT_EQ(fieldsToStore, QList<unsigned>{TradeAccountInfoManager::Selected});
    // The ratio window's answer, which sets the record's ratio, came first.
    account->account.ratio = 7.0;
    answer(true);
    EXPECT_EQ(account->account.selected, !before);
    EXPECT_DOUBLE_EQ(account->account.ratio, 7.0);
}

TEST_F(AccountTicksTest, ASecondClickBeforeTheAnswerIsSavedToo)
{
    TraderDataManagerTypes::TraderData *account = accounts.at(0);
    clickBox(panel->dataTable(), 0);
    clickBox(panel->dataTable(), 0);
    ASSERT_EQ(toStore.size(), 2);
    EXPECT_TRUE(toStore.at(0).selected);
    EXPECT_FALSE(toStore.at(1).selected);
    EXPECT_EQ(item(0, 0)->checkState(), Qt::Unchecked);
    held.first()(true, QString());
    EXPECT_EQ(item(0, 0)->checkState(), Qt::Unchecked);
    held.last()(false, QString());
    held.clear();
    EXPECT_TRUE(account->account.selected);
    EXPECT_EQ(item(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(t.logs, QStringList{"3 账户880001的勾选未能保存到本地数据库，已恢复为保存的状态"});
}

namespace {

class AccountTicksStoredTest : public TradeDialogFixture
{
};

} // namespace

// The same over the client's own store: the tick reaches the stored
// accounts, and the box stays ticked after the refresh.
TEST_F(AccountTicksStoredTest, ATickWhileARefreshIsQueuedReachesTheStoredAccounts)
{
    TradeAccountInfoManager &stored = environment->accounts;
    ASSERT_TRUE(settledRead(stored, &TradeAccountInfoManager::initAccountInfo));
    AccountModel model;
    model.mainAccountName = QStringLiteral("trader1");
    model.brokerId = 9001;
    model.accountName = QStringLiteral("880001");
    model.ratio = 1.0;
    ASSERT_TRUE(stored.addAccountInfo(&model));
    TraderDataManagerTypes::TraderData *account = environment->traderData.addAccount(model);
    ASSERT_NE(account, nullptr);

    TradePanelServices services;
    services.traderData = &environment->traderData;
    services.engine = &engine;
    services.saveAccount = [&stored](const AccountModel &changed, unsigned fields,
                                     TradePanelServices::StoreAnswer answer) {
        stored.updateAccountInfo(changed, fields,
                                 [answer](bool ok, const QString &words, qint64) { answer(ok, words); });
    };
    AccountDetailPanelWidget panel(nullptr, services);
    panel.resize(900, 200);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.setAccountList({account}, 2);
    ASSERT_TRUE(waitFor([&] { return !panel.refreshPending() && panel.dataTable()->item(0, 0); }));

    panel.setAccountList({account}, 2);
    ASSERT_TRUE(panel.refreshPending());
    clickBox(panel.dataTable(), 0);
    ASSERT_TRUE(waitFor([&] { return !panel.refreshPending(); }));
    EXPECT_EQ(panel.dataTable()->item(0, 0)->checkState(), Qt::Checked);
    settleStore();
    const QList<AccountModel> list = stored.getAccountInfoList(QStringLiteral("trader1"));
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list.first().selected);
    EXPECT_TRUE(account->account.selected);
    EXPECT_EQ(panel.dataTable()->item(0, 0)->checkState(), Qt::Checked);
}
