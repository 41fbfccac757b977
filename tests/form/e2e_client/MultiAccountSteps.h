#pragma once

#include <QList>
#include <QPoint>
#include <QString>

class BrokerSelectDialog;
class MainForm;
class QTableWidget;
class QWidget;

// The multi-account login and the account panel of the client run, as a
// trader clicks through them: "多账户登录" in the login dialog, then on the
// trading window's account table "新增账户" with the account dialog and the
// broker catalogue, the select-all box of the header, "修改倍率" with the
// ratio dialog, "启动所有账户" and "确认核算单" with the statement dialog.
// Menus open by a right click on the table (a press, then the window
// system's context-menu event), their entries taken by a click. Every step
// waits for what the trader would see; a failed step is a fatal failure of
// the running test. With VK_CLIENT_RUN_SCREENSHOTS naming a folder, the
// screens named in shot are saved there.
class MultiAccountSteps
{
public:
    struct Account
    {
        QString brokerName;
        QString accountName;
        QString password;
    };

    explicit MultiAccountSteps(MainForm &form);

    // The broker of that name on the catalogue's tab "模拟", then "确定".
    static void chooseBroker(BrokerSelectDialog *dialog, const QString &brokerName);

    // "下单板" with nobody logged in, the page "多账户登录", the user name
    // typed and "登录": the trading window shows with the user's accounts.
    void logIn(const QString &userName);
    // "新增账户" on the account table, the account dialog filled in and
    // confirmed; the row shows the account.
    void addAccount(const Account &account);
    // A press on the header's select-all box; every row is ticked.
    void tickAll();
    // A click on the row's tick box; the account is ticked or not.
    void setTicked(const QString &accountName, bool ticked);
    // "修改倍率" on the account's row, the ratio typed and confirmed; the row
    // shows the new ratio.
    void setRatio(const QString &accountName, const QString &ratio);
    // "启动所有账户"; every row then logged in ("正常" or "待确认核算").
    void startAll();
    // "确认核算单" on every row that awaits it, the statement accepted; every
    // row then reads "正常".
    void confirmStatements();
    // "退出交易", confirmed: every account stopped, nobody logged in, the
    // window's account list empty.
    void logOut();

    int row(const QString &accountName) const;
    QTableWidget *table() const;
    // The state text of the account's row.
    QString state(const QString &accountName) const;

    // Screenshot names of the steps; empty: none saved.
    QString shotPrefix;

private:
    // A right click at the point of the table's viewport, then a click on
    // the menu entry of that text.
    void chooseFromMenu(QPoint at, const QString &entry);
    QPoint rowPoint(int row) const;
    // Clicks the OK button of the information box that follows a change.
    static void acceptInformation(const QString &expectedText);
    void shoot(const QString &name) const;

    MainForm &form;
};
