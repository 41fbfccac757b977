#include "form/MainForm.h"

#include "form/ClientCloseSequence.h"
#include "form/OrderForbiddenMessageDialog.h"
#include "form/PopupNoticeBoard.h"
#include "form/SoundEffectPlayer.h"
#include "form/TradingWindowServices.h"
#include "form/DragTabWidget.h"
#include "form/Workspaces.h"
#include "form/market/MainQuoteForm.h"
#include "form/market/MarketDockForm.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/panel/InputOrderForm.h"
#include "form/trade/panel/UserLoginDialog.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketManager.h"
#include "manager/trade/TraderDataManager.h"
#include "manager/trade/TradingLoginState.h"
#include "message/market/HttpCommUtil.h"
#include "util/DataDirectory.h"
#include "util/PopupManage.h"
#include "util/UiScale.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTextCodec>
#include <QVBoxLayout>

MainForm *g_mainForm = nullptr;

namespace {
QString settingsPath()
{
    return DataDirectory::filePath("Settings.ini");
}
} // namespace

MainForm::MainForm(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(tr("Vorbek期货交易终端"));
    auto *outer = new QVBoxLayout(this);
    loginLabel = new QLabel(this);
    QFont loginFont = loginLabel->font();
    loginFont.setPointSize(11);
    loginFont.setWeight(QFont::Normal);
    loginLabel->setFont(loginFont);
    loginLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    showLoginInfo(TradingLoginState::loginUserName(), TradingLoginState::loginType());
    loginLabel->setMinimumSize(loginLabel->sizeHint());
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(loginLabel);
    m_loginButton = new QPushButton(tr("登录"), this);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    connect(m_loginButton, &QPushButton::clicked, this, &MainForm::login);
    statusRow->addWidget(m_loginButton);
    m_status = new QLabel(this);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusRow->addWidget(m_status, 1);
    outer->addLayout(statusRow);
    connect(TradingLoginState::instance(), &TradingLoginState::loginChanged, this, &MainForm::showLoginInfo);
    auto *layout = new QHBoxLayout;
    outer->addLayout(layout, 1);
    // Until the full main window exists it hosts the main quote list, as the
    // panel at its side, and the workspaces beside it.
    auto *quotes = new MainQuoteForm(this);
    quotes->setObjectName(QStringLiteral("mainQuoteForm"));
    quotes->setFixedWidth(int(290 * uiScaleFactor));
    layout->addWidget(quotes);
    m_workspaces = new Workspaces(this);
    layout->addWidget(m_workspaces->workspaceTabs, 1);
    connect(quotes, &MainQuoteForm::instrumentChaneged, m_workspaces, &Workspaces::linkInstrument);

    MarketManager *market = MarketManager::instance();
    const auto showStatus = [this](MarketManager::MarketManagerStatus status) {
        m_status->setText(tr("行情服务器连接状态：%1").arg(int(status)));
    };
    showStatus(market->getStatus());
    connect(market, &MarketManager::signalStatusChanged, this, showStatus, Qt::QueuedConnection);

    PopupManage *popups = PopupManage::instance();
    m_notices = new PopupNoticeBoard(popups, this);
    // The market thread's trading-period notice and sound.
    connect(market, &MarketManager::signalTradeStatusNotice, popups, &PopupManage::ShowInfomation);
    auto *beforeTrading = new SoundEffectPlayer(QStringLiteral("sounds/beforeTrading.wav"), 0.5, this);
    connect(market, &MarketManager::signalBeforeTradingSound, beforeTrading, &SoundEffectPlayer::play,
            Qt::QueuedConnection);
    m_orderForbiddenDialog = new OrderForbiddenMessageDialog(this);
    // A unit that dropped in trading hours and could not be started again is
    // retried by the trade engine at its next check; the trader is told now.
    connect(LOCTradeProcessManager::instance(), &LOCTradeProcessManager::signalLOCTraderRestartFailed, popups,
            [popups](const QString &, const QString &accountName) {
                emit popups->ShowInfomation(tr("交易账户"),
                                            tr("账户%1断线后重新启动失败，将在下次检测时重试").arg(accountName));
            });

    resize(1024, 640);
    restoreLayout();
    m_workspaces->restoreWorkspaces();
}

// The trading window is a window of its own: it goes here, after it has left
// the trader data's listeners, so that no account event reaches it half torn
// down.
MainForm::~MainForm()
{
    if (!m_inputOrderForm)
        return;
    TraderDataManager::instance()->removeSingleAccountListener(m_inputOrderForm);
    delete m_inputOrderForm;
}

void MainForm::login()
{
    UserLoginDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    openTradingWindow();
    m_inputOrderForm->addSingleLoginAccount();
    m_inputOrderForm->show();
    m_inputOrderForm->raise();
}

void MainForm::openTradingWindow()
{
    if (m_inputOrderForm)
        return;
    m_inputOrderForm = new InputOrderForm(nullptr, TradingWindowServices::create());
    // A window of its own that must not keep the client running once the
    // main window has closed.
    m_inputOrderForm->setAttribute(Qt::WA_QuitOnClose, false);
    TradingWindowServices::installOrderDialogs(m_inputOrderForm->normalInput());
    TraderDataManager::instance()->addSingleAccountListener(m_inputOrderForm);
    // The pages outlive the window at exit, hence the guarded pointer.
    m_workspaces->inputOrderForm = [form = QPointer<InputOrderForm>(m_inputOrderForm)](QString instrumentId,
                                                                                        int volume) {
        if (form)
            form->setCurrentInstrument(instrumentId, volume);
    };
    for (MarketDockForm *page : qAsConst(m_workspaces->workspaceMap))
        page->inputOrderForm = m_workspaces->inputOrderForm;
    connect(m_inputOrderForm, &InputOrderForm::NeedSelectedInstrament, m_workspaces, &Workspaces::selectInstrument);
}

bool MainForm::confirmExit(QWidget *parent)
{
    return QMessageBox::question(parent, tr("退出"), tr("确认退出程序吗？"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void MainForm::setLoginInfo(const QString &userName, int loginType)
{
    TradingLoginState::setLoginInfo(userName, loginType);
}

void MainForm::showLoginInfo(const QString &userName, int loginType)
{
    loginLabel->setText(loginType == TradingLoginState::LoginType_None ? tr("当前未登录")
                                                                        : tr("当前登录:%1").arg(userName));
}

void MainForm::closeEvent(QCloseEvent *event)
{
    if (!confirmExit(this)) {
        event->ignore();
        return;
    }
    ClientCloseSequence::run(*LOCTradeProcessManager::instance(), *MarketManager::instance(),
                             &HttpCommUtil::waitWithEvents);
    saveLayout();
    event->accept();
}

void MainForm::saveLayout()
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setIniCodec(QTextCodec::codecForName("UTF-8"));
    settings.setValue("MainForm/geometry", saveGeometry());
    settings.sync();
    m_workspaces->saveWorkspaces();
}

void MainForm::restoreLayout()
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
    settings.setIniCodec(QTextCodec::codecForName("UTF-8"));
    restoreGeometry(settings.value("MainForm/geometry").toByteArray());
}
