/*
 * Drives one account from the login dialog to the trading window against the fixture's broker
 * front. The fixture builds the data directory and environment on top of the base fixture's engine
 * manager, and the test clicks through the dialog to log in. It then places an order before any
 * form exists, so the form has to pick up an account that is already live. Because the engine
 * answers asynchronously, the checks that depend on replies poll through waitFor. The
 * environment's traderData is the shared state: the test reads it directly and the form's panels
 * are handed a pointer to it.
 */
#include "form/trade/panel/InputOrderForm.h"

#include "../../NormalInputWidgetTestSupport.h"
#include "../TradeDialogEnvironment.h"
#include "db/StartedDataDirectory.h"
#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/InputOrderPanelWidget.h"
#include "form/trade/panel/PositionPanelWidget.h"
#include "form/trade/panel/SettlementInfoConfirmDialog.h"
#include "form/trade/panel/UserLoginDialog.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <memory>

namespace {

// The demo account logged in through the login dialog at the simulated
// broker front, then shown by the trading window: its funds in the account
// panel, its position and its resting order in the position and working-order
// panels.
class TradingWindowAfterLoginBrokerTest : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested here before manager and front are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        dataDir = std::make_unique<StartedDataDirectory>();
        environment = std::make_unique<TradeDialogEnvironment>(manager.get());
        // The front's address is known only at run time, so it replaces %1 here.
        environment->loadBrokers({QStringLiteral("1;9999;模拟一;VKT;mn;%1;simulator_app;0000000000000000;vorbek")
                                      .arg(front.frontAddress())});
        // The installed lookup captures this raw pointer into environment, so it is valid only
        // until environment is reset in TearDown.
        TradeBrokerInfoManager *brokers = &environment->brokers;
        LOCBrokerDirectory::install([brokers](qint64 id) { return brokers->getBrokerInfo(id); });
        // The id "1" matches the leading field of the broker line loaded above.
        environment->userSettings.setLoginValue(UserSettingManager::kLoginSingleAccountBrokerId, QStringLiteral("1"));
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when manager may be null. Units are stopped
        // first, while the environment built on this manager still exists.
        if (manager)
            manager->stopAllUnits();
        environment.reset();
        dataDir.reset();
        TradeEngineFixture::TearDown();
    }

    std::unique_ptr<StartedDataDirectory> dataDir;
    std::unique_ptr<TradeDialogEnvironment> environment;
    MarketManager market{150};
    MarketInstrumentManager instruments;
    MarketProductManager products;
    MarketCombinationManager combinations;
    RecordingMarketCalls calls;
};

} // namespace

TEST_F(TradingWindowAfterLoginBrokerTest, LoggedInAccountShowsItsFundsPositionsAndOrders)
{
    UserLoginDialog dialog;
    // Registered before the login click, since the statement dialog is modal and has to be
    // accepted for the login to go on.
    TradeDialogEnvironment::onModal<SettlementInfoConfirmDialog>([](SettlementInfoConfirmDialog *statement) {
        statement->findChild<QPushButton *>(QStringLiteral("BtnAccept"))->click();
    });
    dialog.findChild<QLineEdit *>(QStringLiteral("userName"))->setText(QStringLiteral("880001"));
    dialog.findChild<QLineEdit *>(QStringLiteral("Password"))->setText(QStringLiteral("sim123456"));
    dialog.findChild<QCheckBox *>(QStringLiteral("chkRememberAccount"))->setChecked(false);
    dialog.findChild<QPushButton *>(QStringLiteral("BtnSingleAccountLogin"))->click();
    ASSERT_TRUE(waitFor([&] { return dialog.result() == QDialog::Accepted; }, 30000));

    const QString key = UserLoginDialog::accountKey();
    TraderData *account = environment->traderData.getAccount(key);
    ASSERT_NE(account, nullptr);
    // A buy below the market (inside the day's limits) rests at the front.
    manager->reqOrderInsert(key, QStringLiteral("rb2405"), LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                            3800.0, 1, 7, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, nullptr);
    // The form is built only once the order is in the account, so its panels start from existing
    // data.
    ASSERT_TRUE(waitFor([&] { return !account->orders.isEmpty(); }, 20000));

    InputOrderFormServices services;
    services.panels.traderData = &environment->traderData;
    services.panels.engine = manager.get();
    services.panels.clock = [] { return QDateTime::currentDateTime(); };
    // No modal box in a test: boxes are only recorded.
    QStringList boxes;
    services.panels.message = [&boxes](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        boxes << title + "|" + text;
    };
    // Both question callbacks answer no at once, so no question can block the run.
    services.panels.ask = [](QWidget *, const QString &, const QString &) { return false; };
    services.panels.askYesNo = [](QWidget *, const QString &, const QString &, const QString &) { return false; };
    services.orderEntry = OrderEntryContext{&market, &instruments, &products, &combinations, &environment->traderData,
                                            manager.get(), calls.regist(), calls.snapshot()};
    services.startEngines = [] {};
    InputOrderForm form(nullptr, services);
    environment->traderData.addSingleAccountListener(&form);
    form.show();
    form.addSingleLoginAccount();

    ASSERT_EQ(form.accounts().size(), 1);
    // The funds move after the order (its frozen margin is asked for again),
    // so the row is checked against what the account holds at each look.
    QString funds;
    // Any column of the first row may match, so the test does not depend on column order. The text
    // must have two decimals: 1234.5 is looked for as "1234.50".
    EXPECT_TRUE(waitFor([&] {
        funds = QString::number(account->tradingAccount.available, 'f', 2);
        QTableWidget *table = form.accountPanel()->dataTable();
        if (table->rowCount() < 1)
            return false;
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->item(0, column) && table->item(0, column)->text() == funds)
                return true;
        }
        return false;
    })) << funds.toStdString();
    // The order above rests unfilled, so this holding has to come from the account itself.
    bool heldRebar = false;
    for (const LOCInvestorPositionModel &position : form.positionPanel()->positions())
        heldRebar = heldRebar || (position.instrumentId == "rb2405" && position.position > 0);
    EXPECT_TRUE(heldRebar);
    EXPECT_TRUE(waitFor([&] { return !form.positionPanel()->rows().isEmpty(); }));
    bool resting = false;
    // Exact comparison works here because 3800.0 has an exact double representation.
    for (const LOCOrderModel &order : form.orderPanel()->orderList())
        resting = resting || (order.instrumentId == "rb2405" && order.limitPrice == 3800.0);
    EXPECT_TRUE(resting);
    // The form is a local that is destroyed before the fixture's environment, so it is
    // unregistered while both still exist.
    environment->traderData.removeSingleAccountListener(&form);
}
