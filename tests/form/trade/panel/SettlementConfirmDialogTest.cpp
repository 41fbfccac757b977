/*
 * Tests the dialog that lists accounts with a pending settlement statement, shows the selected
 * account's statement and sends its confirmation. Each test fills the trader data of the fixture's
 * environment through its slots, opens the dialog and reads the table, statement and button as
 * widgets. Slot calls made while the dialog is open must reach it too, so live updates are covered
 * as well. Accounts meant to be listed at opening have to be added before the dialog is
 * constructed.
 */
#include "form/trade/panel/SettlementConfirmDialog.h"

#include "form/trade/panel/SettlementInfoConfirmDialog.h"
#include "form/trade/panel/TradeDialogFixture.h"
#include "support/StatementColumns.h"
#include "support/WaitFor.h"
#include "util/LogManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// The static helpers find widgets by object name, so the names here must match those set in the
// dialog; findChild returns null for a name it does not find.
class SettlementConfirmDialogTest : public TradeDialogFixture
{
protected:
    // An account as a login leaves it: status, statement and confirmation.
    void addAccount(qint64 id, const QString &name, TraderStatus status, bool pending)
    {
        AccountModel account;
        account.id = id;
        account.accountName = name;
        environment->traderData.addAccount(account);
        // The slots identify an account by its id as text, so id 1 is reported under "1".
        const QString key = QString::number(id);
        environment->traderData.slotLOCTraderStatusChanged(key, status);
        // The name is part of the statement text, so a test can tell whose statement is on
        // display.
        environment->traderData.slotLOCTraderSettlementInit(key, QStringLiteral("结算单") + name);
        environment->traderData.slotLOCTraderSettlementInfoConfirmInit(key, LOCSettlementInfoConfirm(), pending);
    }

    static QTableWidget *table(SettlementConfirmDialog &dialog)
    {
        return dialog.findChild<QTableWidget *>(QStringLiteral("tblAccount"));
    }
    static QPushButton *confirmButton(SettlementConfirmDialog &dialog)
    {
        return dialog.findChild<QPushButton *>(QStringLiteral("btnSettlementConfirm"));
    }
    static QString statement(SettlementConfirmDialog &dialog)
    {
        return dialog.findChild<QTextBrowser *>(QStringLiteral("txtSettlementInfo"))->toPlainText();
    }
};

} // namespace

TEST_F(SettlementConfirmDialogTest, EmptyWithoutPendingAccounts)
{
    // The account is connected and has a statement, but nothing is pending, and that alone keeps
    // it off the list.
    addAccount(1, QStringLiteral("甲"), TraderStatus_Normal, false);
    SettlementConfirmDialog dialog;
    EXPECT_EQ(table(dialog)->rowCount(), 0);
    EXPECT_TRUE(statement(dialog).isEmpty());
    EXPECT_FALSE(confirmButton(dialog)->isEnabled());
}

TEST_F(SettlementConfirmDialogTest, ListsPendingSelectsAndAppends)
{
    addAccount(1, QStringLiteral("甲"), TraderStatus_Normal, true);
    addAccount(2, QStringLiteral("乙"), TraderStatus_Normal, true);
    // Pending but not connected, so this account is missing from the two rows listed at opening.
    // It comes back further down as the late arrival.
    addAccount(3, QStringLiteral("丙"), TraderStatus_NotConnected, true);
    SettlementConfirmDialog dialog;
    QTableWidget *rows = table(dialog);
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->item(0, 0)->text(), QStringLiteral("甲"));
    EXPECT_EQ(rows->item(1, 1)->text(), QStringLiteral("待确认"));
    EXPECT_EQ(rows->item(1, 1)->foreground().color(), QColor(200, 0, 0));

    // The name of row 1 and the status of row 0: both rows light blue, the
    // first selected item's statement shown.
    rows->item(1, 0)->setSelected(true);
    rows->item(0, 1)->setSelected(true);
    // The two cells checked here are not the ones selected, which shows that the colour covers the
    // whole row.
    EXPECT_EQ(rows->item(0, 0)->background().color(), QColor(164, 207, 240));
    EXPECT_EQ(rows->item(1, 1)->background().color(), QColor(164, 207, 240));
    // Row 1 was selected before row 0, so account 乙 is shown although it stands lower in the
    // table.
    EXPECT_EQ(statement(dialog), QStringLiteral("结算单乙"));
    EXPECT_TRUE(confirmButton(dialog)->isEnabled());

    // A new statement text of the selected account shows at once, as
    // written and in columns.
    const QString columns = QStringLiteral("<b>新结算单</b>\n") + statementTableLines().join(QLatin1Char('\n'));
    environment->traderData.slotLOCTraderSettlementInit(QStringLiteral("2"), columns);
    // The text begins with a bold tag. Read as HTML, it would lose the tag and its line breaks,
    // and the plain text would no longer equal the input.
    EXPECT_EQ(statement(dialog), columns);
    // Columns made of characters line up only if the font's glyph widths fit, so the font of the
    // browser itself is checked.
    EXPECT_TRUE(statementRulesLineUp(dialog.findChild<QTextBrowser *>(QStringLiteral("txtSettlementInfo"))->font()));

    // The broker's acceptance turns the row green and disables the button.
    environment->traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("2"), LOCSettlementInfoConfirm(), false);
    EXPECT_EQ(rows->item(1, 1)->text(), QStringLiteral("已确认"));
    EXPECT_EQ(rows->item(1, 1)->foreground().color(), QColor(0, 128, 0));
    // Row 0 is still pending and the test has not deselected it, so the button goes by the account
    // whose statement is shown.
    EXPECT_FALSE(confirmButton(dialog)->isEnabled());

    // An account not listed at opening that reports a pending statement is
    // appended, in red whatever its state.
    environment->traderData.slotLOCTraderSettlementInfoConfirmInit(QStringLiteral("3"), LOCSettlementInfoConfirm(), true);
    // The confirmed row stays in the table, so the late account becomes the third row. The
    // assertion also guards the reads of row 2, whose items would otherwise be null.
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->item(2, 0)->text(), QStringLiteral("丙"));
    EXPECT_EQ(rows->item(2, 1)->text(), QStringLiteral("待确认"));
    rows->clearSelection();
    EXPECT_TRUE(statement(dialog).isEmpty());
    EXPECT_FALSE(confirmButton(dialog)->isEnabled());
}

// The statement of the account the trader clicks reads in the size of the
// single account's statement dialog, not in a smaller one.
TEST_F(SettlementConfirmDialogTest, StatementReadsAsLargeAsInTheSingleAccountDialog)
{
    addAccount(1, QStringLiteral("甲"), TraderStatus_Normal, true);
    SettlementConfirmDialog dialog;
    dialog.show();
    // The click below needs real geometry, so the window must be on screen before the cell's
    // position is taken.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget *rows = table(dialog);
    // Item views receive mouse events on their viewport, and visualItemRect gives its rectangle in
    // viewport coordinates.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(0, 0)).center());
    // Confirms that the click did select the account, so the font is read while a statement is
    // displayed.
    ASSERT_EQ(statement(dialog), QStringLiteral("结算单甲"));
    const QFont shown = dialog.findChild<QTextBrowser *>(QStringLiteral("txtSettlementInfo"))->font();
    SettlementInfoConfirmDialog single(QStringLiteral("结算单甲"));
    const QFont reference = single.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"))->font();
    EXPECT_EQ(shown.pointSizeF(), reference.pointSizeF());
    // Equal sizes would also hold if both dialogs were too small, so the application's font serves
    // as the lower bound.
    EXPECT_GE(QFontMetricsF(shown).height(), QFontMetricsF(QApplication::font()).height());
    EXPECT_EQ(shown.family(), reference.family());
}

TEST_F(SettlementConfirmDialogTest, UnsentConfirmationIsLoggedOnly)
{
    addAccount(1, QStringLiteral("甲"), TraderStatus_Normal, true);
    QStringList logged;
    QObject context;
    // The connection ends with context, which is declared after logged and so destroyed before it.
    // The lambda therefore cannot append to a list that is gone, although the log manager lives
    // on.
    QObject::connect(LogManager::instance(), &LogManager::logReceived, &context,
                     [&logged](const LogManagerData &data) { logged.append(data.text); });
    {
        SettlementConfirmDialog dialog;
        dialog.findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(true);
        // Selecting the account enables the button; click does nothing on a disabled one.
        table(dialog)->item(0, 0)->setSelected(true);
        // No trading unit for the account: the engine completes with -2.
        confirmButton(dialog)->click();
        // The result may arrive after click has returned, so the message is waited for. It must
        // carry both the account name and the code -2.
        EXPECT_TRUE(waitFor([&] { return logged.contains(QStringLiteral("账号[甲]确认核算单时返回了服务器端错误，错误号为[-2]")); }));
        // A failed confirmation leaves the account pending and opens no message box.
        EXPECT_EQ(table(dialog)->item(0, 1)->text(), QStringLiteral("待确认"));
        EXPECT_TRUE(environment->boxes.empty());
    }
    // Read after the dialog's scope has ended, so this also covers anything written while it
    // closes.
    EXPECT_TRUE(environment->traderData.findTraderDataByID(QStringLiteral("1"))->account.memo.isEmpty());
}
