#pragma once

#include <QWidget>

class InputOrderForm;
class OrderForbiddenMessageDialog;
class PopupNoticeBoard;
class QCloseEvent;
class QLabel;
class QPushButton;
class Workspaces;

// The client's main window. Created by main as a local object once the
// market-data manager is ready; GUI thread only.
class MainForm : public QWidget
{
    Q_OBJECT

public:
    explicit MainForm(QWidget *parent = nullptr);
    ~MainForm() override;

    // Asked before leaving; replaced in tests.
    static bool confirmExit(QWidget *parent);

    // Records the login in TradingLoginState; loginLabel follows it.
    static void setLoginInfo(const QString &userName, int loginType);

protected:
    // Leaving the client: confirm, silence the trade engine, stop every
    // trading unit and the quote connection with time for events around
    // them, save the window layout.
    void closeEvent(QCloseEvent *event) override;

private:
    void saveLayout();
    void restoreLayout();

    // Shows the login of TradingLoginState.
    void showLoginInfo(const QString &userName, int loginType);
    // "登录": the user login dialog, then the trading window.
    void login();
    // Created at the first login; a listener of the trader data from then on.
    void openTradingWindow();

    QPushButton *m_loginButton = nullptr;
    InputOrderForm *m_inputOrderForm = nullptr;

    QLabel *m_status = nullptr;
    // Children: the open notices end with the window, before the application
    // object does.
    PopupNoticeBoard *m_notices = nullptr;
    OrderForbiddenMessageDialog *m_orderForbiddenDialog = nullptr;
    QLabel *loginLabel = nullptr;
    Workspaces *m_workspaces = nullptr;
};

// The main window's address, for the engines and panels that parent their
// notices on it; null before main shows it.
extern MainForm *g_mainForm;
