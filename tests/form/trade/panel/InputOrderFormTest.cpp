/*
 * Tests the whole trading window with its panels, replacing its services by ones that record calls
 * and answer from the test. Instruments pass through a deferred apply, account notifications are
 * handed on to the order, trade and position panels, and the fund totals are rebuilt from the
 * ticked rows. Login, logout and settlement confirmation are followed from the form into the
 * trader data. Much of this finishes in the event loop, so the tests wait for a condition before
 * they look at the result.
 */
#include "form/trade/panel/InputOrderForm.h"

#include "coreWidgets/FramelessDrag.h"

#include "../NormalInputWidgetTestSupport.h"
#include "TradePanelTestServices.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/AccountPanelActions.h"
#include "form/trade/panel/InputOrderPanelWidget.h"
#include "form/trade/panel/PositionPanelWidget.h"
#include "form/trade/panel/TradePanelWidget.h"
#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "localCondOrder/manager/LocalGridCondManager.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "localStrategy/LocalStrategyManager.h"
#include "manager/market/MarketCombinationManager.h"
#include "support/WaitFor.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The members are the world the form lives in: its services capture the fixture or point into it.
// The tests therefore hold the form as a local, which is destroyed before the members it uses.
class InputOrderFormTest : public ::testing::Test
{
protected:
    // The default path cannot be read, so a form built without arguments has already put the
    // missing style sheet message into t.messages; tests that compare messages clear it first.
    std::unique_ptr<InputOrderForm> makeForm(QStringList styleSheets = {"/nonexistent/InputStyle.qss"})
    {
        InputOrderFormServices services;
        services.panels = t.services;
        // The clock stands still on 13 December 2026, which makes "202612" the current month for
        // the settlement tests, whatever day they run on.
        services.panels.clock = [] { return QDateTime(QDate(2026, 12, 13), QTime(10, 0)); };
        services.orderEntry = OrderEntryContext{&market,       &instruments, &products, &combinations, &t.traderData,
                                                &t.engine,     calls.regist(), calls.snapshot()};
        // The id is recorded before the answer, so lookups also holds ids that are not known. An
        // unknown id yields nullopt and not an empty model.
        services.findInstrument = [this](const QString &id) -> std::optional<InstrumentModel> {
            lookups << id;
            if (!known.contains(id))
                return std::nullopt;
            return known.value(id);
        };
        // Reads the list at the time of the call, so a test may fill stored after the form was
        // built. The user name plays no part in the answer.
        services.storedAccounts = [this](const QString &) { return stored; };
        services.startEngines = [this] { ++engineStarts; };
        services.styleSheetPaths = styleSheets;
        // Recorded before the hook runs, so a request made inside onApply appears after this id in
        // applied.
        services.setClickPriceInstrument = [this](const QString &id) {
            applied << id;
            if (onApply)
                onApply(id);
        };
        services.closeClickPriceWindows = [this] { ++clickPriceClosed; };
        services.openClickPriceWindow = [this](QWidget *, const QString &id) { clickPriceOpened << id; };
        return std::make_unique<InputOrderForm>(nullptr, services);
    }

    // The formatted id matters for continuous contracts: "rb888" registered with "rb2501" is
    // applied as "rb2501".
    void addKnown(const QString &id, int category = InstrumentModel::Futures, const QString &formatted = {})
    {
        InstrumentModel model;
        model.instrumentID = id;
        model.category = category;
        model.formattedInstrumentID = formatted;
        known.insert(id, model);
    }

    // The same set of figures for each account; only the equity varies, so the sums in the totals
    // are easy to work out.
    static void setFunds(TraderData *account, double equity)
    {
        account->tradingAccount.dynamicEquity = equity;
        account->tradingAccount.positionProfit = -10;
        account->tradingAccount.currMargin = 300;
        account->tradingAccount.commission = 1.25;
        account->tradingAccount.available = 700;
        account->tradingAccount.closeProfit = 5;
    }

    // A stored account "s<id>".
    static AccountModel storedAccount(qint64 id)
    {
        AccountModel account;
        account.id = id;
        account.accountName = QStringLiteral("s%1").arg(id);
        return account;
    }

    // A one-lot order with nothing filled. The account goes in as the text of its id, the form the
    // panels' rows are keyed by in these tests.
    static LOCOrderModel order(const QString &account, const QString &key)
    {
        LOCOrderModel o;
        o.tradeId = account;
        o.orderKey = key;
        o.instrumentId = "rb2501";
        o.volume = 1;
        o.volumeRemaining = 1;
        return o;
    }

    // Declared before the other members and so destroyed after them; its trader data must also
    // outlive the form, which can be registered there as a listener.
    TradePanelTestServices t;
    MarketManager market{150};
    MarketInstrumentManager instruments;
    MarketProductManager products;
    MarketCombinationManager combinations;
    RecordingMarketCalls calls;
    QMap<QString, InstrumentModel> known;
    QList<AccountModel> stored;
    QStringList lookups;
    QStringList applied;
    // Left empty unless a test needs to act in the middle of an apply; the service checks it
    // before calling.
    std::function<void(const QString &)> onApply;
    int engineStarts = 0;
    int clickPriceClosed = 0;
    QStringList clickPriceOpened;
};

TEST_F(InputOrderFormTest, BuildsEveryTabAndReportsAMissingStyleSheet)
{
    auto form = makeForm();
    // Building the form starts the engines exactly once; here that is only a counter, so no real
    // engine runs.
    EXPECT_EQ(engineStarts, 1);
    EXPECT_FALSE(form->styleSheetLoaded());
    EXPECT_EQ(t.messages, QStringList{"error|找不到对应的主题"});

    QStringList captions;
    for (int i = 0; i < form->tradeInfoTabs()->count(); ++i)
        captions << form->tradeInfoTabs()->tabText(i);
    EXPECT_EQ(captions, (QStringList{"持仓", "组合持仓", "委托", "成交", "条件/策略", "日志"}));
    EXPECT_EQ(form->functionTabs()->tabText(0), "下单");
    EXPECT_EQ(form->tradeInfoTabs()->currentIndex(), 0);
    EXPECT_TRUE(form->accountButton()->isChecked());
    EXPECT_EQ(form->floatSize(), QSize(1401, 468));
}

// The first path does not exist, so the form has to pass over it to reach the second. One readable
// file is enough for no message to appear.
TEST_F(InputOrderFormTest, AppliesTheFirstReadableStyleSheet)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("InputStyle.qss"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("QPushButton { color: red; }");
    file.close();
    auto form = makeForm({dir.filePath("missing.qss"), file.fileName()});
    EXPECT_TRUE(form->styleSheetLoaded());
    EXPECT_EQ(form->styleSheet(), "QPushButton { color: red; }");
    EXPECT_TRUE(t.messages.isEmpty());
}

TEST_F(InputOrderFormTest, StartsTheLocalEnginesInOrder)
{
    QStringList started;
    // The connections end with this object. It is declared after the list, so it goes first and no
    // engine manager, which lives on as a singleton, keeps a callback into a dead list.
    QObject context;
    // A direct connection runs the callback during the emit, so the list already shows the
    // starting order when startLocalEngines returns; queued calls would arrive only later.
    QObject::connect(LocalPriceCondOrderManager::instance(), &LocalPriceCondOrderManager::signalStartPriceCondOrder,
                     &context, [&] { started << "price"; }, Qt::DirectConnection);
    QObject::connect(LocalTimeCondOrderManager::instance(), &LocalTimeCondOrderManager::signalStartTimeCondOrder,
                     &context, [&] { started << "time"; }, Qt::DirectConnection);
    QObject::connect(LocalGridCondManager::instance(), &LocalGridCondManager::signalInitTableWidget, &context,
                     [&] { started << "grid"; }, Qt::DirectConnection);
    QObject::connect(LocalPositionStrategyManager::instance(),
                     &LocalPositionStrategyManager::signalStartPositionStrategyThread, &context,
                     [&] { started << "rollover"; }, Qt::DirectConnection);
    QObject::connect(LocalStrategyManager::instance(), &LocalStrategyManager::signalStartStrategyThread, &context,
                     [&] { started << "strategy"; }, Qt::DirectConnection);
    QObject::connect(LocalAutoStopLossManager::instance(), &LocalAutoStopLossManager::signalStartAutoStopLossThread,
                     &context, [&] { started << "autostop"; }, Qt::DirectConnection);
    InputOrderFormServices::startLocalEngines();
    EXPECT_EQ(started, (QStringList{"price", "time", "grid", "rollover", "strategy", "autostop"}));
}

// Requests are held back until the event loop runs, so three in a row cost one lookup. "ag2501" is
// not even known, which does no harm because it is never looked up.
TEST_F(InputOrderFormTest, ABurstOfInstrumentsAppliesOnlyTheLastWithTheFirstVolume)
{
    addKnown("rb2501");
    addKnown("rb2505");
    addKnown("rb888", InstrumentModel::ContinuousMain, "rb2501");
    auto form = makeForm();
    form->setCurrentInstrument("ag2501", 5);
    form->setCurrentInstrument("rb2505", 7);
    form->setCurrentInstrument("rb888", 9);
    ASSERT_TRUE(waitFor([&] { return !form->instrumentApplyPending(); }));
    EXPECT_EQ(lookups, QStringList{"rb888"});
    // The continuous contract was looked up as "rb888" but is applied under its formatted id.
    EXPECT_EQ(applied, QStringList{"rb2501"});
    // Hidden: the order-entry widget keeps its instrument.
    EXPECT_TRUE(form->normalInput()->currentInstrument().instrumentID.isEmpty());

    lookups.clear();
    applied.clear();
    // The lookup answers nullopt, so the pending apply ends without passing anything on.
    form->setCurrentInstrument("unknown", 1);
    ASSERT_TRUE(waitFor([&] { return !form->instrumentApplyPending(); }));
    EXPECT_TRUE(applied.isEmpty());
}

// "点价下单" opens the new window on the instrument the order entry holds.
TEST_F(InputOrderFormTest, ClickPriceWindowOpensOnTheEntrysInstrument)
{
    // The order entry widget needs the reference data to take over "rb2410".
    fillReferenceData(instruments, products);
    addKnown("rb2410");
    auto form = makeForm();
    form->resize(1200, 700);
    // The form has to be visible, as a hidden one leaves the order entry widget's instrument
    // unchanged.
    form->show();
    QPushButton *open = nullptr;
    for (QPushButton *button : form->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("点价下单"))
            open = button;
    ASSERT_NE(open, nullptr);
    // Clicked before there is an instrument, the button still opens a window, with an empty id;
    // this is the first entry expected below.
    QTest::mouseClick(open, Qt::LeftButton);
    form->setCurrentInstrument("rb2410", 1);
    // Waits for the order entry itself, since the button takes the id from there and not from the
    // request.
    ASSERT_TRUE(waitFor([&] { return form->normalInput()->currentInstrument().instrumentID == "rb2410"; }));
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(clickPriceOpened, (QStringList{QString(), "rb2410"}));
}

TEST_F(InputOrderFormTest, ARequestDuringAnApplyFollowsIt)
{
    addKnown("rb2501");
    addKnown("rb2505");
    auto form = makeForm();
    // Asks for another instrument while the first is still being applied. The condition keeps the
    // second apply from asking again, which would otherwise go on without end.
    onApply = [&](const QString &id) {
        if (id == "rb2501")
            form->setCurrentInstrument("rb2505", 3);
    };
    form->setCurrentInstrument("rb2501", 2);
    // The form must stay pending across both applies; if it reported done after the first, the
    // second id would be absent below.
    ASSERT_TRUE(waitFor([&] { return !form->instrumentApplyPending(); }));
    EXPECT_EQ(applied, (QStringList{"rb2501", "rb2505"}));
}

TEST_F(InputOrderFormTest, AccountNotificationsReachThePanelsOfTickedAccounts)
{
    auto form = makeForm();
    TraderData *ticked = t.add(1, "acc1", TraderStatus_Normal, true);
    TraderData *unticked = t.add(2, "acc2", TraderStatus_Normal, false);

    struct Case {
        TraderData *account;
        int orders, trades, positions;
    };
    // The unticked account comes first, so its zeros are checked while the panels are still empty;
    // the ticked one then adds exactly one row to each.
    const Case cases[] = {{unticked, 0, 0, 0}, {ticked, 1, 1, 1}};
    for (const Case &c : cases) {
        // The keys carry the account's id in front, so the rows of the two accounts cannot be
        // taken for one another.
        const QString key = c.account->tradeId;
        form->orderChanged(c.account, {order(key, key + "|o")}, TraderDataManager::OrderChangeType_Add);
        LOCTradeModel fill;
        fill.tradeId = key;
        fill.tradeIdOfFill = key + "|t";
        form->tradeChanged(c.account, {fill}, TraderDataManager::TradeChangeType_Add);
        LOCInvestorPositionModel position;
        position.accountId = key;
        position.instrumentId = "rb2501";
        position.position = 2;
        form->positionChanged(c.account, {position}, TraderDataManager::PositionChangeType_Add);
        EXPECT_EQ(form->orderPanel()->orderList().size(), c.orders) << key.toStdString();
        EXPECT_EQ(form->tradePanel()->trades().size(), c.trades) << key.toStdString();
        EXPECT_EQ(form->positionPanel()->positions().size(), c.positions) << key.toStdString();
    }

    form->orderError(ticked, TradeOrderErrorSourceType(0), 7, "bad", order("1", "1|o"));
    // Errors are logged for an unticked account too, unlike the rows, and the line names the
    // account, the error code and the text.
    form->orderActionError(unticked, TradeOrderErrorSourceType(0), 8, "late", order("2", "2|o"));
    EXPECT_EQ(t.logs, (QStringList{"3 账号acc1 7报单错误：bad", "3 账号acc2 8撤单错误：late"}));

    // Leaving the normal state or being unticked drops the account's rows.
    form->traderStatusChanged(ticked, TraderStatus_Disconnected);
    EXPECT_TRUE(form->orderPanel()->orderList().isEmpty());
    EXPECT_TRUE(form->tradePanel()->trades().isEmpty());
    EXPECT_TRUE(form->positionPanel()->positions().isEmpty());

    // The orders are put into the account's record without a notification, so the two rows can
    // only come from ticking, which reads the record.
    ticked->orders = {order("1", "1|a"), order("1", "1|b")};
    form->accountSelectedChanged(ticked, true);
    EXPECT_EQ(form->orderPanel()->orderList().size(), 2);
    form->accountSelectedChanged(ticked, false);
    EXPECT_TRUE(form->orderPanel()->orderList().isEmpty());
}

TEST_F(InputOrderFormTest, TotalsCountEveryTickedRow)
{
    stored = {storedAccount(1), storedAccount(2), storedAccount(3)};
    // Ticks accounts 1 and 2 and leaves 3 out.
    for (AccountModel &account : stored)
        account.selected = account.id != 3;
    auto form = makeForm();
    form->loadUserAccounts("trader1");
    ASSERT_EQ(form->accounts().size(), 3);
    // The third account gets funds as well: counted by mistake, it would raise the equity from 2 x
    // 1000.5 = 2001.00 to 3001.50.
    for (TraderData *account : form->accounts())
        setFunds(account, 1000.5);
    TraderData *first = form->accounts().first();
    // Only one account is reported, yet the totals cover both ticked rows, so the form adds up the
    // rows afresh and does not add the reported funds to a running sum.
    form->tradingAccountChanged(first, first->tradingAccount, true);
    EXPECT_EQ(form->labelTotal()->text(), "选中合计：动态权益：2001.00 盯市浮盈：-20.00 保证金：600.00 盯市平盈：10.00 "
                                          "手续费：2.50 可用资金：1400.00 ");

    form->setSimpleMode(true);
    EXPECT_TRUE(form->labelTotal()->text().isEmpty());
    EXPECT_TRUE(form->dataSide()->isHidden());
    EXPECT_TRUE(form->fundWidget()->isHidden());
    EXPECT_FALSE(form->accountButton()->isChecked());
    // In simple mode a funds notification must not bring the hidden totals back.
    form->tradingAccountChanged(first, first->tradingAccount, true);
    EXPECT_TRUE(form->labelTotal()->text().isEmpty());

    // No notification follows, so the totals must be recomputed by leaving simple mode itself.
    form->setSimpleMode(false);
    EXPECT_TRUE(form->accountButton()->isChecked());
    EXPECT_FALSE(form->dataSide()->isHidden());
    EXPECT_TRUE(form->labelTotal()->text().startsWith("选中合计：动态权益：2001.00"));
}

// After "退出交易" and a new login the rows are the new session's, not yet
// connected and at 0.00, and so are the totals above them; a record the
// trader data still holds from the old session is no row and counts for
// nothing. Unticking a row with the mouse takes it out of the totals.
TEST_F(InputOrderFormTest, TotalsFollowTheRowsThroughALogoutAndANewLogin)
{
    stored = {storedAccount(11), storedAccount(12)};
    for (AccountModel &account : stored)
        account.selected = true;
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // As the main window registers it.
    ASSERT_TRUE(t.traderData.addSingleAccountListener(form.get()));
    // Set up before the login so that the logout's signal is counted however late it comes.
    QSignalSpy logouts(form.get(), &InputOrderForm::TradeLogout);
    form->loadUserAccounts("trader1");
    for (TraderData *account : form->accounts()) {
        setFunds(account, 2300560);
        form->tradingAccountChanged(account, account->tradingAccount, true);
    }
    // Two accounts at 2300560 make 4601120.00.
    ASSERT_TRUE(form->labelTotal()->text().startsWith("选中合计：动态权益：4601120.00"))
        << form->labelTotal()->text().toStdString();

    // One row unticked by a click on its box.
    AccountDetailPanelWidget *panel = form->accountPanel();
    QTableWidget *rows = panel->dataTable();
    // The click needs the cell's rectangle, so the pending refresh has to finish and the item has
    // to exist first.
    ASSERT_TRUE(waitFor([&] { return !panel->refreshPending() && rows->item(0, 0); }));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0, 0)).center());
    // The click must have reached the account's record; only then do the totals of one remaining
    // account, 2300560.00, mean anything.
    ASSERT_FALSE(form->accounts().first()->account.selected);
    EXPECT_TRUE(form->labelTotal()->text().startsWith("选中合计：动态权益：2300560.00"))
        << form->labelTotal()->text().toStdString();

    auto *logoutButton = form->findChild<QPushButton *>("btnConfigMenu");
    ASSERT_NE(logoutButton, nullptr);
    QTest::mouseClick(logoutButton, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return logouts.count() == 1; }));
    // The totals fall to zero with the logout itself, before a new login.
    EXPECT_TRUE(form->labelTotal()->text().startsWith("选中合计：动态权益：0.00 盯市浮盈：0.00 保证金：0.00"))
        << form->labelTotal()->text().toStdString();

    // The old session's funds kept by the trader data, then the new login.
    AccountModel old = storedAccount(99);
    old.selected = true;
    setFunds(t.traderData.addAccount(old), 2300560);
    form->loadUserAccounts("trader1");
    // Account 99 is ticked and has funds in the trader data, but it is not among the stored
    // accounts, so the list has two rows and the totals stay at zero.
    ASSERT_EQ(form->accounts().size(), 2);
    for (const TraderData *account : form->accounts())
        EXPECT_EQ(account->status, TraderStatus_NotConnected);
    EXPECT_EQ(form->labelTotal()->text(), "选中合计：动态权益：0.00 盯市浮盈：0.00 保证金：0.00 盯市平盈：0.00 "
                                          "手续费：0.00 可用资金：0.00 ");
}

TEST_F(InputOrderFormTest, LogoutPaths)
{
    auto form = makeForm();
    QSignalSpy logouts(form.get(), &InputOrderForm::TradeLogout);

    // A declined question must leave the form logged in, so no signal is emitted.
    t.answer = false;
    form->logout();
    EXPECT_EQ(logouts.count(), 0);

    t.answer = true;
    // Without accounts there is nothing to close first, and the signal is there as soon as logout
    // returns; with accounts, further down, it has to be waited for.
    form->logout();
    EXPECT_EQ(logouts.count(), 1);
    EXPECT_EQ(t.asked, (QStringList{"退出", "退出"}));

    stored = {storedAccount(11), storedAccount(12)};
    form->loadUserAccounts("main");
    // Loading the same user again must not list the accounts twice.
    form->loadUserAccounts("main");
    ASSERT_EQ(form->accounts().size(), 2);
    EXPECT_EQ(form->accountPanel()->loginMode(), 2);
    form->logout();
    ASSERT_TRUE(waitFor([&] { return logouts.count() == 2; }));
    EXPECT_TRUE(form->accounts().isEmpty());
    // Logging out also removes the records from the trader data, not just the rows from the form.
    EXPECT_EQ(t.traderData.getAccount(qint64(11)), nullptr);
    EXPECT_GE(clickPriceClosed, 1);
}

// After a multi-account login the account panel's rows are the window's
// accounts: one the trader adds there is logged out with the others, one
// deleted there is gone from the list before its record is freed; an
// account the trader data kept through a logout is listed again.
TEST_F(InputOrderFormTest, MultiLoginAccountsFollowThePanelAndLogOutTogether)
{
    // Kept outside the dialog's replacement so the test can compare the account it created with
    // the one the form lists.
    TraderData *added = nullptr;
    t.services.addAccountDialog = [&](QWidget *) {
        AccountModel model;
        model.id = 13;
        model.accountName = "s13";
        model.mainAccountName = "trader1";
        return added = t.traderData.addAccount(model);
    };
    auto form = makeForm();
    form->show();
    QSignalSpy logouts(form.get(), &InputOrderForm::TradeLogout);
    stored = {storedAccount(11), storedAccount(12)};
    form->loadUserAccounts("trader1");
    AccountDetailPanelWidget *panel = form->accountPanel();
    EXPECT_EQ(panel->loginMode(), 2);
    // Goes through the panel's action, so the form has to learn of account 13 from the panel and
    // not from a call of its own.
    panel->actions()->addAccount();
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(form->accounts().size(), 3);
    EXPECT_EQ(form->accounts().last(), added);

    // The row can only be selected once the refresh has filled the table.
    ASSERT_TRUE(waitFor([&] { return !panel->refreshPending() && panel->dataTable()->item(0, 1); }));
    // Row 0 is account 11; after its deletion account 12 moves to the front of the form's list.
    panel->dataTable()->selectRow(0);
    panel->actions()->deleteAccount();
    EXPECT_EQ(t.traderData.getAccount(qint64(11)), nullptr);
    ASSERT_EQ(form->accounts().size(), 2);
    EXPECT_EQ(form->accounts().first()->account.accountName, "s12");

    form->logout();
    ASSERT_TRUE(waitFor([&] { return logouts.count() == 1; }));
    EXPECT_TRUE(form->accounts().isEmpty());
    // The form's list, the panel's list and the trader data must all be empty, as an entry left in
    // one of the first two would point to a freed account.
    EXPECT_TRUE(panel->accounts().isEmpty());
    EXPECT_TRUE(t.traderData.getAllTraderData().isEmpty());

    // A record the last logout could not free is this user's account still.
    TraderData *kept = t.traderData.addAccount(stored.last());
    form->loadUserAccounts("trader1");
    ASSERT_EQ(form->accounts().size(), 2);
    EXPECT_TRUE(form->accounts().contains(kept));
}

TEST_F(InputOrderFormTest, SingleLoginTicksTheAccountAndShowsItsData)
{
    auto form = makeForm();
    // Called with no single login account in the trader data, it must simply do nothing.
    form->addSingleLoginAccount();
    EXPECT_TRUE(form->accounts().isEmpty());

    // The account starts unticked and already has an order, so both the tick and the order row
    // seen below are the work of addSingleLoginAccount.
    TraderData *single = t.add(-1, "single", TraderStatus_Normal, false);
    single->orders = {order("-1", "-1|a")};
    QSignalSpy ratio(&t.traderData, &TraderDataManager::tradeRatioChanged);
    form->addSingleLoginAccount();
    ASSERT_EQ(form->accounts().size(), 1);
    EXPECT_TRUE(single->account.selected);
    EXPECT_TRUE(single->account.current);
    EXPECT_EQ(form->accountPanel()->loginMode(), 1);
    EXPECT_EQ(form->orderPanel()->orderList().size(), 1);
    // The trade ratio is announced once for the login, not once per panel.
    EXPECT_EQ(ratio.count(), 1);
}

TEST_F(InputOrderFormTest, SettlementIsConfirmedAutomaticallyInTheExemptedMonth)
{
    auto form = makeForm();
    TraderData *account = t.add(1, "acc1", TraderStatus_Normal, true);
    struct Case {
        QString memo;
        bool unconfirmed;
        bool confirmed;
    };
    // The memo is compared with the clock's month, 202612. Only the last case has both the
    // matching month and an unconfirmed statement, so it alone leads to a confirmation.
    const Case cases[] = {{"202611", true, false}, {"202612", false, false}, {"202612", true, true}};
    for (const Case &c : cases) {
        t.messages.clear();
        // The form's start-up message was cleared above, so a message seen now comes from this
        // case. The memo has to be set before the notification, which reads it from the account.
        account->account.memo = c.memo;
        form->settlementInfoConfirmChanged(account, LOCSettlementInfoConfirm(), c.unconfirmed);
        // Without a running unit the engine refuses the confirmation.
        if (c.confirmed) {
            ASSERT_TRUE(waitFor([&] { return !t.messages.isEmpty(); }));
        }
        // Lets queued work run in the cases that expect nothing, so that a wrongly sent
        // confirmation has a chance to show itself.
        QCoreApplication::processEvents();
        EXPECT_EQ(t.messages, c.confirmed ? QStringList{"错误|acc1确认核算单失败！"} : QStringList{})
            << c.memo.toStdString();
    }
}

// A new day whose statement awaits the confirmation asks the trader as a
// login does: a line in the log view naming the account, and the statement
// shown; accepted, the confirmation goes (refused here: no unit runs). An
// account this month confirms by itself, or one confirmed by then, is not
// asked.
TEST_F(InputOrderFormTest, ANewDaysStatementIsShownToConfirmAsAtALogin)
{
    QStringList shown;
    // Empty means the trader declined. Any held value means accepted, even false, as the accepted
    // case below shows.
    std::optional<bool> decision;
    t.services.confirmSettlementDialog = [&](QWidget *, const QString &text) {
        shown.append(text);
        return decision;
    };
    auto form = makeForm();
    TraderData *account = t.add(1, "acc1", TraderStatus_Normal, true);
    account->settlementInfo = QStringLiteral("新交易日的核算单");
    // The form's line names the account and the new trading day, which is the date passed in with
    // the notification.
    const QString asked = QStringLiteral("2 账号acc1进入新的交易日20261214，核算单需要确认");
    struct Case {
        const char *name;
        QString memo;
        bool unconfirmed;
        std::optional<bool> decision;
        bool ask;
        QStringList messages;
    };
    // The second and third cases differ only in the month, the second and fourth only in whether
    // the statement is still open, so each condition is seen to stop the question by itself.
    const Case cases[] = {
        {"declined", "202611", true, std::nullopt, true, {}},
        {"accepted", "202611", true, false, true, {"错误|acc1确认核算单失败！"}},
        {"this month confirms by itself", "202612", true, false, false, {}},
        {"confirmed by then", "202611", false, false, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        t.logs.clear();
        t.messages.clear();
        account->account.memo = c.memo;
        // Set on the record, since the notification carries only the account and the day.
        account->settlementUnconfirmed = c.unconfirmed;
        decision = c.decision;
        form->newDayStatementToConfirm(account, QStringLiteral("20261214"));
        // The statement must not be shown before the call returns; it is left to the event loop,
        // so the dialog does not run inside the trader data's notification.
        EXPECT_TRUE(shown.isEmpty()) << "shown inside the trader data's notification";
        if (c.ask) {
            ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
        }
        if (!c.messages.isEmpty()) {
            ASSERT_TRUE(waitFor([&] { return !t.messages.isEmpty(); }));
        }
        // Gives a question or confirmation that should not come the chance to appear before the
        // lists are compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(shown, c.ask ? QStringList{account->settlementInfo} : QStringList{});
        // Other log lines are filtered out, so only the new day's line is counted, and it must be
        // there exactly once.
        EXPECT_EQ(t.logs.filter(QStringLiteral("进入新的交易日")), c.ask ? QStringList{asked} : QStringList{});
        EXPECT_EQ(t.messages, c.messages);
    }
}

TEST_F(InputOrderFormTest, ADestroyedWindowIsNoLongerCalled)
{
    auto form = makeForm();
    ASSERT_TRUE(t.traderData.addSingleAccountListener(form.get()));
    // The trader data outlives the form and keeps a plain pointer to it, so the form's destruction
    // has to take that pointer out of the list.
    form.reset();
    EXPECT_FALSE(t.traderData.removeSingleAccountListener(nullptr));
    // Would reach the freed window if it were still registered.
    t.add(1, "acc1", TraderStatus_Normal);
}

// The zones depend on the point, the window's size and the compact flag alone, so no form is
// built.
TEST_F(InputOrderFormTest, HitTestZones)
{
    const QSize size(400, 300);
    struct Case {
        QPoint point;
        bool compact;
        int zone;
    };
    // In a 400 x 300 window the border is 6 pixels wide: (5, 5) is still a corner, (6, 6) is
    // caption, and x = 393 is client while 394 is the right edge. The caption ends before x = 204,
    // but reaches further in compact mode. Coordinates run to 399 and 299, so (400, 300) and (-1,
    // 10) lie outside.
    const Case cases[] = {
        {{200, 150}, false, FramelessDrag::HitClient},   {{6, 25}, false, FramelessDrag::HitClient},
        {{393, 293}, false, FramelessDrag::HitClient},   {{250, 10}, false, FramelessDrag::HitClient},
        {{203, 10}, false, FramelessDrag::HitCaption},   {{204, 10}, false, FramelessDrag::HitClient},
        {{270, 10}, true, FramelessDrag::HitCaption},    {{284, 10}, true, FramelessDrag::HitClient},
        {{6, 6}, false, FramelessDrag::HitCaption},      {{0, 150}, false, FramelessDrag::HitLeft},
        {{399, 150}, false, FramelessDrag::HitRight},    {{200, 0}, false, FramelessDrag::HitTop},
        {{0, 0}, false, FramelessDrag::HitTopLeft},      {{5, 5}, false, FramelessDrag::HitTopLeft},
        {{399, 0}, false, FramelessDrag::HitTopRight},   {{200, 299}, false, FramelessDrag::HitBottom},
        {{0, 299}, false, FramelessDrag::HitBottomLeft}, {{399, 299}, false, FramelessDrag::HitBottomRight},
        {{394, 150}, false, FramelessDrag::HitRight},    {{200, 294}, false, FramelessDrag::HitBottom},
        {{-1, 10}, false, FramelessDrag::HitNone},       {{400, 300}, false, FramelessDrag::HitNone},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InputOrderForm::hitTest(c.point, size, c.compact), c.zone)
            << c.point.x() << "," << c.point.y() << (c.compact ? " compact" : "");
}

TEST_F(InputOrderFormTest, FloatButtonOffersTheOtherPlace)
{
    auto form = makeForm();
    QSignalSpy floating(form.get(), &InputOrderForm::needFloating);
    // The test sets the place by hand because no main window is there to dock the form. The button
    // reads this flag when clicked.
    form->docked = true;
    form->floatButton()->click();
    // Coming from the docked place the window will float, so the button now offers docking, and
    // the simple mode button becomes available; the second click reverses both.
    EXPECT_EQ(form->floatButton()->text(), "停靠");
    EXPECT_FALSE(form->simpleButton()->isHidden());
    form->docked = false;
    form->floatButton()->click();
    EXPECT_EQ(form->floatButton()->text(), "浮动");
    EXPECT_TRUE(form->simpleButton()->isHidden());
    // One signal per click, in either direction.
    EXPECT_EQ(floating.count(), 2);
}

} // namespace
