/*
 * Works the risk preference dialog through its named widgets and compares three places: the fields
 * shown, the RiskSettingManager handed to the dialog, and the UserPreference table of a test
 * database. The fixture reads the settings into its manager before a test body runs; a test then
 * builds a dialog on a manager, fills fields, presses a button and waits for the store before it
 * compares. The last test puts a TraderDataManager on the same settings to show that a confirm
 * changes its order check without a reload.
 */
#include "form/preference/UserPreferenceDialog.h"

#include "db/LocalDbTest.h"
#include "db/SqliteFile.h"
#include "db/UnreadableTable.h"
#include "manager/trade/TraderDataFixture.h"
#include "support/StoreSettle.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The save test matches its typed and shown values to this list by index, so the order counts:
// three count limits, then the gaps for open, close and cancel.
const char *const kFields[] = {"txtOrderCount", "txtTradeCount", "txtCancelCount", "txtOrderOpenGapThreshold",
                               "txtOrderCloseGapThreshold", "txtOrderCancelGapThreshold"};
const char *const kBoxes[] = {"cboOrderCountWarning", "cboTradeCountWarning", "cboCancelCountWarning"};

class UserPreferenceDialogTest : public StartedDbTest
{
protected:
    void SetUp() override
    {
        StartedDbTest::SetUp();
        settledRead(risk, &RiskSettingManager::initRiskSetting);
    }

    static QLineEdit *field(UserPreferenceDialog &dialog, const char *name)
    {
        return dialog.findChild<QLineEdit *>(name);
    }
    static QComboBox *box(UserPreferenceDialog &dialog, const char *name)
    {
        return dialog.findChild<QComboBox *>(name);
    }
    // Clicks the button and takes the store's answer to what it saved.
    static void click(UserPreferenceDialog &dialog, const char *button)
    {
        dialog.findChild<QPushButton *>(button)->click();
        // Without this wait a test could look at the table before the write has come through.
        settleStore();
    }

    // "value1|value2" of the stored rows of a code, as the database holds them.
    QStringList storedRow(int code)
    {
        // Goes to the database file past the manager, so a value changed in memory alone cannot
        // pass for a saved one.
        SqliteFile file(databasePath());
        return file.rows(QStringLiteral("SELECT value1, value2 FROM UserPreference WHERE code1 = %1").arg(code));
    }

    RiskSettingManager risk;
};

TEST_F(UserPreferenceDialogTest, FreshDatabaseShowsTheDefaults)
{
    UserPreferenceDialog dialog(nullptr, &risk);
    EXPECT_EQ(dialog.windowTitle(), "风控设定");
    // A count limit of 0 appears as an empty field, whereas the gaps start at 500.
    for (const char *name : {"txtOrderCount", "txtTradeCount", "txtCancelCount"})
        EXPECT_EQ(field(dialog, name)->text(), "") << name;
    for (const char *name : {"txtOrderOpenGapThreshold", "txtOrderCloseGapThreshold", "txtOrderCancelGapThreshold"})
        EXPECT_EQ(field(dialog, name)->text(), "500") << name;
    for (const char *name : kBoxes)
        EXPECT_EQ(box(dialog, name)->currentText(), "禁止报单") << name;
}

TEST_F(UserPreferenceDialogTest, ConfirmSavesTheNineValuesAndReopeningShowsThem)
{
    {
        UserPreferenceDialog dialog(nullptr, &risk);
        // By index: order count 120, trade count 0, cancel count empty, open gap 0, close gap
        // empty, cancel gap 99999, the largest five-digit value. Empty and 0 both end up as a
        // stored 0, as rows 101, 102, 110 and 111 show.
        const char *const typed[] = {"120", "0", "", "0", "", "99999"};
        for (int i = 0; i < 6; ++i) {
            // The gap fields open with 500 in them, and typed keys would be added to it.
            field(dialog, kFields[i])->clear();
            QTest::keyClicks(field(dialog, kFields[i]), typed[i]);
        }
        // Index 0 is stored as action 0; the two boxes left alone keep action 1.
        box(dialog, "cboOrderCountWarning")->setCurrentIndex(0);
        click(dialog, "btnConfirm");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(risk.orderCountLimit, 120);
    EXPECT_EQ(risk.orderCountAction, 0);
    EXPECT_EQ(risk.tradeCountLimit, 0);
    EXPECT_EQ(risk.cancelCountAction, 1);
    EXPECT_EQ(risk.openRepeatInterval, 0);
    EXPECT_EQ(risk.closeRepeatInterval, 0);
    EXPECT_EQ(risk.cancelRepeatInterval, 99999);
    EXPECT_EQ(storedRow(100), QStringList{"120|0"});
    EXPECT_EQ(storedRow(101), QStringList{"0|1"});
    EXPECT_EQ(storedRow(102), QStringList{"0|1"});
    EXPECT_EQ(storedRow(110).value(0).section('|', 0, 0), "0");
    EXPECT_EQ(storedRow(111).value(0).section('|', 0, 0), "0");
    EXPECT_EQ(storedRow(112).value(0).section('|', 0, 0), "99999");

    // A second manager filled from the database proves the round trip; risk would show its values
    // from memory.
    RiskSettingManager reloaded;
    settledRead(reloaded, &RiskSettingManager::initRiskSetting);
    UserPreferenceDialog again(nullptr, &reloaded);
    // A stored 0 comes back in two ways: blank for the trade and cancel counts, but as the figure
    // 0 for the open and close gaps, including the close gap that was left empty.
    const char *const shown[] = {"120", "", "", "0", "0", "99999"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(field(again, kFields[i])->text(), shown[i]) << kFields[i];
    EXPECT_EQ(box(again, "cboOrderCountWarning")->currentText(), "不受影响");
}

TEST_F(UserPreferenceDialogTest, OnlyFiveDigitsCanBeTyped)
{
    UserPreferenceDialog dialog(nullptr, &risk);
    for (const char *name : kFields) {
        QLineEdit *line = field(dialog, name);
        line->clear();
        // The letter and the minus are refused and 6 would be a sixth digit, so 1, 2, 3, 4 and 5
        // remain.
        QTest::keyClicks(line, "12a3456-");
        EXPECT_EQ(line->text(), "12345") << name;
    }
}

TEST_F(UserPreferenceDialogTest, CancelKeepsManagerAndDatabase)
{
    {
        UserPreferenceDialog dialog(nullptr, &risk);
        // Both edits differ from the defaults, limit 0 and action 1, so a cancel that passed them
        // on would show below.
        field(dialog, "txtOrderCount")->setText("7");
        box(dialog, "cboTradeCountWarning")->setCurrentIndex(0);
        click(dialog, "btnCancel");
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    EXPECT_EQ(risk.orderCountLimit, 0);
    EXPECT_EQ(risk.tradeCountAction, 1);
    EXPECT_EQ(storedRow(100), QStringList{"0|1"});
}

// Settings the database refused at the start: the dialog shows the defaults
// in force and says the stored ones cannot be saved over yet; its confirm
// saves nothing and leaves it open, and once they read it saves again.
TEST_F(UserPreferenceDialogTest, SettingsNotReadYetAreNotSavedOver)
{
    {
        // Written after SetUp has filled risk, which therefore still holds the defaults. 9 and 0
        // differ from the default row 0|1, so a save over this row would be noticed.
        SqliteFile file(databasePath());
        ASSERT_EQ(file.exec("UPDATE UserPreference SET value1 = '9', value2 = '0' WHERE code1 = 100"), QString());
    }
    // No try of its own in the test.
    RiskSettingManager unread(nullptr, {3600000, 3600000});
    {
        UnreadableTable locked(databasePath(), "UserPreference", UnreadableTable::LockedByAnotherConnection);
        EXPECT_FALSE(settledRead(unread, &RiskSettingManager::initRiskSetting));
    }
    {
        UserPreferenceDialog dialog(nullptr, &unread);
        EXPECT_EQ(field(dialog, "txtOrderCount")->text(), "");
        auto *notice = dialog.findChild<QLabel *>("lblUnread");
        ASSERT_TRUE(notice);
        // The dialog is not shown in this test, so isVisible() would be false whatever the label's
        // own state.
        EXPECT_FALSE(notice->isHidden());
        EXPECT_EQ(notice->text(), "已保存的风控设定尚未从本地数据库读出，暂不能保存风控设定：读出后再试");
        field(dialog, "txtOrderCount")->setText("3");
        click(dialog, "btnConfirm");
        // A QDialog that has not finished also reports Rejected, as its result starts at 0; the
        // check rules out an accept.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(unread.orderCountLimit, 0);
    }
    EXPECT_EQ(storedRow(100), QStringList{"9|0"});

    UserPreferenceDialog dialog(nullptr, &risk);
    EXPECT_TRUE(dialog.findChild<QLabel *>("lblUnread")->isHidden());
}

TEST_F(UserPreferenceDialogTest, UnknownStoredActionShowsNoChoiceAndConfirmStoresZero)
{
    // No entry of the box stands for 5, hence index -1. The confirm turns that into action 0, in
    // the manager and in row 101, rather than storing -1 or keeping 5.
    risk.tradeCountAction = 5;
    UserPreferenceDialog dialog(nullptr, &risk);
    EXPECT_EQ(box(dialog, "cboTradeCountWarning")->currentIndex(), -1);
    click(dialog, "btnConfirm");
    EXPECT_EQ(risk.tradeCountAction, 0);
    EXPECT_EQ(storedRow(101), QStringList{"0|0"});
}

TEST_F(UserPreferenceDialogTest, TheTraderDataManagerAppliesTheNewLimitsAtOnce)
{
    LOCTradeProcessManager engine;
    TraderDataManager manager(&engine, &risk);
    const QString id = QStringLiteral("1");
    manager.addAccount(accountOf(1));
    manager.slotLOCTraderStatusChanged(id, TraderStatus_Disconnected);
    manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
    QList<LOCOrderModel> orders;
    for (int i = 0; i < 3; ++i)
        orders << orderOf(QStringLiteral("k%1").arg(i), "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1);
    manager.slotLOCTraderOrderInit(id, orders);
    // Three orders pass under the default limit 0 although the action is 1: a limit of 0 does not
    // restrict.
    EXPECT_EQ(manager.orderTest(id), TraderDataManager::OrderTestProcessingResult_Allow);

    const struct {
        const char *limit;
        int action;
        TraderDataManager::OrderTestProcessingResult result;
    } steps[] = {
        {"3", 1, TraderDataManager::OrderTestProcessingResult_Forbid},
        {"3", 0, TraderDataManager::OrderTestProcessingResult_Allow},
        {"4", 1, TraderDataManager::OrderTestProcessingResult_Allow},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.limit);
        // The dialog writes into the risk object that manager was built on, which is why the next
        // orderTest sees the new limit with no call in between.
        UserPreferenceDialog dialog(nullptr, &risk);
        field(dialog, "txtOrderCount")->setText(s.limit);
        box(dialog, "cboOrderCountWarning")->setCurrentIndex(s.action);
        click(dialog, "btnConfirm");
        EXPECT_EQ(manager.orderTest(id), s.result);
    }
}

} // namespace
