/*
 * Builds the main window and brings what the managers and the market thread report onto its
 * labels, trading window and workspaces. The constructor keeps a fixed order because later steps
 * use widgets that earlier ones create: title bar and body, status bar, notices, trading window,
 * then the saved layout. The trading window either sits in the lower pane of a splitter or floats
 * on its own, and its docked flag decides which steps showing, hiding and logging out need. Market
 * states cross to the window's thread through an inbox while the emitting thread waits. Closing
 * asks for confirmation, runs the close sequence and saves the layout under the keys the
 * constructor reads.
 */
#include "form/MainForm.h"

#include "coreWidgets/ElidedLabel.h"
#include "coreWidgets/FramelessDrag.h"
#include "form/ClientCloseSequence.h"
#include "form/DragTabWidget.h"
#include "form/FloatingWindowPlacement.h"
#include "form/OrderForbiddenMessageDialog.h"
#include "form/PopupNoticeBoard.h"
#include "form/RepaintPacer.h"
#include "form/SoundEffectPlayer.h"
#include "form/TradingDayLabel.h"
#include "form/TradingWindowServices.h"
#include "form/Workspaces.h"
#include "form/market/LayoutSettings.h"
#include "form/market/MainQuoteForm.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "form/market/MarketDockForm.h"
#include "form/preference/UserPreferenceDialog.h"
#include "form/trade/MiniInputWidget.h"
#include "form/trade/panel/InputOrderForm.h"
#include "form/trade/panel/UserLoginDialog.h"
#include "localCondOrder/manager/EngineInbox.h"
#include "localCondOrder/manager/LocalGridCondManager.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TraderDataManager.h"
#include "manager/trade/TradingLoginState.h"
#include "util/LogManager.h"
#include "util/PopupManage.h"
#include "util/StringUtil.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <future>
#include <memory>

#include <easylogging++.h>

MainForm *g_mainForm = nullptr;

namespace {

// These strings name values in the stored settings: the constructor and buildTradingWindow read
// them and saveLayout writes them. Changing one, even its spelling, makes the value a user has
// already saved unreachable, and the default applies again.
const QString geometryKey = QStringLiteral("mainWindow/geometry");
const QString stateKey = QStringLiteral("mainWindow/state");
const QString inputIsInDockKey = QStringLiteral("mainWindow/inputIsInDock");
const QString marketIsHiddenKey = QStringLiteral("mainWindow/marketIsIsHidden");

// Sets the title bar's fixed height and the largest size of its buttons, and also feeds the
// caption band in hitTest, so drawing and mouse zones move together.
constexpr int titleHeight = 30;
constexpr int frameWidth = 6;
// Width at the right end of the caption that hitTest leaves to the window buttons; it has to cover
// the three of them, or a press on the outer part would count as a caption press.
constexpr int titleButtonsWidth = 125;
// Counted down by the one-second timer that the constructor starts, so the unit holds only while
// that interval stays at 1000 ms.
constexpr int logShowSeconds = 8;
constexpr int cpuSampleMs = 15000;
constexpr int accountPanelPaneHeight = 500;
constexpr int orderPaneHeight = 347;
constexpr int floatingHeightWithoutAccounts = 25;

// The stock dialogs. Each one is built on the stack for a single call and run with exec(), so the
// caller blocks until the user answers while events are still handled in between; code that calls
// a prompt must expect the window's state to change meanwhile.
MainForm::Prompts defaultPrompts()
{
    MainForm::Prompts prompts;
    prompts.confirmExit = [](QWidget *parent) {
        QMessageBox box(QMessageBox::Question, MainForm::tr("退出程序"), MainForm::tr("确认退出程序吗？"),
                        QMessageBox::Ok | QMessageBox::Cancel, parent, Qt::Dialog | Qt::WindowStaysOnTopHint);
        return box.exec() == QMessageBox::Ok;
    };
    prompts.login = [](QWidget *parent) {
        UserLoginDialog dialog(parent);
        return dialog.exec() == QDialog::Accepted;
    };
    prompts.riskSettings = [](QWidget *parent) {
        UserPreferenceDialog dialog(parent);
        dialog.exec();
    };
    prompts.critical = [](QWidget *parent, const QString &title, const QString &text) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent,
                        Qt::Dialog | Qt::WindowStaysOnTopHint);
        box.exec();
    };
    prompts.waitWithEvents = &StringUtil::waitWithEvents;
    return prompts;
}

QPushButton *titleButton(QWidget *parent, const char *name)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setMaximumSize(titleHeight, titleHeight);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The item has no owner until it is passed to a layout's addItem, which takes it over and deletes
// it; a spacer that is not added would leak.
QSpacerItem *expandingSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QSpacerItem *verticalSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// Both ends count as inside, which is why the zones in hitTest end at values such as f - 1 and w -
// 1.
bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

} // namespace

// One set shared by the whole program, built on first use. It is returned by reference so that
// single prompts can be replaced, and callers fetch it at the moment of asking, so a replacement
// also takes effect in a window that already exists.
MainForm::Prompts &MainForm::prompts()
{
    static Prompts current = defaultPrompts();
    return current;
}

void MainForm::resetPrompts()
{
    prompts() = defaultPrompts();
}

MainForm::MainForm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainFormClass"));
    resize(1017, 800);
    setWindowTitle(tr("Pelmor风控"));
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *verticalLayout = new QVBoxLayout(central);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    buildTitleBar(central);
    verticalLayout->addWidget(m_titleWidget);
    auto *body = new QWidget(central);
    body->setObjectName(QStringLiteral("widget_2"));
    buildBody(body);
    verticalLayout->addWidget(body);
    setCentralWidget(central);

    buildLoginAndLogLabels();

    loadTheme();

    const std::unique_ptr<QSettings> settings = LayoutSettings::open();

    // Without a system frame, moving and resizing by mouse depend on hitTest and eventFilter, and
    // the caption buttons on connectTitleButtons.
    setWindowFlags(Qt::FramelessWindowHint);
    setContentsMargins(1, 1, 1, 1);
    setAttribute(Qt::WA_StyledBackground);
    // Drives timerEvent, which takes old log messages off the status bar.
    startTimer(1000, Qt::CoarseTimer);
    // The quote views of a batch repaint the windows once.
    new RepaintPacer(this);

    // A frameless window shows no system caption, so the title set above for the window system is
    // repeated on the label that stands in for it.
    m_labelTitle->setText(tr("Pelmor风控"));
    buildMainMenu();
    buildStatusBar();

    // Comes after buildStatusBar, because the trading-day label made there is the receiver of one
    // of these connections.
    connectNotices();

    // Needs the stacked widget from buildBody, and creates the workspaces that the connections and
    // the restore below use.
    buildTradingWindow(*settings);

    connectTitleButtons();
    connect(m_mainQuoteForm, &MainQuoteForm::instrumentChaneged, m_workspaces, &Workspaces::linkInstrument);

    // The button is checked while the quote list shows, the reverse of the stored flag. setChecked
    // does not emit clicked, so the handler in connectTitleButtons does not run here and the text
    // and the list's visibility are set by hand.
    const bool quotesHidden = settings->value(marketIsHiddenKey, false).toBool();
    m_btnQuote->setText(quotesHidden ? tr(">") : tr("<"));
    m_btnQuote->setChecked(!quotesHidden);
    m_mainQuoteForm->setHidden(quotesHidden);

    m_workspaces->restoreWorkspaces();

    // The version 0 must match the one saveState gets in saveLayout, or the state is refused. On a
    // first start both values are empty, both calls fail without effect and the size set at the
    // top stays.
    restoreState(settings->value(stateKey).toByteArray(), 0);
    restoreGeometry(settings->value(geometryKey).toByteArray());

    m_forbiddenDialog = new OrderForbiddenMessageDialog(this);
    // Handed over as a function, so the area is worked out when the dialog asks and follows the
    // trading window as it is moved, docked or hidden.
    m_forbiddenDialog->setOrderPanelsArea([this] { return orderPanelsArea(); });

    // The signal reports only later changes, so the present login is shown once by hand right
    // after connecting.
    connect(TradingLoginState::instance(), &TradingLoginState::loginChanged, this, &MainForm::showLoginInfo);
    showLoginInfo(TradingLoginState::loginUserName(), TradingLoginState::loginType());
    // Chosen after restoreGeometry, which may have brought the window back maximized.
    setMaximizeIcon();
}

void MainForm::buildLoginAndLogLabels()
{
    statusBar()->setSizeGripEnabled(false);
    m_loginLabel = new QLabel(tr("当前未登录"), this);
    m_loginLabel->setObjectName(QStringLiteral("loginLabel"));
    QFont loginFont = m_loginLabel->font();
    loginFont.setPointSize(11);
    loginFont.setWeight(QFont::Normal);
    m_loginLabel->setFont(loginFont);
    // The size hint of the present text becomes the minimum, so the layout cannot squeeze the
    // label below it; showLoginInfo renews it for each new text.
    m_loginLabel->setMinimumSize(m_loginLabel->sizeHint());
    m_loginLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusBar()->addWidget(m_loginLabel);
    // A long message ends in "…" where the permanent labels leave it too
    // little room, its whole text in the tool tip and the log view.
    m_logLabel = new ElidedLabel(this);
    m_logLabel->setObjectName(QStringLiteral("logLabel"));
    QFont logFont = m_logLabel->font();
    logFont.setPointSize(11);
    logFont.setWeight(QFont::Bold);
    m_logLabel->setFont(logFont);
    m_logLabel->setMinimumSize(m_logLabel->sizeHint());
    m_logLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusBar()->addWidget(m_logLabel);
}

void MainForm::connectNotices()
{
    PopupManage *popups = PopupManage::instance();
    m_notices = new PopupNoticeBoard(popups, this);
    connect(LogManager::instance(), &LogManager::logReceived, this, &MainForm::showLog);
    connect(LOCTradeProcessManager::instance(), &LOCTradeProcessManager::signalLOCLoginErrorId, this,
            &MainForm::loginFailed);
    connect(TraderDataManager::instance(), &TraderDataManager::tradingDayNotice, m_tradingDayLabel,
            &TradingDayLabel::enter);
    // The market thread's trading-period notice and sound. Both hand-overs
    // to the notice channel live as long as this window: tied to the
    // process-wide objects alone they would outlive it, and a second window
    // would show every notice twice.
    MarketManager *market = MarketManager::instance();
    connect(market, &MarketManager::signalTradeStatusNotice, this,
            [popups](const QString &title, const QString &text) { emit popups->ShowInfomation(title, text); });
    // The player is a child of the window and the connection is queued, so the sound starts from
    // this thread's event loop and not inside the market thread's emit.
    auto *beforeTrading = new SoundEffectPlayer(QStringLiteral("sounds/beforeTrading.wav"), 0.5, this);
    connect(market, &MarketManager::signalBeforeTradingSound, beforeTrading, &SoundEffectPlayer::play,
            Qt::QueuedConnection);
    // A unit that dropped in trading hours and could not be started again is
    // retried by the trade engine at its next check; the trader is told now.
    connect(LOCTradeProcessManager::instance(), &LOCTradeProcessManager::signalLOCTraderRestartFailed, this,
            [popups](const QString &, const QString &accountName) {
                emit popups->ShowInfomation(tr("交易账户"),
                                            tr("账户%1断线后重新启动失败，将在下次检测时重试").arg(accountName));
            });
}

// Creates the trading window hidden, docked or floating as last saved, and puts the workspaces
// above its pane in the splitter. Settings are only read here; saveLayout writes the docked flag
// back.
void MainForm::buildTradingWindow(const QSettings &settings)
{
    m_inputFormWidget = new QWidget(this);
    m_inputFormWidget->setObjectName(QStringLiteral("inputFormWidget"));
    auto *inputLayout = new QVBoxLayout(m_inputFormWidget);
    inputLayout->setSpacing(0);
    inputLayout->setContentsMargins(0, 0, 0, 0);

    m_inputOrderForm = new InputOrderForm(this, TradingWindowServices::create());
    TradingWindowServices::installOrderDialogs(m_inputOrderForm->normalInput());
    // The listener list holds a plain pointer to the form, so this call is paired with the removal
    // in the destructor.
    TraderDataManager::instance()->addSingleAccountListener(m_inputOrderForm);
    // Missing from the settings it counts as false, so a first start has a floating trading
    // window.
    m_inputOrderForm->docked = settings.value(inputIsInDockKey, false).toBool();
    if (m_inputOrderForm->docked) {
        // Plain widget flags make the form an ordinary child that the layout can hold. A floating
        // form skips this block and gets its position only when it is first shown, in
        // toggleTradingWindow.
        m_inputOrderForm->setWindowFlags(Qt::Widget);
        inputLayout->addWidget(m_inputOrderForm);
        m_inputOrderForm->simpleButton()->hide();
        m_inputOrderForm->floatButton()->setText(tr("浮动"));
    }
    m_inputOrderForm->hide();

    m_workspaces = new Workspaces(this);
    // Captures the form's pointer by value, so the form has to exist before this line and the
    // callback does not depend on the window's member.
    m_workspaces->inputOrderForm = [form = m_inputOrderForm](QString instrumentId, int volume) {
        form->setCurrentInstrument(instrumentId, volume);
    };
    connectTradingWindow();

    m_mainSplitter = new QSplitter(Qt::Vertical, this);
    m_mainSplitter->setObjectName(QStringLiteral("mainSplitter"));
    // The order of adding fixes the indices used elsewhere: 0 is the workspaces, 1 the trading
    // window's pane, and handle(1) is the bar between them.
    m_mainSplitter->addWidget(m_workspaces->workspaceTabs);
    m_mainSplitter->addWidget(m_inputFormWidget);
    m_mainSplitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The user may not drag the workspaces down to nothing; the lower pane may still collapse,
    // which closeLowerPane relies on.
    m_mainSplitter->setCollapsible(0, false);
    // The form was hidden above, so the pane starts closed to match. This has to follow both
    // addWidget calls, since handle(1) does not exist before the second widget is in.
    closeLowerPane();
    m_stackedWidget->insertWidget(0, m_mainSplitter);
    m_stackedWidget->setCurrentIndex(0);
}

void MainForm::connectTitleButtons()
{
    connect(m_btnMinimized, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(m_btnMaximized, &QPushButton::clicked, this, [this] {
        if (windowState() == Qt::WindowMaximized)
            showNormal();
        else
            showMaximized();
    });
    // Goes through closeEvent, as the menu's exit entry does, so both ask for confirmation and
    // save the layout.
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_btnFuture, &QPushButton::clicked, this, [this] {
        if (m_btnFuture->isChecked())
            m_stackedWidget->setCurrentIndex(0);
    });
    // The button flips its state before it emits clicked, so checked is the new state: true shows
    // the list and turns the arrow to \"<\".
    connect(m_btnQuote, &QPushButton::clicked, this, [this](bool checked) {
        m_btnQuote->setText(checked ? tr("<") : tr(">"));
        m_mainQuoteForm->setVisible(checked);
    });
}

// The trading window leaves the trader data's listeners before it goes with
// the window's children, so that no account event reaches it half torn down.
MainForm::~MainForm()
{
    // The market thread waits on its state changes until this thread shows
    // them; from here on none is shown, and a change already waiting is
    // dropped at once so that the market thread never waits on a window that
    // is going (its children's teardown may still need that thread).
    disconnect(MarketManager::instance(), nullptr, this, nullptr);
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    TraderDataManager::instance()->removeSingleAccountListener(m_inputOrderForm);
    // closeEvent sets this flag too, but a window can be destroyed without being closed first.
    m_workspaces->isClosing = true;
}

// Lays out logo, title, menu and window buttons in one row. The two expanding spacers on either
// side of the title share the free width, and the window buttons come last so that they lie in the
// strip hitTest keeps free for them.
void MainForm::buildTitleBar(QWidget *parent)
{
    m_titleWidget = new QWidget(parent);
    m_titleWidget->setObjectName(QStringLiteral("titleWidget"));
    m_titleWidget->setMinimumSize(0, titleHeight);
    m_titleWidget->setMaximumSize(QWIDGETSIZE_MAX, titleHeight);
    auto *layout = new QHBoxLayout(m_titleWidget);
    layout->setObjectName(QStringLiteral("horizontalLayout_2"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 1, 0);
    auto *logo = new QLabel(m_titleWidget);
    logo->setObjectName(QStringLiteral("labellogo"));
    logo->setMinimumWidth(titleHeight);
    logo->setMaximumSize(titleHeight, titleHeight);
    logo->setPixmap(QPixmap(QStringLiteral(":/VorbekClient/pelmor.ico")));
    logo->setScaledContents(true);
    layout->addWidget(logo);
    auto *spaceLabel = new QLabel(m_titleWidget);
    spaceLabel->setObjectName(QStringLiteral("label"));
    spaceLabel->setMinimumWidth(120);
    layout->addWidget(spaceLabel);
    layout->addItem(expandingSpacer());
    m_labelTitle = new QLabel(tr("标题"), m_titleWidget);
    m_labelTitle->setObjectName(QStringLiteral("labeltitle"));
    layout->addWidget(m_labelTitle);
    layout->addItem(expandingSpacer());
    m_btnMainMenu = new QPushButton(tr("菜单"), m_titleWidget);
    m_btnMainMenu->setObjectName(QStringLiteral("btnMainMenu"));
    m_btnMainMenu->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_btnMainMenu);
    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_btnMinimized = titleButton(m_titleWidget, "btnMinimized");
    m_btnMinimized->setIcon(QIcon(imagePath(QStringLiteral("Minimize.svg"))));
    // Gets its icon later from setMaximizeIcon, as it depends on the window's state.
    m_btnMaximized = titleButton(m_titleWidget, "btnMaximized");
    m_btnClose = titleButton(m_titleWidget, "btnClose");
    m_btnClose->setIcon(QIcon(imagePath(QStringLiteral("close.svg"))));
    for (QPushButton *button : {m_btnMinimized, m_btnMaximized, m_btnClose})
        layout->addWidget(button);
}

// Arranges three columns: a strip of buttons 30 pixels wide, the quote list at a fixed 272, and
// the stacked pages, whose stretch of 1 gives them the remaining width. Hiding the quote list
// therefore hands its whole width to the pages.
void MainForm::buildBody(QWidget *parent)
{
    auto *layout = new QHBoxLayout(parent);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *buttons = new QWidget(parent);
    buttons->setObjectName(QStringLiteral("btnWidget"));
    buttons->setFixedWidth(30);
    auto *buttonLayout = new QVBoxLayout(buttons);
    buttonLayout->setSpacing(1);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_btnFuture = new QPushButton(tr("\n交\n易\n"), buttons);
    m_btnFuture->setObjectName(QStringLiteral("btnFuture"));
    m_btnFuture->setCheckable(true);
    m_btnFuture->setChecked(true);
    m_btnFuture->setAutoExclusive(true);
    buttonLayout->addWidget(m_btnFuture);
    buttonLayout->addItem(verticalSpacer());
    auto *quoteRow = new QWidget(buttons);
    quoteRow->setObjectName(QStringLiteral("widget"));
    auto *quoteRowLayout = new QHBoxLayout(quoteRow);
    quoteRowLayout->setSpacing(0);
    quoteRowLayout->setContentsMargins(0, 0, 0, 0);
    quoteRowLayout->addItem(expandingSpacer());
    m_btnQuote = new QPushButton(tr(">"), quoteRow);
    m_btnQuote->setObjectName(QStringLiteral("btnQuote"));
    m_btnQuote->setCheckable(true);
    quoteRowLayout->addWidget(m_btnQuote);
    buttonLayout->addWidget(quoteRow);
    buttonLayout->addItem(verticalSpacer());
    m_btnInput = new QPushButton(tr("下\n单\n板"), buttons);
    m_btnInput->setObjectName(QStringLiteral("btnInput"));
    buttonLayout->addWidget(m_btnInput);
    buttonLayout->addItem(verticalSpacer());
    // A click on these buttons must not take the keyboard focus from the field the trader is
    // typing in.
    for (QPushButton *button : {m_btnFuture, m_btnQuote, m_btnInput}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(0);
    }
    layout->addWidget(buttons);

    m_mainQuoteForm = new MainQuoteForm(parent);
    m_mainQuoteForm->setObjectName(QStringLiteral("mainQuoteForm"));
    m_mainQuoteForm->setFixedWidth(272);
    layout->addWidget(m_mainQuoteForm);

    m_stackedWidget = new QStackedWidget(parent);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    layout->addWidget(m_stackedWidget, 1);

    // The toggle runs only when a user is logged in already or logs in now; a cancelled login
    // leaves the trading window as it was.
    connect(m_btnInput, &QPushButton::clicked, this, [this] {
        if (loginIfNeeded())
            toggleTradingWindow();
    });
}

void MainForm::buildMainMenu()
{
    m_mainMenu = new QMenu(this);
    m_mainMenu->setObjectName(QStringLiteral("mainMenu"));
    // Does nothing for a user who is already logged in. Otherwise the accounts are loaded only
    // after the login prompt reports success, since showLoggedInAccounts reads the login that the
    // prompt leaves behind.
    connect(m_mainMenu->addAction(QStringLiteral("登录交易账户")), &QAction::triggered, this, [this] {
        if (!TradingLoginState::isLoggedIn() && prompts().login(this))
            showLoggedInAccounts();
    });
    connect(m_mainMenu->addAction(QStringLiteral("风控参数")), &QAction::triggered, this,
            [this] { prompts().riskSettings(this); });
    // The dialog is created after this menu in the constructor; the handler reads the member when
    // the entry is chosen, so that order does no harm.
    connect(m_mainMenu->addAction(QStringLiteral("禁止挂单一览")), &QAction::triggered, this,
            [this] { m_forbiddenDialog->show(); });
    connect(m_mainMenu->addAction(QStringLiteral("退出")), &QAction::triggered, this, &QWidget::close);
    connect(m_btnMainMenu, &QPushButton::clicked, this, [this] {
        const QRect button = m_btnMainMenu->geometry();
        m_mainMenu->exec(mapToGlobal(QPoint(button.x(), button.y() + button.height())));
    });
}

void MainForm::buildStatusBar()
{
    MarketManager *market = MarketManager::instance();
    m_tradingDayLabel = new TradingDayLabel(this);
    statusBar()->addPermanentWidget(m_tradingDayLabel);
    m_marketLabel = new QLabel(this);
    m_marketLabel->setObjectName(QStringLiteral("marketLabel"));
    statusBar()->addPermanentWidget(m_marketLabel);
    // Created even when the outer market is switched off, and then only hidden, so that
    // slotOuterMarketStatusChanged can write to it without a null check.
    m_outerMarketLabel = new QLabel(this);
    m_outerMarketLabel->setObjectName(QStringLiteral("outerMarketLabel"));
    if (market->outerMarketEnabled) {
        statusBar()->addPermanentWidget(m_outerMarketLabel);
        const bool ready = market->getOuterStatus() == MarketManager::MarketManagerStatus_Ready;
        m_outerMarketLabel->setText(ready ? tr("外盘行情正常") : tr("外盘行情异常"));
        polish(m_outerMarketLabel, ready ? QStringLiteral("green") : QStringLiteral("red"));
    } else {
        m_outerMarketLabel->hide();
    }
    m_gridLabel = new QLabel(this);
    m_gridLabel->setObjectName(QStringLiteral("gridLabel"));
    // This property is the label's stored colour: slotGridCondUpdated reads it back and applies it
    // again with each new text.
    m_gridLabel->setProperty("FontColor", QStringLiteral("green"));
    statusBar()->addPermanentWidget(m_gridLabel);
    const bool ready = market->getStatus() == MarketManager::MarketManagerStatus_Ready;
    m_marketLabel->setText(ready ? tr("行情正常") : tr("行情异常"));
    polish(m_marketLabel, ready ? QStringLiteral("green") : QStringLiteral("red"));

    // The market thread waits until the label shows the new state; nothing
    // on this thread waits for the market thread without processing events.
    m_statusInbox = new EngineInbox(this);
    // connectShownStatus takes a poster from the inbox, so the inbox must exist before these two
    // calls.
    connectShownStatus(market, &MarketManager::signalStatusChanged, &MainForm::slotMarketStatusChanged);
    connectShownStatus(market, &MarketManager::signalOuterStatusChanged, &MainForm::slotOuterMarketStatusChanged);
    connect(LocalGridCondManager::instance(), &LocalGridCondManager::signalUpdateTableWidget, this,
            &MainForm::slotGridCondUpdated);

    m_cpuLabel = new QLabel(this);
    m_cpuLabel->setObjectName(QStringLiteral("cpuLabel"));
    m_cpuLabel->setContentsMargins(0, 0, 10, 0);
    statusBar()->addPermanentWidget(m_cpuLabel);
    m_cpuTimer = new QTimer(this);
    connect(m_cpuTimer, &QTimer::timeout, this, &MainForm::showCpuLoad);
    // The label stays empty until the first timeout, 15000 ms after the start.
    m_cpuTimer->start(cpuSampleMs);
    StringUtil::getCpuUsage();

    auto *version = new QLabel(this);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setContentsMargins(0, 0, 10, 0);
    // The main version is a literal to be edited here by hand, while the update number is read
    // from the program file itself.
    version->setText(QStringLiteral("主版本：1.4.8 更新号：%1")
                         .arg(StringUtil::getFileVersion(QCoreApplication::applicationFilePath())));
    statusBar()->addPermanentWidget(version);
}

void MainForm::loadTheme()
{
    // A deployment may put its own theme beside the program; the built-in
    // one is used otherwise.
    for (const QString &path :
         {QCoreApplication::applicationDirPath() + QStringLiteral("/BlackTheme.qss"), QStringLiteral(":/BlackTheme.qss")}) {
        // The first file that opens wins. One beside the program that is missing or cannot be read
        // falls through to the built-in theme; if neither opens, the user is told and the window
        // goes on without a style sheet.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            setStyleSheet(QString::fromUtf8(file.readAll()));
            return;
        }
    }
    prompts().critical(this, tr("错误"), tr("找不到对应的主题"));
}

// Lets an image beside the program replace the built-in one of the same name: close.svg is looked
// for in the images folder of the program's directory first, and otherwise taken from the
// resources. Whether the resource exists is not checked.
QString MainForm::imagePath(const QString &name)
{
    const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/images/") + name;
    return QFile::exists(installed) ? installed : QStringLiteral(":/VorbekClient/images/") + name;
}

// Called before the splitter exists. That works because the handlers reach it through the member
// when a signal arrives, not while connecting.
void MainForm::connectTradingWindow()
{
    connect(m_inputOrderForm, &InputOrderForm::NeedSelectedInstrament, m_workspaces, &Workspaces::selectInstrument);
    connect(m_inputOrderForm, &InputOrderForm::TradeLogout, this, &MainForm::logout);
    // Divides the splitter again at the height the account button's state now calls for. Unlike
    // openLowerPane it leaves the handle enabled or disabled as it is.
    connect(m_inputOrderForm, &InputOrderForm::needAccDetail, this, [this] {
        const int pane = lowerPaneHeight();
        m_mainSplitter->setSizes({height() - pane, pane});
    });
    connect(m_inputOrderForm, &InputOrderForm::needFloating, this, &MainForm::dockOrFloatTradingWindow);
    connect(m_inputOrderForm, &InputOrderForm::needHide, this, &MainForm::toggleTradingWindow);
}

// Passes the login on without touching the label, which showLoginInfo writes when loginChanged
// arrives.
void MainForm::setLoginInfo(const QString &userName, int loginType)
{
    TradingLoginState::setLoginInfo(userName, loginType);
}

void MainForm::showLoginInfo(const QString &userName, int loginType)
{
    m_loginLabel->setText(TradingLoginState::meansLoggedIn(loginType) ? tr("当前登录:%1").arg(userName)
                                                                       : tr("当前未登录"));
    // A long log message must not squeeze the user name off the bar.
    m_loginLabel->setMinimumSize(m_loginLabel->sizeHint());
}

// Returns true when a login exists on return. The accounts are loaded only after a fresh login, so
// a call while logged in has no side effect.
bool MainForm::loginIfNeeded()
{
    if (TradingLoginState::isLoggedIn())
        return true;
    if (!prompts().login(this))
        return false;
    showLoggedInAccounts();
    return true;
}

// Expects the login to be stored already, as the login type picks the path: a multi-account user's
// accounts are loaded by user name, and any other type adds the single account.
void MainForm::showLoggedInAccounts()
{
    if (TradingLoginState::loginType() == TradingLoginState::LoginType_MultiAccount)
        m_inputOrderForm->loadUserAccounts(TradingLoginState::loginUserName());
    else
        m_inputOrderForm->addSingleLoginAccount();
}

// Clears the login first, then stops the running grid orders, skipping those not started, and
// hides the trading window last.
void MainForm::logout()
{
    TradingLoginState::clearLogin();
    m_tradingDayLabel->forget();
    LocalGridCondManager *grids = LocalGridCondManager::instance();
    for (const GridCondModel &grid : grids->gridConds()) {
        if (grid.isStart)
            grids->StopGridCond(grid.id);
    }
    if (!m_inputOrderForm->isHidden())
        m_inputOrderForm->hide();
    // Follows the hide, because a form still on show keeps the pane open at its own minimum
    // height. A floating form has no pane to close.
    if (m_inputOrderForm->docked)
        closeLowerPane();
}

void MainForm::closeLowerPane()
{
    // QSplitter treats the numbers as weights, so 1 and 0 give the workspaces the whole height
    // whatever it is.
    m_mainSplitter->setSizes({1, 0});
    // Otherwise the user could drag open a pane whose trading window is hidden; openLowerPane
    // enables the handle again.
    m_mainSplitter->handle(1)->setEnabled(false);
}

// Never lower than the trading window needs for its texts.
int MainForm::lowerPaneHeight() const
{
    // With the account panel open the pane wants 500, without it 347. If the form's minimum height
    // were 380, the results would be 500 and 380.
    const int pane = m_inputOrderForm->accountButton()->isChecked() ? accountPanelPaneHeight : orderPaneHeight;
    return std::max(pane, m_inputOrderForm->minimumHeight());
}

void MainForm::openLowerPane()
{
    // In a window 800 high with a pane of 347 the sizes are 453 and 347. Their sum exceeds the
    // splitter's own height, since title and status bar take their share, so QSplitter scales both
    // to fit within the widgets' minimum sizes.
    const int pane = lowerPaneHeight();
    m_mainSplitter->setSizes({height() - pane, pane});
    m_mainSplitter->handle(1)->setEnabled(true);
}

void MainForm::toggleTradingWindow()
{
    // The state before the toggle. isHidden tells whether the form itself was hidden, so a form
    // whose main window is out of sight still counts as shown, which isVisible would deny.
    const bool shown = !m_inputOrderForm->isHidden();
    // Only a floating form about to appear needs a place, and it gets it before it is shown so
    // that it does not jump.
    if (!m_inputOrderForm->docked && !shown)
        placeFloatingTradingWindow(m_inputOrderForm->geometry());
    // The workspaces' compact order panels stand in while the trading window
    // is hidden. The pane closes after the window has gone, which holds it
    // open to its own height while shown.
    m_inputOrderForm->setVisible(!shown);
    if (m_inputOrderForm->docked) {
        if (shown)
            closeLowerPane();
        else
            openLowerPane();
    }
    for (MarketDockForm *page : qAsConst(m_workspaces->workspaceMap))
        page->setMiniInputHidden(!shown);
}

void MainForm::dockOrFloatTradingWindow()
{
    InputOrderForm *form = m_inputOrderForm;
    if (form->docked) {
        // Hidden and taken out of the layout before the pane closes, as a visible form would hold
        // the pane open.
        form->hide();
        m_inputFormWidget->layout()->removeWidget(form);
        closeLowerPane();
        form->docked = false;
        // Changing the window flags hides a widget, so both branches need a show() after it.
        form->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        placeFloatingTradingWindow(QRect(form->floatPosition(), form->floatSize()));
        // Read after the placement, which may have stored a new float geometry through
        // setFloatGeometry.
        QSize size = form->floatSize();
        // Without the account panel the window shrinks to its splitter plus a fixed 25 pixels: a
        // splitter 320 high gives a window 345 high. The width stays as stored.
        if (!form->accountButton()->isChecked())
            size.setHeight(form->splitter()->height() + floatingHeightWithoutAccounts);
        form->setGeometry(QRect(form->floatPosition(), size));
        form->show();
    } else {
        // The form must be a plain child again before the layout takes it, or it would stay a
        // window of its own.
        form->setWindowFlags(Qt::Widget);
        m_inputFormWidget->layout()->addWidget(form);
        form->show();
        openLowerPane();
        form->docked = true;
    }
}

// Centred on the desktop, the trading window would lie over the quote list's
// right-hand columns and the status bar of a main window at its default size,
// and over the quote list or the charts of one that fills the screen: it
// goes where FloatingWindowPlacement::tradingWindow puts it, and otherwise
// stays where the trader put it.
void MainForm::placeFloatingTradingWindow(QRect current)
{
    InputOrderForm *form = m_inputOrderForm;
    form->fitMinimumToPanels();
    // Capped at the screen's free area, so that on a small screen the minimum cannot ask for more
    // than there is.
    const QSize minimum = form->readableSize().boundedTo(screen()->availableGeometry().size());
    // Takes the larger value in each direction: a stored size of 900x300 with a minimum of 800x400
    // gives 900x400.
    const QSize wanted = form->floatSize().expandedTo(minimum);
    FloatingWindowPlacement::MainWindowAreas areas;
    areas.available = screen()->availableGeometry();
    areas.mainWindow = frameGeometry();
    areas.charts = chartsArea();
    areas.workspaces = workspacesArea();
    // A hidden quote list leaves its area at the default empty rectangle, so it claims no room in
    // the placement.
    if (m_mainQuoteForm->isVisible())
        areas.quoteList = QRect(m_mainQuoteForm->mapToGlobal(QPoint()), m_mainQuoteForm->size());
    // Read before the flag is set, so it is true for one call in the window's life; later calls
    // count as repeats even if the first found no new place.
    const bool firstTime = !m_floatingPlaced;
    m_floatingPlaced = true;
    // An empty result means the form stays where it is, and its stored float geometry is left
    // alone.
    if (const auto place = FloatingWindowPlacement::tradingWindow(current, firstTime, wanted, minimum, areas))
        form->setFloatGeometry(*place);
}

// In global coordinates, like the other areas passed to the placement, so that they can be
// compared with each other and with the screen.
QRect MainForm::workspacesArea() const
{
    const QWidget *pages = m_workspaces->workspaceTabs;
    return QRect(pages->mapToGlobal(QPoint()), pages->size());
}

QRect MainForm::chartsArea() const
{
    QRect charts;
    // Searches all descendants, so charts inside the workspaces' pages are found too; those on
    // pages not shown are not visible and are left out.
    for (const QdDisplayManagerWidget *chart : findChildren<QdDisplayManagerWidget *>()) {
        // The union is the bounding box, gaps included: charts at x 0 to 399 and 500 to 899 of
        // equal height give one area from 0 to 899. With no visible chart the result is a null
        // rectangle.
        if (chart->isVisible())
            charts |= QRect(chart->mapToGlobal(QPoint()), chart->size());
    }
    return charts;
}

// The trading window while it is shown, else the charts' compact order
// panels that stand in for it.
QRect MainForm::orderPanelsArea() const
{
    const auto onScreen = [](const QWidget *widget) { return QRect(widget->mapToGlobal(QPoint()), widget->size()); };
    if (m_inputOrderForm->isVisible())
        return onScreen(m_inputOrderForm);
    // Stays null when neither the trading window nor a compact panel is on screen, so callers must
    // accept an empty area.
    QRect panels;
    for (const MiniInputWidget *compact : findChildren<MiniInputWidget *>()) {
        if (compact->isVisible())
            panels |= onScreen(compact);
    }
    return panels;
}

// Ties one status signal to one display method, given as member pointers so that the inner and the
// outer market share the same path: the handler runs on the emitting thread, posts the call to the
// window's thread and holds the emitter until the label has been written.
void MainForm::connectShownStatus(MarketManager *market,
                                  void (MarketManager::*signal)(MarketManager::MarketManagerStatus),
                                  void (MainForm::*show)(MarketManager::MarketManagerStatus))
{
    // The state crosses through the inbox, whose hand-over and end a race
    // detector follows, where it cannot see a blocking queued connection's.
    // The emitting thread holds the inbox's poster, not the window: a state
    // still waiting when the window goes is dropped, which ends the wait.
    const EngineInbox::Poster toWindow = m_statusInbox->poster();
    // Stored now, because inside the handler the current thread is the emitter's.
    QThread *const windowThread = thread();
    const auto shown = [this, toWindow, windowThread, show](MarketManager::MarketManagerStatus status) {
        // A signal emitted on the window's own thread is shown at once; posting it and waiting
        // would block the very thread that has to run it.
        if (QThread::currentThread() == windowThread) {
            (this->*show)(status);
            return;
        }
        // Shared between this handler and the posted call, which fulfils it after the display
        // method has returned.
        auto ran = std::make_shared<std::promise<void>>();
        std::future<void> done = ran->get_future();
        // A false result means the state was not taken for the window, so the handler returns
        // without waiting.
        if (!toWindow([this, show, status, ran] {
                (this->*show)(status);
                ran->set_value();
            }))
            return;
        try {
            done.get();
        } catch (const std::future_error &) {
        }
    };
    // The direct connection is what makes the emitter wait. An automatic one would run the handler
    // on the window's thread, where it would show the state without holding the emitter back.
    connect(market, signal, this, shown, Qt::DirectConnection);
}

void MainForm::slotMarketStatusChanged(MarketManager::MarketManagerStatus status)
{
    // Every state other than ready counts as broken and shows the reconnecting text in red.
    const bool ready = status == MarketManager::MarketManagerStatus_Ready;
    m_marketLabel->setText(ready ? tr("行情正常") : tr("行情断开,正在重连..."));
    polish(m_marketLabel, ready ? QStringLiteral("green") : QStringLiteral("red"));
}

void MainForm::slotOuterMarketStatusChanged(MarketManager::MarketManagerStatus status)
{
    const bool ready = status == MarketManager::MarketManagerStatus_Ready;
    m_outerMarketLabel->setText(ready ? tr("外盘行情正常") : tr("外盘行情断开,正在重连..."));
    polish(m_outerMarketLabel, ready ? QStringLiteral("green") : QStringLiteral("red"));
}

// Ignores the grid passed with the signal and counts the running ones anew from the manager, so
// the figure cannot drift after a repeated or skipped update. With none running the label is
// emptied.
void MainForm::slotGridCondUpdated(GridCondModel)
{
    int running = 0;
    for (const GridCondModel &grid : LocalGridCondManager::instance()->gridConds()) {
        if (grid.isStart)
            ++running;
    }
    m_gridLabel->setText(running > 0 ? tr("网格单正在运行:%1 ").arg(running) : QString());
    polish(m_gridLabel, m_gridLabel->property("FontColor").toString());
}

void MainForm::showCpuLoad()
{
    // A load of 12.3456 appears as 12.35% on the bar, always with two decimals, and as 12.3456 in
    // the log.
    const double load = StringUtil::getCpuUsage();
    m_cpuLabel->setText(QStringLiteral("CPU:") + QString::number(load, 'f', 2) + QStringLiteral("%"));
    // A reading, not a failure: the log's errors are what went wrong.
    LOG(INFO) << tr("当前CPU百分比为:") + QString::number(load, 'g', 6);
}

void MainForm::showLog(const LogManagerData &record)
{
    // Plain records, the most frequent, leave the label as it is.
    if (record.level != LogLevelError && record.level != LogLevelWarning && record.level != LogLevelInfo)
        return;
    m_logLabel->setText(record.time.toString(Qt::ISODateWithMs) + QStringLiteral("  ") + record.text);
    // Information gets an empty colour, which drops the red an earlier error or warning left on
    // the label.
    polish(m_logLabel, record.level == LogLevelInfo ? QString() : QStringLiteral("red"));
    // Each new message restarts the countdown. The timer's next tick may come at once or a second
    // later, so a message stays for roughly 7 to 8 seconds.
    m_logLabelCountdown = logShowSeconds;
}

// Turns a login error code into an error record for the log. Code 0 is no failure and is ignored.
void MainForm::loginFailed(const QString &accountId, int errorId)
{
    if (errorId == 0)
        return;
    QString name;
    bool ok = false;
    const qint64 id = accountId.toLongLong(&ok);
    // An id that is not a number, is zero or is not in the list leaves the name empty; the failure
    // is still logged, only without a name.
    if (ok && id != 0) {
        TradeAccountInfoManager *accounts = TradeAccountInfoManager::instance();
        // The account list is shared under this mutex. The name is copied out and the lock ends
        // with this block, so it is not held while the record is logged.
        std::lock_guard<std::mutex> lock(accounts->accountMutex);
        for (const AccountModel &account : qAsConst(accounts->accountList)) {
            if (account.id == id) {
                name = account.accountName;
                break;
            }
        }
    }
    QString text;
    if (errorId == 3)
        text = tr("%1登录失败，不合法的登录").arg(name);
    else if (errorId == 75)
        text = tr("%1登录失败，连续登录失败次数超限，登录被禁止").arg(name);
    else
        text = tr("%1登录失败，返回码%2").arg(name).arg(errorId);
    LogManager::instance()->addLog(LogLevelError, text);
}

// A style sheet rule that depends on a property is not evaluated again when the property changes,
// so the label is unpolished and polished to make the new colour take effect. An empty colour
// matches neither the red nor the green rule.
void MainForm::polish(QLabel *label, const QString &fontColor)
{
    label->setProperty("FontColor", fontColor);
    label->style()->unpolish(label);
    label->style()->polish(label);
}

void MainForm::setMaximizeIcon()
{
    m_btnMaximized->setIcon(QIcon(imagePath(windowState() == Qt::WindowMaximized ? QStringLiteral("Norimize.svg")
                                                                                   : QStringLiteral("Maximize.svg"))));
}

// Maps a point in window coordinates to a drag zone. At 1000x800 the frame is 6 wide and the
// caption runs from y 6 to 31: (500, 10) is caption, (900, 10) lies in the button strip from x 869
// to 993 and is client, (2, 2) is the top left corner and (500, 400) is client.
int MainForm::hitTest(QPoint point, QSize size)
{
    const int x = point.x();
    const int y = point.y();
    const int w = size.width();
    const int h = size.height();
    const int f = frameWidth;
    // The caption zone starts below the top frame, hence the frame width is added: 6 + 30 - 5
    // gives 31.
    const int captionBottom = f + titleHeight - 5;
    using Drag = FramelessDrag;
    const struct
    {
        int left, right, top, bottom, zone;
    } areas[] = {
        {f, w - f - 1, captionBottom + 1, h - f - 1, Drag::HitClient},
        {w - titleButtonsWidth - f, w - f - 1, f, captionBottom, Drag::HitClient},
        {f, w - titleButtonsWidth - f - 1, f, captionBottom, Drag::HitCaption},
        {0, f - 1, f, h - f - 1, Drag::HitLeft},
        {w - f, w - 1, f, h - f - 1, Drag::HitRight},
        {f, w - f - 1, 0, f - 1, Drag::HitTop},
        {0, f - 1, 0, f - 1, Drag::HitTopLeft},
        {w - f, w - 1, 0, f - 1, Drag::HitTopRight},
        {f, w - f - 1, h - f, h - 1, Drag::HitBottom},
        {0, f - 1, h - f, h - 1, Drag::HitBottomLeft},
        {w - f, w - 1, h - f, h - 1, Drag::HitBottomRight},
    };
    // At usual window sizes the zones neither overlap nor leave gaps, so their order does not
    // matter; a zone that is added or resized should keep it so. Points outside the window end in
    // HitNone.
    for (const auto &area : areas) {
        if (inRange(x, area.left, area.right) && inRange(y, area.top, area.bottom))
            return area.zone;
    }
    return FramelessDrag::HitNone;
}

void MainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The window system's window exists from the first show on; the press
    // reaches it before any child widget.
    QWindow *handle = windowHandle();
    // Repeated shows of the same window skip this. If the window system's window was created anew,
    // the handle differs and the filter is installed on the new one.
    if (handle && handle != m_framedWindow) {
        handle->installEventFilter(this);
        m_framedWindow = handle;
    }
}

bool MainForm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Returning false lets the event go on to the widgets; only presses and double clicks on the
    // framed window are looked at.
    if (watched != m_framedWindow || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick))
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint point = mouse->pos();
    const int zone = hitTest(point, size());
    // The menu button lies partly in the caption; it keeps its clicks.
    if (zone == FramelessDrag::HitClient || zone == FramelessDrag::HitNone
        || (zone == FramelessDrag::HitCaption && qobject_cast<QAbstractButton *>(childAt(point))))
        return false;
    if (type == QEvent::MouseButtonDblClick) {
        if (zone != FramelessDrag::HitCaption)
            return false;
        // Clicking the button in code runs its own handler, so a double click on the caption and
        // the button switch between maximized and normal in the same way.
        m_btnMaximized->click();
        return true;
    }
    // The result decides whether the press is consumed: if no drag starts, the widgets still get
    // it.
    return FramelessDrag::start(m_framedWindow, zone);
}

void MainForm::timerEvent(QTimerEvent *)
{
    // At zero the countdown rests, so an empty label is not cleared every second. The timer's id
    // is not checked: a second startTimer on this window would make messages vanish sooner.
    if (m_logLabelCountdown > 0 && --m_logLabelCountdown == 0)
        m_logLabel->clear();
}

// Accepts each key that reaches the window, so it goes no further and the base class does not
// handle it.
void MainForm::keyPressEvent(QKeyEvent *event)
{
    qDebug() << "main" << event->key();
    event->accept();
}

void MainForm::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // The border is drawn around the event's rectangle, so a partial repaint would put a box
    // around just the updated part. A maximized window has no border.
    if (event->rect() != rect() || windowState() == Qt::WindowMaximized)
        return;
    QPainter painter(this);
    painter.save();
    painter.setPen(QPen(Qt::darkGray, 2));
    painter.drawRect(event->rect());
    painter.restore();
}

void MainForm::changeEvent(QEvent *event)
{
    // The state can change without the maximize button, for instance through the window system, so
    // the icon follows the change itself and not the click.
    if (event->type() == QEvent::WindowStateChange)
        setMaximizeIcon();
    else
        QMainWindow::changeEvent(event);
}

void MainForm::closeEvent(QCloseEvent *event)
{
    // Declining leaves everything as it was: no flag is set, nothing is stopped and the window
    // stays open.
    if (!prompts().confirmExit(this)) {
        event->ignore();
        return;
    }
    // Both flags are set before the sequence runs, so that whatever is handled during it already
    // sees the window as closing.
    m_isClosing = true;
    m_workspaces->isClosing = true;
    ClientCloseSequence::run(*LogManager::instance(), *LOCTradeProcessManager::instance(), *MarketManager::instance(),
                             prompts().waitWithEvents);
    // Saved while the window still stands as the user left it, before the event is accepted and
    // the window is hidden.
    saveLayout();
    event->accept();
}

void MainForm::saveLayout()
{
    {
        // The block ends the settings object, and QSettings writes pending changes when it is
        // destroyed, so these values are stored before the workspaces save theirs.
        const std::unique_ptr<QSettings> settings = LayoutSettings::open();
        settings->setValue(geometryKey, saveGeometry());
        settings->setValue(stateKey, saveState(0));
        settings->setValue(inputIsInDockKey, m_inputOrderForm->docked);
        // isHidden reports only an explicit hide, so a quote list that is out of sight merely
        // because its window is does not get saved as hidden.
        settings->setValue(marketIsHiddenKey, m_mainQuoteForm->isHidden());
    }
    m_workspaces->saveWorkspaces();
}
