/*
 * Wires the trading window together and handles its frame. The constructor builds the layout
 * first, because the getters read it and the totals line, the feed and the logins are built on its
 * widgets. Account events enter through the listener methods and go on to the feed, which can call
 * back to refresh the totals; a picked instrument passes through the relay into the order entry.
 * Showing the window, toggling the account panel and switching compact mode each renew the body
 * minimum. `docked` is written from outside and decides whether a press may drag the window and
 * whether a new float geometry applies at once.
 */
#include "form/trade/panel/InputOrderForm.h"

#include "coreWidgets/FramelessDrag.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/CombinationPositionPanelWidget.h"
#include "form/trade/panel/CurrentInstrumentRelay.h"
#include "form/trade/panel/InputOrderFormLayout.h"
#include "form/trade/panel/PositionPanelWidget.h"
#include "form/trade/panel/SelectionTotalsLine.h"
#include "form/trade/panel/TradingWindowAccountFeed.h"
#include "form/trade/panel/TradingWindowLogins.h"
#include "manager/trade/TraderDataManager.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>

#include <easylogging++.h>

// m_traderData is read out of m_services, so m_services has to stay declared before it in the
// class. The argument is moved from here; the body must use m_services.
InputOrderForm::InputOrderForm(QWidget *parent, InputOrderFormServices services)
    : QWidget(parent)
    , m_services(InputOrderFormServices::withDefaults(std::move(services)))
    , m_traderData(m_services.panels.traderData)
{
    m_layout = new InputOrderFormLayout(this, m_services);
    // Skipped while the window is hidden, since showEvent renews the minimum anyway through
    // fitMinimumToPanels.
    m_totals = std::make_unique<SelectionTotalsLine>(m_layout->labelTotal(), [this] {
        if (isVisible())
            m_layout->updateBodyMinimum();
    });
    loadStyleSheet();

    setFocusPolicy(Qt::ClickFocus);
    connect(m_layout->floatButton(), &QPushButton::clicked, this, &InputOrderForm::floatButtonClicked);
    connect(m_layout->hideButton(), &QPushButton::clicked, this, &InputOrderForm::needHide);

    m_floatSize = size();
    const QRect desktop = QApplication::desktop()->geometry();
    // Centres the window until setFloatGeometry names another place: on a desktop 1920 wide, a
    // window 1200 wide gets x = (1920 - 1200) / 2 = 360.
    m_floatPosition = QPoint((desktop.width() - width()) / 2, (desktop.height() - height()) / 2);
    move(m_floatPosition);
    // Qt::Dialog makes this a top-level window even when it has a parent. Without a system frame,
    // moving and resizing depend on mousePressEvent and hitTest.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setMinimumSize(50, 50);

    m_layout->dress();
    normalInput()->setStrategyWidget(m_layout->strategyWidget());

    // The feed gets the panels themselves, so they must exist by now. Its callback is the way back
    // to the totals line, which the feed does not know.
    m_feed = std::make_unique<TradingWindowAccountFeed>(
        TradingWindowAccountFeed::Panels{accountPanel(), positionPanel(), combinationPanel(), orderPanel(),
                                         tradePanel(), normalInput()},
        m_services.panels, this, [this] { refreshSelectedTotals(); });
    // The first hook hands an account to the feed as selected, on the same path as the listener
    // call; the second turns a logout into the window's own signal.
    m_logins = std::make_unique<TradingWindowLogins>(
        accountPanel(), m_services, this,
        TradingWindowLogins::Hooks{[this](TraderData *account) { accountSelectedChanged(account, true); },
                                   [this] { emit TradeLogout(); }});
    // A chosen instrument reaches the order entry only while the window is visible; the visibility
    // is tested when the hook runs, not when setCurrentInstrument is called.
    m_instrumentRelay = std::make_unique<CurrentInstrumentRelay>(CurrentInstrumentRelay::Hooks{
        m_services.findInstrument,
        [this](const QString &instrumentId, int volume) {
            if (isVisible())
                normalInput()->setCurrentInstrument(instrumentId, volume);
        },
        m_services.setClickPriceInstrument});

    // Comes after the feed, the logins and the relay are built, so whatever the engines set off at
    // once finds them in place.
    m_services.startEngines();
    connectButtons();
}

// The main window registers the window as a listener; a window destroyed
// first must not be called afterwards.
InputOrderForm::~InputOrderForm()
{
    // The destructor body runs before the members are destroyed, so the listener is removed while
    // m_feed still exists.
    if (m_traderData)
        m_traderData->removeSingleAccountListener(this);
}

void InputOrderForm::connectButtons()
{
    connect(m_layout->logoutButton(), &QPushButton::clicked, this, &InputOrderForm::logout);
    // Bound to clicked, which setChecked does not emit. setSimpleMode relies on this: it changes
    // the button's state and does the showing and resizing itself.
    connect(m_layout->accountButton(), &QPushButton::clicked, this, &InputOrderForm::accountButtonToggled);
    connect(m_layout->simpleButton(), &QPushButton::clicked, this, &InputOrderForm::setSimpleMode);

    const InputOrderFormLayout::CornerButtons &corner = m_layout->cornerButtons();
    connect(corner.gridOrder, &QPushButton::clicked, this, [this] { normalInput()->showGridOrderDialog(); });
    connect(corner.clickPrice, &QPushButton::clicked, this, [this] {
        // The three window openers are optional services: without one, its button only writes a
        // log line.
        if (m_services.openClickPriceWindow)
            m_services.openClickPriceWindow(this, normalInput()->currentInstrument().instrumentID);
        else
            LOG(ERROR) << "点价下单窗口未安装";
    });
    connect(corner.rollOver, &QPushButton::clicked, this, [this] {
        if (m_services.openRollOverDialog)
            m_services.openRollOverDialog(this);
        else
            LOG(ERROR) << "移仓换月对话框未安装";
    });
    connect(corner.autoStopLoss, &QPushButton::clicked, this, [this] {
        if (m_services.openAutoStopLossDialog)
            m_services.openAutoStopLossDialog(this);
        else
            LOG(ERROR) << "自动止盈止损对话框未安装";
    });

    // The window's own order entry is served first, then the signal tells the outside.
    connect(positionPanel(), &PositionPanelWidget::NeedSelectedInstrament, this,
            [this](QString instrumentId, int volume) {
                setCurrentInstrument(instrumentId, volume);
                emit NeedSelectedInstrament(instrumentId);
            });
    // This signal carries no volume, so -1 stands in for it.
    connect(combinationPanel(), &CombinationPositionPanelWidget::NeedSelectedInstrament, this,
            [this](QString instrumentId) {
                setCurrentInstrument(instrumentId, -1);
                emit NeedSelectedInstrament(instrumentId);
            });
    // Account picks go straight from panel to panel; the window takes no part in them.
    connect(positionPanel(), &PositionPanelWidget::NeedSelectACC, accountPanel(),
            &AccountDetailPanelWidget::selectAccount);
    connect(combinationPanel(), &CombinationPositionPanelWidget::NeedSelectACC, accountPanel(),
            &AccountDetailPanelWidget::selectAccount);
    // The totals are those of the rows: a logout or a new login changes them.
    connect(accountPanel(), &AccountDetailPanelWidget::accountsChanged, this, &InputOrderForm::refreshSelectedTotals);
}

void InputOrderForm::loadStyleSheet()
{
    // The first path that opens wins and the rest are not tried. An empty list, or one where no
    // file opens, ends in the message below with m_styleSheetLoaded still false.
    for (const QString &path : m_services.styleSheetPaths) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            setStyleSheet(QString::fromUtf8(file.readAll()));
            m_styleSheetLoaded = true;
            return;
        }
    }
    m_services.panels.message(this, QMessageBox::Critical, tr("error"), tr("找不到对应的主题"));
}

// The parts of the form.

QLabel *InputOrderForm::labelTotal() const
{
    // This getter and those below forward to the layout without a check, so none may be called
    // before the constructor has set m_layout. The widgets belong to the form; callers must not
    // delete them.
    return m_layout->labelTotal();
}

QTabWidget *InputOrderForm::tradeInfoTabs() const
{
    return m_layout->tradeInfoTabs();
}

QTabWidget *InputOrderForm::functionTabs() const
{
    return m_layout->functionTabs();
}

QPushButton *InputOrderForm::accountButton() const
{
    return m_layout->accountButton();
}

QPushButton *InputOrderForm::floatButton() const
{
    return m_layout->floatButton();
}

QPushButton *InputOrderForm::simpleButton() const
{
    return m_layout->simpleButton();
}

QWidget *InputOrderForm::dataSide() const
{
    return m_layout->dataSide();
}

QSplitter *InputOrderForm::splitter() const
{
    return m_layout->splitter();
}

QWidget *InputOrderForm::fundWidget() const
{
    return m_layout->fundWidget();
}

NormalInputWidget *InputOrderForm::normalInput() const
{
    return m_layout->normalInput();
}

AccountDetailPanelWidget *InputOrderForm::accountPanel() const
{
    return m_layout->accountPanel();
}

PositionPanelWidget *InputOrderForm::positionPanel() const
{
    return m_layout->positionPanel();
}

CombinationPositionPanelWidget *InputOrderForm::combinationPanel() const
{
    return m_layout->combinationPanel();
}

InputOrderPanelWidget *InputOrderForm::orderPanel() const
{
    return m_layout->orderPanel();
}

TradePanelWidget *InputOrderForm::tradePanel() const
{
    return m_layout->tradePanel();
}

// The frame: floating, docking, compact mode and the account panel.

int InputOrderForm::hitTest(QPoint p, QSize size, bool compact)
{
    const int w = size.width();
    const int h = size.height();
    // Width of the button strip at the right of the caption, smaller in compact mode, where the
    // account and float buttons are hidden. In a window 1200 wide the full strip covers x 1004 to
    // 1193 and the caption 6 to 1003; with 110 the caption reaches to 1083.
    const int b = compact ? 110 : 190;
    struct Zone {
        int left, top, right, bottom, result;
    };
    using Drag = FramelessDrag;
    // Both ends of a zone are inclusive, so neighbours must differ by one: the caption ends at y
    // 24 and the client area starts at 25. Borders are 6 pixels wide, 0 to 5. Change one edge and
    // its neighbour has to move with it.
    const Zone zones[] = {
        {6, 25, w - 7, h - 7, Drag::HitClient},      {w - b - 6, 6, w - 7, 24, Drag::HitClient},
        {6, 6, w - b - 7, 24, Drag::HitCaption},     {0, 6, 5, h - 7, Drag::HitLeft},
        {w - 6, 6, w - 1, h - 7, Drag::HitRight},    {6, 0, w - 7, 5, Drag::HitTop},
        {0, 0, 5, 5, Drag::HitTopLeft},              {w - 6, 0, w - 1, 5, Drag::HitTopRight},
        {6, h - 6, w - 7, h - 1, Drag::HitBottom},   {0, h - 6, 5, h - 1, Drag::HitBottomLeft},
        {w - 6, h - 6, w - 1, h - 1, Drag::HitBottomRight},
    };
    // The first match wins, which matters in a very narrow window, where the button strip reaches
    // past the left border.
    for (const Zone &z : zones) {
        if (p.x() >= z.left && p.x() <= z.right && p.y() >= z.top && p.y() <= z.bottom)
            return z.result;
    }
    return FramelessDrag::HitNone;
}

void InputOrderForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitMinimumToPanels();
}

void InputOrderForm::fitMinimumToPanels()
{
    m_layout->fitMinimumToPanels();
    m_totals->show();
    // Taken last, so that the minimum is measured with the totals line in place.
    m_layout->updateBodyMinimum();
}

QSize InputOrderForm::readableSize() const
{
    return m_layout->readableSize();
}

void InputOrderForm::mousePressEvent(QMouseEvent *event)
{
    // The order of the tests matters: a docked window or another button never starts a drag. The
    // event goes to the base class in those cases and when start returns false.
    if (docked || event->button() != Qt::LeftButton
        || !FramelessDrag::start(windowHandle(), hitTest(event->pos(), size(), simpleButton()->isChecked())))
        QWidget::mousePressEvent(event);
}

void InputOrderForm::accountButtonToggled(bool checked)
{
    fundWidget()->setVisible(checked);
    // Renewed before the resize, because Qt holds a resize to the minimum in force and the old one
    // may be too tall once the panel is hidden.
    m_layout->updateBodyMinimum();
    // The height is built up from the splitter's: at 600 the window becomes 770 with the account
    // panel and 625 without it. The width stays.
    resize(width(), splitter()->height() + (checked ? 170 : 25));
    if (docked)
        emit needAccDetail();
}

void InputOrderForm::floatButtonClicked()
{
    // `docked` still holds the state before the switch, as needFloating is emitted last. A docked
    // window is about to float, so it gets the compact button and a float button that now offers
    // docking.
    simpleButton()->setVisible(docked);
    floatButton()->setText(docked ? tr("停靠") : tr("浮动"));
    emit needFloating();
}

void InputOrderForm::setSimpleMode(bool on)
{
    constexpr int kEntryWidth = InputOrderFormLayout::kEntryWidth;
    QSplitter *split = splitter();
    // Set before anything else, because refreshSelectedTotals does nothing while this button is
    // checked. The call at the end of the other branch needs it unchecked.
    simpleButton()->setChecked(on);
    if (on) {
        if (accountButton()->isChecked()) {
            accountButton()->setChecked(false);
            fundWidget()->hide();
            resize(width(), split->height() + 25);
        }
        accountButton()->hide();
        floatButton()->hide();
        dataSide()->hide();
        split->resize(kEntryWidth, split->height());
        // Gives the whole splitter width to the order entry, matching the hidden data side.
        split->setSizes({kEntryWidth, 0});
        resize(m_layout->entrySide()->width(), height());
        // Stays empty until compact mode ends, since refreshes are ignored meanwhile.
        m_totals->clear();
    } else {
        // Leaving compact mode opens the account panel in every case, even if it was closed
        // before. The height therefore uses 170, as in accountButtonToggled.
        accountButton()->setChecked(true);
        fundWidget()->show();
        resize(width(), split->height() + 170);
        accountButton()->show();
        floatButton()->show();
        dataSide()->show();
        split->resize(1227, split->height());
        split->setSizes({kEntryWidth, 792});
        resize(m_layout->entrySide()->width() + 792, height());
        refreshSelectedTotals();
    }
    m_layout->updateBodyMinimum();
    // Both directions put the window back at the place set by the constructor or the last
    // setFloatGeometry.
    move(m_floatPosition);
}

void InputOrderForm::setFloatGeometry(const QRect &geometry)
{
    m_floatPosition = geometry.topLeft();
    m_floatSize = geometry.size();
    // While docked, the geometry is only remembered; floatPosition and floatSize give it back when
    // the window is to float.
    if (!docked)
        setGeometry(geometry);
}

// The current instrument, the accounts and their totals.

void InputOrderForm::setCurrentInstrument(QString instrumentId, int volume)
{
    m_instrumentRelay->setCurrentInstrument(instrumentId, volume);
}

bool InputOrderForm::instrumentApplyPending() const
{
    return m_instrumentRelay->applyPending();
}

const QList<InputOrderForm::TraderData *> &InputOrderForm::accounts() const
{
    // A reference, not a copy: a caller that logs accounts in or out while walking the list should
    // walk a copy of its own.
    return m_logins->accounts();
}

void InputOrderForm::addSingleLoginAccount()
{
    m_logins->addSingleLoginAccount();
}

void InputOrderForm::loadUserAccounts(QString mainAccountName)
{
    m_logins->loadUserAccounts(mainAccountName);
}

void InputOrderForm::clearAccounts()
{
    m_logins->clearAccounts();
}

void InputOrderForm::logout()
{
    m_logins->logout();
}

// Runs on the feed's callback, on accountsChanged and on leaving compact mode. That last call
// catches up on the changes skipped while the line was blank.
void InputOrderForm::refreshSelectedTotals()
{
    // The ticked rows of the account panel, whose figures the trader reads
    // above: a record the trader data kept past a logout is no row.
    if (!simpleButton()->isChecked())
        m_totals->refresh(accountPanel()->accounts());
}

// The accounts' events, handed to the feed.

void InputOrderForm::traderStatusChanged(TraderData *account, TraderStatus status)
{
    // The listener methods use m_feed unchecked: it is set in the constructor and lives until the
    // destructor has removed the listener.
    m_feed->traderStatusChanged(account, status);
}

void InputOrderForm::tradingAccountChanged(TraderData *account, const LOCTradingAccountModel &funds, bool updated)
{
    // Nothing is refreshed here; when the totals need it, the feed calls back into
    // refreshSelectedTotals.
    m_feed->tradingAccountChanged(account, funds, updated);
}

void InputOrderForm::positionChanged(TraderData *account, const QList<LOCInvestorPositionModel> &positions,
                                     TraderDataManagerTypes::PositionChangeType type)
{
    m_feed->positionChanged(account, positions, type);
}

void InputOrderForm::settlementInfoConfirmChanged(TraderData *account, const LOCSettlementInfoConfirm &confirm,
                                                  bool unconfirmed)
{
    m_feed->settlementInfoConfirmChanged(account, confirm, unconfirmed);
}

void InputOrderForm::orderChanged(TraderData *account, const QList<LOCOrderModel> &orders,
                                  TraderDataManagerTypes::OrderChangeType type)
{
    m_feed->orderChanged(account, orders, type);
}

void InputOrderForm::orderError(TraderData *account, TradeOrderErrorSourceType source, int errorId, QString errorText,
                                const LOCOrderModel &order)
{
    m_feed->orderError(account, source, errorId, errorText, order);
}

void InputOrderForm::orderAction(TraderData *account, const LOCOrderModel &order)
{
    m_feed->orderAction(account, order);
}

void InputOrderForm::orderActionError(TraderData *account, TradeOrderErrorSourceType source, int errorId,
                                      QString errorText, const LOCOrderModel &order)
{
    m_feed->orderActionError(account, source, errorId, errorText, order);
}

void InputOrderForm::tradeChanged(TraderData *account, const QList<LOCTradeModel> &trades,
                                  TraderDataManagerTypes::TradeChangeType type)
{
    m_feed->tradeChanged(account, trades, type);
}

// Reached in two ways: as a listener call and, always with true, from the hook given to m_logins.
void InputOrderForm::accountSelectedChanged(TraderData *account, bool selected)
{
    m_feed->accountSelectedChanged(account, selected);
}

void InputOrderForm::tradingDayChanged(TraderData *account, const QString &tradingDay)
{
    m_feed->tradingDayChanged(account, tradingDay);
}

void InputOrderForm::newDayStatementToConfirm(TraderData *account, const QString &tradingDay)
{
    m_feed->newDayStatementToConfirm(account, tradingDay);
}

void InputOrderForm::currentAccountChanged(TraderData *account, bool current)
{
    // As with the other events, the window applies no filter of its own: hidden, docked or
    // compact, the feed is told, whereas an instrument pick is dropped while the window is hidden.
    m_feed->currentAccountChanged(account, current);
}
