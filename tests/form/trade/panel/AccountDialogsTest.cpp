/*
 * Drives two account dialogs through their child widgets, found by object name, and checks what
 * they hand to the callbacks given in place of the store and the settlement query. Both tests
 * share a fixture with one account, id 7 and name 880007. The ratio callback answers at once, so
 * the outcome can be read straight after the click. The settlement callback merely records each
 * query, and the test delivers results itself through settlementInfoQueried.
 */
#include "form/trade/panel/EditAccountRatioDialog.h"
#include "form/trade/panel/SettlementInfoDetail.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "support/StatementColumns.h"

#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

class AccountDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AccountModel model;
        model.id = 7;
        model.accountName = "880007";
        model.ratio = 0.5;
        traderData.addAccount(model);
        // The lookup key is the id as text. A null result is a fatal failure in SetUp, after which
        // gtest does not run the test body.
        account = traderData.getAccount(QStringLiteral("7"));
        ASSERT_NE(account, nullptr);
    }

    // Members are built top down and destroyed in reverse, so both managers exist before
    // traderData takes their addresses and outlive it.
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    TraderDataManager traderData{&engine, &risk};
    TraderDataManager::TraderData *account = nullptr;
};

TEST_F(AccountDialogsTest, RatioSaveRefusalAndFailure)
{
    const struct
    {
        const char *text;
        bool saveSucceeds;
        double saved; // -1: no save
        const char *message;
    } cases[] = {
        {"0.5", true, 0.5, ""},
        {"1.5", true, 1.5, ""},
        {"100", true, 100, ""},
        {"abc", true, -1, "倍率须为大于0且不超过100的数字"},
        {"0", true, -1, "倍率须为大于0且不超过100的数字"},
        {"-2", true, -1, "倍率须为大于0且不超过100的数字"},
        {"100.5", true, -1, "倍率须为大于0且不超过100的数字"},
        {"2", false, 2, "修改账号倍率失败880007"},
    };
    for (const auto &c : cases) {
        // An accepted case changes the shared account, so each round starts again from 0.5.
        account->account.ratio = 0.5;
        double saved = -1;
        QSignalSpy changed(&traderData, &TraderDataManager::tradeRatioChanged);
        EditAccountRatioDialog dialog(
            account, nullptr,
            [&](const AccountModel &model, unsigned fields, TradePanelServices::StoreAnswer answer) {
                // The ratio alone: what else the record holds is written as
                // stored.
                EXPECT_EQ(fields, unsigned(TradeAccountInfoManager::Ratio));
                saved = model.ratio;
                answer(c.saveSucceeds, QString());
            },
            &traderData);
        EXPECT_EQ(dialog.findChild<QLineEdit *>("lEditRatio")->text(), "0.5");
        // It names the account whose ratio it changes.
        EXPECT_EQ(dialog.findChild<QLabel *>("labelAccount")->text(), QStringLiteral("账户：880007"));
        dialog.findChild<QLineEdit *>("lEditRatio")->setText(c.text);
        dialog.findChild<QPushButton *>("pushButton")->click();
        EXPECT_EQ(saved, c.saved) << c.text;
        EXPECT_EQ(dialog.findChild<QLabel *>("label_2")->text(), QString(c.message)) << c.text;
        // Acceptance needs a valid value and a store that took it. For "2" the callback receives 2
        // but answers false, so the ratio stays 0.5 and no signal is emitted; for "abc" the
        // callback does not run and saved stays -1.
        const bool accepted = c.saveSucceeds && c.saved > 0;
        EXPECT_EQ(dialog.result(), accepted ? QDialog::Accepted : QDialog::Rejected) << c.text;
        EXPECT_EQ(account->account.ratio, accepted ? c.saved : 0.5) << c.text;
        EXPECT_EQ(changed.count(), accepted ? 1 : 0) << c.text;
    }
}

TEST_F(AccountDialogsTest, SettlementQueriesDayAndMonthOfTheChosenDate)
{
    QStringList queries;
    SettlementInfoDetail dialog(
        "7", nullptr, [&](const QString &key, const QString &date) { queries << key + " " + date; }, &traderData);
    auto *text = dialog.findChild<QTextEdit *>("textEdit");
    EXPECT_TRUE(text->placeholderText().startsWith("为降低交易服务器压力"));
    EXPECT_TRUE(text->toPlainText().isEmpty());
    EXPECT_EQ(dialog.windowTitle(), "查询结算信息");

    const QDate today = QDate::currentDate();
    // Clicked before a date is set, to show that the dialog starts in the current month.
    dialog.findChild<QPushButton *>("queryMonthSettlementInfo")->click();
    dialog.findChild<QDateEdit *>("dateEdit")->setDate(QDate(today.year(), 3, 15));
    dialog.findChild<QPushButton *>("queryDaySettlementInfo")->click();
    dialog.findChild<QPushButton *>("queryMonthSettlementInfo")->click();
    EXPECT_EQ(queries, QStringList({"7 " + today.toString("yyyyMM"), "7 " + QString::number(today.year()) + "0315",
                                    "7 " + QString::number(today.year()) + "03"}));

    LOCSettlementInfo first;
    first.content = "statement one";
    // Broker text, shown as written and in columns.
    LOCSettlementInfo second;
    second.content = "<b>" + statementTableLines().join('\n');
    dialog.settlementInfoQueried(account, first);
    dialog.settlementInfoQueried(account, second);
    // The second result replaces the first. The leading "<b>" survives only in plain text, as HTML
    // parsing would consume it.
    EXPECT_EQ(text->toPlainText(), second.content);
    EXPECT_TRUE(statementRulesLineUp(text->font()));
}

} // namespace
