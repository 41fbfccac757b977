#pragma once

#include "manager/market/MarketManager.h"
#include "model/GridCondModel.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class InputOrderForm;
class MainQuoteForm;
class OrderForbiddenMessageDialog;
class PopupNoticeBoard;
class QCloseEvent;
class QLabel;
class QMenu;
class QPushButton;
class QSettings;
class QSplitter;
class QStackedWidget;
class QTimer;
class QWindow;
class EngineInbox;
class TradingDayLabel;
class Workspaces;
struct LogManagerData;

// The client's one main window, frameless: its own title bar, the side
// buttons, the main quote list, the workspaces above and the docked trading
// window below, and the status bar. It opens the broker-account login, the
// risk settings and the blocked-order list, shows the pop-up notices, and
// runs the close sequence that stops trading and the quote connection and
// saves the layout. Created by main as a local object once the market-data
// manager is ready; GUI thread only, but for the market states, which the
// emitting thread hands to it through an inbox and waits until shown.
class MainForm : public QMainWindow
{
    Q_OBJECT

public:
    // What the window asks the user or waits for; tests replace them.
    struct Prompts
    {
        std::function<bool(QWidget *parent)> confirmExit;
        // The broker-account login dialog; true when it was accepted.
        std::function<bool(QWidget *parent)> login;
        std::function<void(QWidget *parent)> riskSettings;
        std::function<void(QWidget *parent, const QString &title, const QString &text)> critical;
        // Processes events for that many milliseconds.
        std::function<void(int ms)> waitWithEvents;
    };
    static Prompts &prompts();
    static void resetPrompts();

    explicit MainForm(QWidget *parent = nullptr);
    ~MainForm() override;

    // The FramelessDrag zone of a point in window coordinates for a window
    // of that size.
    static int hitTest(QPoint point, QSize size);
    // Whether a double click there maximises or restores the window.
    static bool isTitleDoubleClick(QPoint point, QSize size);

    // Records the login in TradingLoginState; loginLabel follows it.
    static void setLoginInfo(const QString &userName, int loginType);

    InputOrderForm *inputOrderForm() const { return m_inputOrderForm; }
    Workspaces *workspaces() const { return m_workspaces; }
    QSplitter *mainSplitter() const { return m_mainSplitter; }
    QMenu *mainMenu() const { return m_mainMenu; }
    OrderForbiddenMessageDialog *forbiddenDialog() const { return m_forbiddenDialog; }
    bool isClosing() const { return m_isClosing; }

protected:
    void timerEvent(QTimerEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Presses on the caption and the borders are taken at the window
    // system's window, before its children, as a system frame would take them.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void slotMarketStatusChanged(MarketManager::MarketManagerStatus status);
    void slotOuterMarketStatusChanged(MarketManager::MarketManagerStatus status);
    void slotGridCondUpdated(GridCondModel grid);

private:
    void buildTitleBar(QWidget *parent);
    void buildBody(QWidget *parent);
    void buildStatusBar();
    // Shows each state the market thread emits by show, the emitting thread
    // waiting until it is shown.
    void connectShownStatus(MarketManager *market, void (MarketManager::*signal)(MarketManager::MarketManagerStatus),
                            void (MainForm::*show)(MarketManager::MarketManagerStatus));
    // The status bar's login and latest-log labels.
    void buildLoginAndLogLabels();
    // The log view, login failures and the market's notices and sounds.
    void connectNotices();
    // The trading window, docked in the lower pane or floating as stored,
    // and the workspaces over it.
    void buildTradingWindow(const QSettings &settings);
    // Minimise, maximise, close, the futures page and the quote list toggle.
    void connectTitleButtons();
    void buildMainMenu();
    void loadTheme();
    void connectTradingWindow();

    void showLoginInfo(const QString &userName, int loginType);
    void showLog(const LogManagerData &record);
    void showCpuLoad();
    void loginFailed(const QString &accountId, int errorId);
    // The login dialog while nobody is logged in; false when it was not accepted.
    bool loginIfNeeded();
    // The trading window's accounts after an accepted login: the one
    // logged in, or the stored accounts of the multi-account login's user.
    void showLoggedInAccounts();
    void logout();
    void toggleTradingWindow();
    void dockOrFloatTradingWindow();
    // Before the trading window opens floating where it stood (current):
    // beside this window the first time, clear of the charts every time.
    void placeFloatingTradingWindow(QRect current);
    // The charts of the workspaces, in screen coordinates.
    QRect chartsArea() const;
    // The workspaces' pages, in screen coordinates.
    QRect workspacesArea() const;
    // Where the blocked-order list must not open, in screen coordinates.
    QRect orderPanelsArea() const;
    void closeLowerPane();
    void openLowerPane();
    int lowerPaneHeight() const;
    void setMaximizeIcon();
    void saveLayout();
    static void polish(QLabel *label, const QString &fontColor);
    static QString imagePath(const QString &name);

    InputOrderForm *m_inputOrderForm = nullptr;
    Workspaces *m_workspaces = nullptr;

    QWidget *m_titleWidget = nullptr;
    QLabel *m_labelTitle = nullptr;
    QPushButton *m_btnMainMenu = nullptr;
    QPushButton *m_btnMinimized = nullptr;
    QPushButton *m_btnMaximized = nullptr;
    QPushButton *m_btnClose = nullptr;
    QPushButton *m_btnFuture = nullptr;
    QPushButton *m_btnQuote = nullptr;
    QPushButton *m_btnInput = nullptr;
    MainQuoteForm *m_mainQuoteForm = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    QSplitter *m_mainSplitter = nullptr;
    QWidget *m_inputFormWidget = nullptr;
    QMenu *m_mainMenu = nullptr;

    QLabel *m_loginLabel = nullptr;
    QLabel *m_logLabel = nullptr;
    // Which account entered which trading day, until the logout.
    TradingDayLabel *m_tradingDayLabel = nullptr;
    QLabel *m_marketLabel = nullptr;
    QLabel *m_outerMarketLabel = nullptr;
    QLabel *m_gridLabel = nullptr;
    QLabel *m_cpuLabel = nullptr;
    QTimer *m_cpuTimer = nullptr;
    // Carries the market states to this thread (child).
    EngineInbox *m_statusInbox = nullptr;
    // The window system's window whose presses eventFilter reads.
    QPointer<QWindow> m_framedWindow;
    int m_logLabelCountdown = 0;
    bool m_isClosing = false;
    bool m_floatingPlaced = false;

    // Children: the open notices end with the window, before the application
    // object does.
    PopupNoticeBoard *m_notices = nullptr;
    OrderForbiddenMessageDialog *m_forbiddenDialog = nullptr;
};

// The main window's address, for the engines and panels that parent their
// notices on it; null before main shows it.
extern MainForm *g_mainForm;
