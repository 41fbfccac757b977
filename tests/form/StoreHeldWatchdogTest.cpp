// The GUI thread never waits on the local database, whoever holds it.
#include "db/SqliteFile.h"
#include "db/StartedDataDirectory.h"
#include "form/preference/UserPreferenceDialog.h"
#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/AccountPanelActions.h"
#include "form/trade/panel/CustomBrokerDialog.h"
#include "form/trade/panel/EditAccountRatioDialog.h"
#include "form/trade/panel/TradeDialogEnvironment.h"
#include "form/trade/panel/TradeLoginDialog.h"
#include "localCondOrder/CondOrderDialogServices.h"
#include "localCondOrder/CondOrderGridTab.h"
#include "localCondOrder/CondOrderListBoxes.h"
#include "localCondOrder/LocalGridOrderConfirmDialog.h"
#include "localCondOrder/manager/LocalGridCondManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "support/EventLoopWatchdog.h"
#include "support/WaitFor.h"
#include "support/WindowDrawn.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A missing name is recorded as a non-fatal failure and null is still returned. Callers here
// dereference the result at once, so the object name has to match a descendant of exactly type T
// or a subclass of it.
template <class T>
T *child(QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Everything the trader stores from the trading window, over one database:
// the stored accounts and custom brokers (with their dialogs' environment),
// the grid orders, the risk settings and the watch list.
class StoreHeldWatchdogTest : public ::testing::Test
{
protected:
    // Builds the store from the bottom up: data directory, dialog environment, stored accounts and
    // risk settings, instruments, then the grid manager that points into them. A fatal assertion
    // here ends SetUp early and gtest skips the test body.
    void SetUp() override
    {
        data = std::make_unique<StartedDataDirectory>();
        env = std::make_unique<TradeDialogEnvironment>(&engine);
        env->loadBrokers({QStringLiteral("9001;9999;模拟一;VKT;mn;127.0.0.1:41205;;;")});
        ASSERT_TRUE(settledRead(env->accounts, &TradeAccountInfoManager::initAccountInfo));
        ASSERT_TRUE(settledRead(risk, &RiskSettingManager::initRiskSetting));

        InstrumentModel rb;
        rb.instrumentID = QStringLiteral("rb2405");
        rb.productID = QStringLiteral("rb");
        rb.exchange = QStringLiteral("SHFE");
        rb.productClass = QStringLiteral("1");
        rb.priceTick = 1.0;
        instruments.setInstruments({rb});
        instruments.loadCustomInstruments();

        // The manager is handed raw pointers to the trader data, engine, instruments and products,
        // so these have to stay alive as long as it does. TearDown resets it before the
        // environment for that reason.
        LocalGridCondManager::Services gridServices;
        gridServices.traderData = &env->traderData;
        gridServices.tradeEngine = &engine;
        gridServices.instruments = &instruments;
        gridServices.products = &products;
        grids = std::make_unique<LocalGridCondManager>(gridServices);
        grids->init();
        settleStore();

        condServices.gridEngine = grids.get();
        condServices.traderData = &env->traderData;
        condServices.tradeEngine = &engine;
        condServices.instruments = &instruments;
        condServices.products = &products;
        // Boxes are collected as "title|text" in place of being shown, so no modal box can stop
        // the steps. The delete step later recognises its failure by the start of such a string.
        condServices.showMessage = [this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
            gridMessages << title + "|" + text;
        };
    }

    // The order matters: the listener is taken off while both the grid manager and the trader data
    // still exist, then the manager goes, then the environment it points into, and the data
    // directory last.
    void TearDown() override
    {
        settleStore();
        env->traderData.removeSingleAccountListener(grids.get());
        grids.reset();
        env.reset();
        data.reset();
    }

    QString databasePath() const { return data->databasePath(); }

    // Declared before env because the environment is built with its address: members are destroyed
    // in reverse order, so the engine outlives what uses it.
    LOCTradeProcessManager engine;
    std::unique_ptr<StartedDataDirectory> data;
    std::unique_ptr<TradeDialogEnvironment> env;
    RiskSettingManager risk;
    MarketInstrumentManager instruments;
    MarketProductManager products;
    std::unique_ptr<LocalGridCondManager> grids;
    CondOrderDialogServices condServices;
    // Grid messages as "title|text", oldest first. They are only appended, so a step tells a new
    // message from an old one by counting.
    QStringList gridMessages;
};

} // namespace

// Another program holds the whole database (an exclusive transaction) for
// 30 s while the trader adds, changes and deletes grid orders, accounts and
// custom brokers, saves the risk settings and adds to the watch list, each
// through its window. The window never stands still for 200 ms; each window
// gets its answer when the store gives it: stored once the database is let
// go, or refused with words.
TEST_F(StoreHeldWatchdogTest, TheWindowRunsWhileAnotherProgramHoldsTheDatabase)
{
    // What the trader changes: one of each, stored before the hold.
    AccountModel stored;
    // 880001 is the account that gets a new ratio and a tick; its copy 880002 is there only to be
    // deleted. Separate rows keep the steps from undoing each other's results.
    stored.mainAccountName = QStringLiteral("trader1");
    stored.brokerId = 9001;
    stored.accountName = QStringLiteral("880001");
    stored.password = QStringLiteral("pw");
    stored.ratio = 1.0;
    ASSERT_TRUE(env->accounts.addAccountInfo(&stored));
    AccountModel gone = stored;
    gone.accountName = QStringLiteral("880002");
    ASSERT_TRUE(env->accounts.addAccountInfo(&gone));
    // The panel shows these two entries and the steps compare against the same pointers, so
    // ticking or deleting in the panel can be observed directly on them.
    TraderDataManager::TraderData *account = env->traderData.addAccount(stored);
    TraderDataManager::TraderData *deleted = env->traderData.addAccount(gone);
    ASSERT_TRUE(account && deleted);
    GridCondModel grid;
    grid.accountId = QString::number(stored.id);
    grid.accountName = stored.accountName;
    grid.instrumentid = QStringLiteral("rb2405");
    ASSERT_TRUE(grids->addGridCondInfo(grid));
    // The one deleted is another: a deletion that met the hold's end and was
    // stored leaves the changed one to be changed again.
    GridCondModel gridGone = grid;
    gridGone.instrumentid = QStringLiteral("m2405");
    ASSERT_TRUE(grids->addGridCondInfo(gridGone));
    // Both grids are read back from the manager because the steps find them by id, not by
    // instrument. This relies on the list keeping the order of adding: rb2405 first, m2405 last.
    grid = grids->gridConds().constFirst();
    gridGone = grids->gridConds().constLast();
    BrokerModel broker;
    broker.brokerName = QStringLiteral("我的服务器");
    broker.brokerCode = QStringLiteral("1111");
    broker.serverType = QStringLiteral("VKT");
    broker.tradeAddresses = QStringList{QStringLiteral("tcp://127.0.0.1:41205")};
    broker.brokerTab = QStringLiteral("custom");
    broker.customFlag = 1;
    // The id given on storing is copied into the model, so the dialog that edits this broker later
    // refers to the stored row and not to a new one.
    qint64 brokerId = 0;
    ASSERT_TRUE(env->brokers.addCustomBrokerInfo(broker, nullptr, &brokerId));
    broker.id = brokerId;

    TradePanelServices panelServices;
    panelServices.traderData = &env->traderData;
    panelServices.engine = &engine;
    // Deleting an account may ask first; answering yes without a box keeps the step to a single
    // call with no nested event loop.
    panelServices.askYesNo = [](QWidget *, const QString &, const QString &, const QString &) { return true; };
    QStringList panelMessages;
    panelServices.message = [&](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        panelMessages << title + "|" + text;
    };
    // Adapts the account store's three-argument answer to the panel's two-argument one by dropping
    // the trailing number. The ratio dialog is given this same function, so both ways of changing
    // an account go through one path.
    panelServices.saveAccount = [this](const AccountModel &model, unsigned fields,
                                       TradePanelServices::StoreAnswer answer) {
        env->accounts.updateAccountInfo(model, fields,
                                        [answer](bool ok, const QString &words, qint64) { answer(ok, words); });
    };
    panelServices.deleteStoredAccount = [this](qint64 id, TradePanelServices::StoreAnswer answer) {
        env->accounts.deleteAccountInfo(id, [answer](bool ok, const QString &words, qint64) { answer(ok, words); });
    };
    AccountDetailPanelWidget panel(nullptr, panelServices);
    panel.resize(900, 300);
    panel.show();
    panel.setAccountList({account, deleted}, 2);
    // The steps take items from the table without a null check, so the second account's row has to
    // be filled before they start.
    ASSERT_TRUE(waitFor([&] { return panel.dataTable()->item(1, 1) != nullptr; }));

    QWidget listParent;
    QTableWidget gridTable(&listParent);
    CondOrderListBoxes boxes(&listParent, condServices, [](QWidget *, const QString &, const QString &) { return true; });
    CondOrderGridTab gridTab(&gridTable, *grids, boxes);
    // Emitting the manager's own signal fills the table from its present list. The row count is
    // checked straight after, without turning the event loop.
    emit grids->signalInitTableWidget(grids->gridConds());
    ASSERT_EQ(gridTable.rowCount(), 2);

    // One change the trader makes in a window: made (again after a
    // refusal), whether its answer came, whether it is stored.
    struct Step
    {
        const char *name;
        // May run twice: once while the database is held, and once more if that attempt was
        // refused. It therefore sets up its dialog or selection afresh on each call.
        std::function<void()> act;
        // Turns true on either outcome, stored or refused; it says only that waiting is over. For
        // the dialogs that means closed, or still open with the button enabled again, though the
        // two grid dialogs wait for closing alone.
        std::function<bool()> answered;
        // True only if the change took effect. False after an answer is what makes the second pass
        // repeat the act.
        std::function<bool()> stored;
    };
    // A null pointer counts as not closed, so a step whose dialog was never made cannot pass as
    // answered.
    const auto closed = [](const std::unique_ptr<QDialog> &dialog) { return dialog && !dialog->isVisible(); };
    // Showing has to come before the click: closed() reads an invisible dialog as finished, so one
    // that was never shown would look answered at once.
    const auto shownAndClick = [](std::unique_ptr<QDialog> &dialog, const char *button) {
        dialog->show();
        child<QPushButton>(*dialog, button)->click();
    };
    // Boxes of that text, whatever held the database after it.
    const auto countOf = [](const QStringList &list, const QString &text) {
        return int(std::count_if(list.begin(), list.end(), [&text](const QString &shown) { return shown.startsWith(text); }));
    };

    // The dialogs live outside the steps because their answers arrive after act() has returned.
    // Repeating an act replaces the earlier dialog, and what remains is destroyed at the end of
    // the test, before the services declared above.
    std::unique_ptr<QDialog> addGrid, changeGrid, addAccount, ratio, brokerDialog, riskDialog;
    OrderInputModel entered;
    entered.instrumentId = QStringLiteral("rb2405");
    // Account id "9" marks the added grid: the step finds it in the list by that id, and the final
    // query expects it as the row "9|1".
    entered.accounts.append(OrderInputAccount{QStringLiteral("9"), QStringLiteral("880009")});
    const QString gridDeleteFailed = QStringLiteral("错误|网格单删除失败！");
    // Number of failure boxes already there when the delete was last tried. If the first try left
    // one box, the retry starts from 1 and counts as refused only when a second appears, so an old
    // refusal is not taken for the new answer.
    int gridDeleteFailures = 0;
    int accountDeleteFailures = 0;
    TradingLoginState::setLoginInfo(QStringLiteral("trader1"), TradingLoginState::LoginType_MultiAccount);
    // 9001 is the broker SetUp loads and the one the stored accounts carry.
    ASSERT_TRUE(env->userSettings.setLoginValue(UserSettingManager::kLoginBrokerId, QStringLiteral("9001")));
    // Searches the manager's own list and not the table, so the result does not depend on whether
    // the table has been redrawn.
    const auto gridListed = [this](const std::function<bool(const GridCondModel &)> &which) {
        const QList<GridCondModel> all = grids->gridConds();
        return std::any_of(all.begin(), all.end(), which);
    };
    // The array order is the order of the clicks, in both passes. The lambdas capture locals by
    // reference, so everything they name has to be declared above and outlive both loops.
    const Step steps[] = {
        {"a grid added",
         [&] {
             addGrid = std::make_unique<LocalGridOrderConfirmDialog>(entered, nullptr, condServices);
             shownAndClick(addGrid, "okPtn");
         },
         [&] { return closed(addGrid); },
         [&] { return gridListed([](const GridCondModel &g) { return g.accountId == QLatin1String("9"); }); }},
        {"a grid changed",
         [&] {
             changeGrid = std::make_unique<LocalGridOrderConfirmDialog>(grid, nullptr, condServices);
             // 7 is the value looked for afterwards, first in the manager's list and then in the
             // database row.
             child<QSpinBox>(*changeGrid, "spnBuyParam")->setValue(7);
             shownAndClick(changeGrid, "okPtn");
         },
         [&] { return closed(changeGrid); },
         [&] { return gridListed([&](const GridCondModel &g) { return g.id == grid.id && g.buyParam == 7; }); }},
        {"a grid deleted",
         [&] {
             gridDeleteFailures = countOf(gridMessages, gridDeleteFailed);
             const QList<QTableWidgetItem *> rows = gridTable.findItems(gridGone.instrumentid, Qt::MatchExactly);
             // A fatal assertion inside a lambda returns from the lambda only; the failure is
             // recorded and the loop goes on with this step's wait.
             ASSERT_FALSE(rows.isEmpty());
             gridTable.selectRow(rows.first()->row());
             // The menu entry is picked by position, the fourth one, so inserting or moving
             // entries in that menu changes what this step triggers.
             listParent.findChild<QMenu *>(QStringLiteral("gridCondMenu"))->actions().at(3)->trigger();
         },
         [&] {
             // Either one more failure box than before the click, or the grid gone from the list,
             // settles the deletion. Waiting for just one of them would hang on the other outcome.
             return countOf(gridMessages, gridDeleteFailed) > gridDeleteFailures
                    || !gridListed([&](const GridCondModel &g) { return g.id == gridGone.id; });
         },
         [&] { return !gridListed([&](const GridCondModel &g) { return g.id == gridGone.id; }); }},
        {"an account added",
         [&] {
             addAccount = std::make_unique<TradeLoginDialog>();
             child<QLineEdit>(*addAccount, "userName")->setText(QStringLiteral("880003"));
             child<QLineEdit>(*addAccount, "Password")->setText(QStringLiteral("pw"));
             shownAndClick(addAccount, "BtnSingleAccountLogin");
         },
         [&] { return closed(addAccount) || child<QPushButton>(*addAccount, "BtnSingleAccountLogin")->isEnabled(); },
         [&] { return closed(addAccount); }},
        {"an account's ratio changed",
         [&] {
             ratio = std::make_unique<EditAccountRatioDialog>(account, nullptr, panelServices.saveAccount,
                                                              &env->traderData);
             // The text "2" comes back as the ratio in the final account row "880001|2|1"; the
             // trailing 1 there is from the tick step.
             child<QLineEdit>(*ratio, "lEditRatio")->setText(QStringLiteral("2"));
             shownAndClick(ratio, "pushButton");
         },
         [&] { return closed(ratio) || child<QPushButton>(*ratio, "pushButton")->isEnabled(); },
         [&] { return closed(ratio); }},
        {"an account ticked",
         [&] { panel.dataTable()->item(0, 0)->setCheckState(Qt::Checked); },
         [&] { return account->account.selected || panel.dataTable()->item(0, 0)->checkState() == Qt::Unchecked; },
         [&] { return account->account.selected; }},
        {"an account deleted",
         [&] {
             accountDeleteFailures = countOf(panelMessages, QStringLiteral("删除账户|账户数据删除失败"));
             // The row is looked up at the time of the click. This relies on accounts() and the
             // table keeping the same order.
             panel.dataTable()->selectRow(panel.accounts().indexOf(deleted));
             panel.actions()->deleteAccount();
         },
         [&] {
             return !panel.accounts().contains(deleted)
                    || countOf(panelMessages, QStringLiteral("删除账户|账户数据删除失败")) > accountDeleteFailures;
         },
         [&] { return !panel.accounts().contains(deleted); }},
        {"a custom broker changed",
         [&] {
             // The typed pointer is needed to set mode and broker, which the QDialog owner cannot
             // reach. Both are set before loadBroker(), and the new name is typed after it so that
             // loading cannot overwrite it.
             auto *dialog = new CustomBrokerDialog;
             brokerDialog.reset(dialog);
             dialog->mode = 1;
             dialog->broker = broker;
             dialog->loadBroker();
             child<QLineEdit>(*dialog, "edtBrokerServerName")->setText(QStringLiteral("改名的服务器"));
             shownAndClick(brokerDialog, "okButton");
         },
         [&] { return closed(brokerDialog) || child<QPushButton>(*brokerDialog, "okButton")->isEnabled(); },
         [&] { return closed(brokerDialog); }},
        {"the risk settings saved",
         [&] {
             riskDialog = std::make_unique<UserPreferenceDialog>(nullptr, &risk);
             child<QLineEdit>(*riskDialog, "txtOrderCount")->setText(QStringLiteral("9"));
             shownAndClick(riskDialog, "btnConfirm");
         },
         [&] { return closed(riskDialog) || child<QPushButton>(*riskDialog, "btnConfirm")->isEnabled(); },
         [&] { return closed(riskDialog); }},
        {"an instrument watched",
         [&] { instruments.addCustomInstrument(QStringLiteral("rb2405")); },
         [] { return true; },
         [&] { return instruments.customInstruments().contains(QStringLiteral("rb2405")); }},
    };

    // The first show of a window loads the fonts it is drawn with (Qt's
    // match through fontconfig, and the fallback fonts of its Chinese text),
    // which has nothing to do with the database; in the address-sanitizer
    // build, where every allocation is unwound in full, it took a window up
    // to a quarter of a second. Each kind of window, and the panel, is drawn
    // once before the hold.
    ASSERT_TRUE(drawn(panel));
    // Takes the dialog by value, so it is destroyed on return and none of these warm-up windows is
    // open during the measured part.
    const auto drawnOnce = [](std::unique_ptr<QDialog> dialog) { return drawn(*dialog); };
    ASSERT_TRUE(drawnOnce(std::make_unique<LocalGridOrderConfirmDialog>(grid, nullptr, condServices)));
    ASSERT_TRUE(drawnOnce(std::make_unique<TradeLoginDialog>()));
    ASSERT_TRUE(drawnOnce(
        std::make_unique<EditAccountRatioDialog>(account, nullptr, panelServices.saveAccount, &env->traderData)));
    ASSERT_TRUE(drawnOnce(std::make_unique<CustomBrokerDialog>()));
    ASSERT_TRUE(drawnOnce(std::make_unique<UserPreferenceDialog>(nullptr, &risk)));

    // A connection of its own plays the other program. exec() gives an empty string when the
    // statement succeeds, so the comparison also shows that the exclusive lock was really
    // obtained.
    SqliteFile holder(databasePath());
    ASSERT_EQ(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")), QString());
    bool letGo = false;
    // The release runs on the GUI thread's own event loop. If a step blocked that thread on the
    // database, the timer could not fire either, and the stall would show in the watchdog.
    QTimer::singleShot(30000, [&] {
        EXPECT_EQ(holder.exec(QStringLiteral("ROLLBACK")), QString());
        letGo = true;
    });
    // Started after the warm-up drawing and after taking the lock, so neither counts as a stall.
    EventLoopWatchdog watchdog;
    // A trader's clicks come one event at a time: each act has turns of the
    // loop to itself, its window drawn before the next act.
    for (const Step &step : steps) {
        // Read before the act so that progress is measured from the click: starting at 5, the loop
        // waits until the count reaches 7.
        const int ticked = watchdog.ticks();
        step.act();
        ASSERT_TRUE(waitFor([&] { return watchdog.ticks() >= ticked + 2; }));
    }
    // The limit is twice the 30 s hold, which leaves room for the timer to be late.
    ASSERT_TRUE(waitFor([&] { return letGo; }, 60000));
    // While the database was held.
    EXPECT_LT(watchdog.longestStallMs(), 200);
    // What met the hold was answered with a refusal: the trader tries again.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        settleStore();
        // Judges the first pass's attempt before anything is repeated, as repeating too early
        // would replace a dialog still waiting for its answer. The watch list step has no window
        // to wait for and passes at once.
        ASSERT_TRUE(waitFor(step.answered));
        if (step.stored())
            continue;
        // With the lock gone a second refusal is not accepted: this attempt has to end up stored.
        step.act();
        settleStore();
        EXPECT_TRUE(waitFor(step.stored));
    }

    // Reads the file through a fresh connection, so the checks below are on what was written and
    // not on what the managers hold in memory.
    SqliteFile file(databasePath());
    // The changed grid comes first with 7, then the added one with 1, as its dialog was confirmed
    // without touching that field. The deleted m2405 grid must not appear.
    EXPECT_EQ(file.rows(QStringLiteral("select accountId, buyParam from LocalGridCond order by id")),
              (QStringList{QStringLiteral("%1|7").arg(stored.id), "9|1"}));
    // 880002 is absent because it was deleted; 880003 is the account entered in the login dialog,
    // with ratio 1 and no tick.
    EXPECT_EQ(file.rows(QStringLiteral("select account_name, ratio, selected from CustomAccount order by id")),
              (QStringList{"880001|2|1", "880003|1|0"}));
    EXPECT_EQ(file.rows(QStringLiteral("select broker_name from CustomBroker")),
              QStringList{QStringLiteral("改名的服务器")});
    EXPECT_EQ(file.rows(QStringLiteral("select value1 from UserPreference where code1 = 100")), QStringList{"9"});
    // One row is expected whether the first attempt was stored or had to be repeated.
    EXPECT_EQ(file.rows(QStringLiteral("select instrumentid from CustomInstrument")), QStringList{"rb2405"});
    // A refusal names what held it, never SQLite's words.
    for (const QString &message : gridMessages + panelMessages)
        EXPECT_FALSE(message.contains(QStringLiteral("database is locked"))) << message.toStdString();
}
