/*
 * Runs a window in which a click on a price row sends orders for the selected accounts. Choosing
 * an instrument registers for its quotes and asks for a snapshot through a task queue, and orders
 * are refused until a usable quote clears waitingForQuote. Account callbacks refresh per-account
 * copies of orders and positions, which the ladder, the choice of offset and the cancel buttons
 * read. An order click ends in sendOrder, which checks the input, selects accounts and passes a
 * closing and an opening request to sendRequest for confirmation and dispatch.
 */
#include "form/trade/ClickPriceInputForm.h"

#include "coreWidgets/MessageBoxUtil.h"
#include "custom/orderview/ClickPriceOrderListMainView.h"
#include "custom/orderview/ClickPriceOrderListView.h"
#include "form/market/QuoteListenerLink.h"
#include "form/market/QuoteTaskQueue.h"
#include "form/trade/ClickPriceOrderPlanner.h"
#include "form/trade/InstrumentIDValidator.h"
#include "form/trade/OrderConfirmDialog.h"
#include "form/trade/OrderSubmissionPlanner.h"
#include "form/trade/OrderVolumeSpinBox.h"
#include "form/trade/QuoteJobChannel.h"
#include "form/trade/QuoteRegistrationJobs.h"
#include "form/trade/TypedOrderInput.h"
#include "form/trade/VolumeInputPopup.h"
#include "form/trade/ZeroShareNotice.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/CancelRecord.h"
#include "manager/trade/CancelRefusal.h"
#include "manager/trade/TraderDataManager.h"
#include "util/LogManager.h"

#include <QCheckBox>
#include <QCompleter>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <easylogging++.h>


// A window is listed from its constructor to its destructor, so a pointer kept elsewhere can be
// checked with isClickPriceWindowOpen before it is used.
QList<ClickPriceInputForm *> ClickPriceInputForm::openClickPriceWindows;

namespace {

constexpr int kMarketReady = MarketManager::MarketManagerStatus_Ready;
// The row of the window's column under the instrument and volume rows.
constexpr int kVolumePopupRow = 2;

} // namespace

// The widgets are built first because the wiring below uses the ladder, the volume box and the
// buttons. The account listener is added late for the same reason: its callbacks write to the
// ladder and to the button captions.
ClickPriceInputForm::ClickPriceInputForm(QWidget *parent, const OrderEntryContext &context)
    : QWidget(parent), m_context(context.resolved())
{
    openClickPriceWindows.append(this);
    buildForm();
    setWindowTitle(tr("点价报单"));
    // The window's messages, order confirmations and cancels go through these three function
    // members; the methods below don't call the dialogs or the engine for them directly.
    showMessage = [this](QMessageBox::Icon icon, const QString &title, const QString &text) {
        MessageBoxUtil::showMessageBox(icon, title, text, this);
    };
    confirmOrder = [this](const OrderRequestModel &request) { return OrderConfirmDialog::confirm(this, request); };
    LOCTradeProcessManager *engine = m_context.engine;
    sendCancel = [engine](const LOCOrderModel &order) {
        engine->reqOrderAction(order.tradeId, order.orderKey, CancelRefusal::toLogView(order.accountName));
    };
    dispatchTargets.traders = m_context.traders;
    dispatchTargets.engine = m_context.engine;

    // The ladder's two lookups capture these plain pointers and not the window, so the market
    // manager and the instrument table must outlive the ladder.
    MarketManager *market = m_context.market;
    MarketInstrumentManager *instrumentTable = m_context.instruments;
    ladder->mainView->quoteSnapshot = [market](const QString &id) { return market->getInstrumentQuoteSnapshot(id); };
    ladder->mainView->findInstrument = [instrumentTable](const QString &id, bool *found) {
        return instrumentTable->getInstrument(id, found);
    };
    // The ladder's captions name the volume the box shows, as typed.
    connect(spnVolumeInput, &OrderVolumeSpinBox::shownTextChanged, this,
            [this](const QString &text) { ladder->mainView->orderVolume = TypedOrderInput::volume(text).volume; });
    // With tracking on, mouse moves arrive with no button held. The window filters its own events,
    // and eventFilter hides the volume pad on such a move.
    setAttribute(Qt::WA_MouseTracking);
    setUpVolumePopup();
    installEventFilter(this);

    setUpInstrumentEntry();

    connect(m_context.market, &MarketManager::signalStatusChanged, this,
            &ClickPriceInputForm::slotQuoteManagetStatusChanged);
    // Read after the connection is made, so a change of status in between still reaches the slot;
    // the other order would leave a gap.
    marketStatus = m_context.market->getStatus();
    // A window opened while the market is away starts with a registration owed, which the next
    // ready status settles.
    reregisterPending = marketStatus != kMarketReady;
    // The queued connection needs InstrumentQuoteModel to be known to Qt's meta-type system, or
    // the quotes are not delivered.
    connect(this, &ClickPriceInputForm::signalOutInstrumentSimpleQuoteChanged, this,
            &ClickPriceInputForm::slotInstrumentSimpleQuoteReceived, Qt::QueuedConnection);
    connect(ladder->mainView, &ClickPriceOrderListMainView::buyOpenOrSellOpenClicked, this,
            &ClickPriceInputForm::buyOpenOrSellOpenClickedSlot);
    connect(ladder->mainView, &ClickPriceOrderListMainView::buyOpenOrSellOpenButtonClicked, this,
            &ClickPriceInputForm::buyOpenOrSellOpenButtonClickedSlot);
    connect(ladder->mainView, &ClickPriceOrderListMainView::rowsNeeded, this, &ClickPriceInputForm::rebuildLadderRows);

    connectOptions();

    // The link and the outcome channel are shared objects because queue jobs are given them too
    // and may hold them longer than the window lives; the destructor detaches both.
    m_link = std::make_shared<QuoteListenerLink>(this, [this](const InstrumentQuoteModel &quote) {
        onSimpleQuotePushed(quote);
    });
    // The method is named by a string, so renaming takeQuoteJobOutcomes means changing this text
    // as well; the compiler doesn't notice a mismatch.
    m_outcomes = std::make_shared<QuoteJobChannel>(this, "takeQuoteJobOutcomes");
    m_queue = QuoteTaskQueue::create();

    m_context.traders->addSingleAccountListener(this);
    connect(removeBuyButton, &QPushButton::clicked, this, &ClickPriceInputForm::slotRemoveBuyButton);
    connect(removeSellButton, &QPushButton::clicked, this, &ClickPriceInputForm::slotRemoveSellButton);
    connect(removeAllButton, &QPushButton::clicked, this, &ClickPriceInputForm::slotRemoveAllButton);
}

void ClickPriceInputForm::setUpVolumePopup()
{
    volumePopup = new VolumeInputPopup(this);
    volumePopup->setFixedSize(120, 120);
    volumePopup->hide();
    // The ladder fills the window below the volume box, and a pad over its
    // rows would take a click meant for an order: the pad opens in the
    // column, under the box, and the ladder makes room for it.
    static_cast<QVBoxLayout *>(layout())->insertWidget(kVolumePopupRow, volumePopup, 0, Qt::AlignRight);
    volumePopup->setVolumeBox(spnVolumeInput);
    connect(volumePopup, &VolumeInputPopup::volumeSelected, spnVolumeInput, &QSpinBox::setValue);
    // Clicks in the number land on the spin box's inner line edit and not on the box itself, so
    // the filter that opens the pad goes there.
    spnVolumeInput->findChild<QLineEdit *>()->installEventFilter(this);
}

// Fills instrumentIds once, when the window is built. The completer, the validator and the two
// ways of choosing an instrument all work from this list, so an instrument added to the table
// later isn't known to a window already open.
void ClickPriceInputForm::setUpInstrumentEntry()
{
    for (const InstrumentModel &instrument : m_context.instruments->instruments())
        instrumentIds.append(instrument.instrumentID);
    auto *completer = new QCompleter(instrumentIds, edtInstrumentID);
    // Completion ignores case while the later contains check doesn't: a lower-case entry still
    // finds the listed spelling, and picking it puts that spelling into the edit.
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    edtInstrumentID->setCompleter(completer);
    // Picking a completion counts as finished editing. The signal may come again when Return is
    // pressed or the focus leaves; afterInstrumentSelected returns early for an id that is already
    // current.
    connect(completer, qOverload<const QString &>(&QCompleter::activated), edtInstrumentID,
            &QLineEdit::editingFinished);
    edtInstrumentID->setValidator(new InstrumentIDValidator(this, instrumentIds));
    connect(edtInstrumentID, &QLineEdit::editingFinished, this, &ClickPriceInputForm::instrumentEditingFinished);
}

// The members run opposite to the boxes: a checked box stores 0, an unchecked one 1. Checking
// checkBoxHedge, for example, sets useSpeculation to 0, and sendOrder then marks the request as
// hedge. stateChanged comes only with a change, so the members must start with the values that fit
// unchecked boxes.
void ClickPriceInputForm::connectOptions()
{
    const auto option = [this](QCheckBox *box, int *member) {
        connect(box, &QCheckBox::stateChanged, this, [member](int state) {
            if (state == Qt::Unchecked)
                *member = 1;
            else if (state == Qt::Checked)
                *member = 0;
        });
    };
    option(checkBoxHedge, &useSpeculation);
    option(checkBoxQuickOrder, &confirmBeforeSend);
    option(checkBoxRightCancel, &rightClickCancelDisabled);
    // The lock closes both ways to another instrument: the edit is disabled, and
    // setCurrentInstrument refuses while instrumentLocked isn't 0.
    connect(btnLock, &QPushButton::clicked, this, [this] {
        instrumentLocked = instrumentLocked == 0 ? 1 : 0;
        edtInstrumentID->setEnabled(instrumentLocked == 0);
    });
}

ClickPriceInputForm::~ClickPriceInputForm()
{
    openClickPriceWindows.removeAll(this);
    qDeleteAll(orderHolders);
    qDeleteAll(positionHolders);
    orderHolders.clear();
    positionHolders.clear();
    // The ladder keeps the holder pointers; it goes with the window.
    ladder->mainView->setAccountOrders({});
    ladder->mainView->setAccountPositions({});
    m_context.traders->removeSingleAccountListener(this);
    // m_registeredId stays empty until updateQuoteRegist has asked for a registration, so a window
    // that never asked has nothing to withdraw.
    if (!currentInstrument.instrumentID.isEmpty() && !m_registeredId.isEmpty()) {
        QuoteRegistrationJobs::deregisterQuote(*m_queue, m_context.regist, m_link, m_registeredId);
    }
    // The deregistration queued above still needs the link, so the window lets go of it only
    // afterwards.
    m_link->detach();
    m_outcomes->detach();
}

bool ClickPriceInputForm::isClickPriceWindowOpen(const ClickPriceInputForm *window)
{
    // The cast only fits the list's element type. The address is compared and not followed, so the
    // pointer may belong to a window already destroyed.
    return openClickPriceWindows.contains(const_cast<ClickPriceInputForm *>(window));
}

// The order of the rows matters. setUpVolumePopup inserts the pad at index kVolumePopupRow: the
// instrument row is 0, the volume row 1, so the pad becomes 2 and the options move down to 3. A
// new row above the volume must raise that constant. addVolumeRow also copies the font of the
// instrument edit, which addInstrumentRow has to create first.
void ClickPriceInputForm::buildForm()
{
    setObjectName(QStringLiteral("ClickPriceInputFormClass"));
    resize(306, 863);
    setFixedWidth(306);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    addInstrumentRow(layout);
    addVolumeRow(layout);
    addOptionRow(layout);

    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("widget"));
    auto *grid = new QGridLayout(holder);
    grid->setContentsMargins(3, 3, 3, 3);
    ladder = new ClickPriceOrderListView(holder);
    grid->addWidget(ladder);
    // The stretch of 1 gives the ladder the spare height, so it is the ladder that shrinks when
    // the pad opens.
    layout->addWidget(holder, 1);
    addCancelButtons(layout);
}

void ClickPriceInputForm::addInstrumentRow(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(tr("合约："), this);
    label->setObjectName(QStringLiteral("label"));
    btnLock = new QPushButton(this);
    btnLock->setObjectName(QStringLiteral("btnLock"));
    btnLock->setCheckable(true);
    btnLock->setMinimumSize(22, 22);
    btnLock->setMaximumSize(22, 23);
    edtInstrumentID = new QLineEdit(this);
    edtInstrumentID->setObjectName(QStringLiteral("edtInstrumentID"));
    edtInstrumentID->setPlaceholderText(tr("输入合约代码"));
    edtInstrumentID->setMaxLength(15);
    QFont eleven = edtInstrumentID->font();
    eleven.setPointSize(11);
    edtInstrumentID->setFont(eleven);
    row->addWidget(label);
    row->addWidget(btnLock);
    row->addWidget(edtInstrumentID, 2);
    row->addWidget(closeControl());
    layout->addLayout(row);
}

QWidget *ClickPriceInputForm::closeControl()
{
    // Without a window manager (a virtual display) the window has no title
    // bar: it would stand over the main window's menu with nothing to close
    // it by. Its own button, and Escape, close it wherever it runs; Escape
    // over the open volume pad closes the pad alone.
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("btnCloseWindow"));
    button->setText(tr("关闭"));
    button->setToolTip(tr("关闭点价下单窗口（Esc）"));
    connect(button, &QToolButton::clicked, this, &QWidget::close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // The pad is created after this shortcut, so the pointer is tested before use.
        if (volumePopup && volumePopup->isVisible())
            volumePopup->hide();
        else
            close();
    });
    return button;
}

void ClickPriceInputForm::addVolumeRow(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(tr("数量："), this);
    label->setObjectName(QStringLiteral("label_2"));
    spnVolumeInput = new OrderVolumeSpinBox(this);
    spnVolumeInput->setObjectName(QStringLiteral("spnVolumeInput"));
    // The instrument box's 11 points.
    spnVolumeInput->setFont(edtInstrumentID->font());
    // Tabbing through the window doesn't stop in the volume box; it takes the keyboard only after
    // a click.
    spnVolumeInput->setFocusPolicy(Qt::ClickFocus);
    spnVolumeInput->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spnVolumeInput->setAccelerated(true);
    // As the standard order entry: the arrows never go below 1, a typed 0 is
    // refused naming the field, and the popup's 100 is taken whole.
    spnVolumeInput->setRange(1, 100000);
    spnVolumeInput->setValue(1);
    row->addWidget(label);
    row->addWidget(spnVolumeInput, 1);
    layout->addLayout(row);
}

void ClickPriceInputForm::addOptionRow(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    auto *keepOpening = new QCheckBox(tr("连续开仓"), this);
    keepOpening->setObjectName(QStringLiteral("checkBox"));
    checkBoxHedge = new QCheckBox(tr("套保"), this);
    checkBoxHedge->setObjectName(QStringLiteral("checkBox_Hedge"));
    checkBoxRightCancel = new QCheckBox(tr("右键撤单"), this);
    checkBoxRightCancel->setObjectName(QStringLiteral("checkBox_leftButtonOrderCancel"));
    checkBoxQuickOrder = new QCheckBox(tr("快捷下单"), this);
    checkBoxQuickOrder->setObjectName(QStringLiteral("checkBox_quickOrder"));
    for (QCheckBox *box : {keepOpening, checkBoxHedge, checkBoxRightCancel, checkBoxQuickOrder})
        row->addWidget(box);
    layout->addLayout(row);
}

void ClickPriceInputForm::addCancelButtons(QVBoxLayout *layout)
{
    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("widget_3"));
    buttons->setMaximumHeight(50);
    auto *row = new QHBoxLayout(buttons);
    // Each button joins the row as it is made, so the order of the three calls below is the order
    // on screen.
    const auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, buttons);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(80, 30);
        row->addWidget(b);
        return b;
    };
    removeBuyButton = button("removeBuyButton", tr("撤买"));
    removeAllButton = button("removeAllButton", tr("撤全部"));
    removeSellButton = button("removeSellButton", tr("撤卖"));
    layout->addWidget(buttons);
}

// Selects an instrument for other code. False means that the window is locked or the id is empty
// or unknown. True means that the id was handed on; a refusal inside afterInstrumentSelected is
// shown to the user and not returned here.
bool ClickPriceInputForm::setCurrentInstrument(QString id)
{
    if (instrumentLocked != 0 || id.isEmpty())
        return false;
    if (!instrumentIds.contains(id)) {
        LOG(ERROR) << QStringLiteral("设定的合约id不存在:%1").arg(id);
        return false;
    }
    // setText doesn't emit editingFinished, so the selection has to be started by hand.
    edtInstrumentID->setText(id);
    afterInstrumentSelected(id);
    return true;
}

void ClickPriceInputForm::instrumentEditingFinished()
{
    const QString text = edtInstrumentID->text();
    if (instrumentIds.contains(text))
        afterInstrumentSelected(text);
    else
        showMessage(QMessageBox::Information, tr("合约输入错误"), tr("输入的合约不存在"));
}

// Switches the window to the instrument. An id that is already current returns true at once, so
// repeated signals neither register again nor block orders. The product and the instrument are
// replaced together, since prices, ticks and captions are read from both.
bool ClickPriceInputForm::afterInstrumentSelected(const QString &id)
{
    if (id == currentInstrument.instrumentID)
        return true;
    // From here order clicks are refused until a snapshot or a push for the current instrument
    // arrives.
    waitingForQuote = true;
    // Kept because currentInstrument is overwritten before the old id is needed for the
    // registration.
    const QString oldId = currentInstrument.instrumentID;
    const OrderEntryContext::Choice choice = m_context.choiceOf(id);
    if (!choice.refusal.isEmpty()) {
        showMessage(QMessageBox::Critical, tr("错误"), choice.refusal);
        return false;
    }
    currentProduct = choice.product;
    currentInstrument = choice.instrument;
    ladder->mainView->priceDecimals = currentProduct.tickDecimals;
    if (marketStatus == kMarketReady) {
        // Later quotes are merged into currentQuote, so it must start empty and not with the
        // previous instrument's figures.
        currentQuote = InstrumentQuoteModel();
        // A confirmed registration names the id to withdraw. If the last one isn't confirmed yet,
        // the empty id makes updateQuoteRegist fall back on m_registeredId.
        if (quoteRegistered) {
            quoteRegistered = false;
            updateQuoteRegist(oldId, id);
        } else {
            updateQuoteRegist(QString(), id);
        }
        // The snapshot comes back through takeQuoteJobOutcomes and can end the wait before the
        // first push does.
        requestSnapshot(id);
    } else {
        // Nothing is queued while the market is away; slotQuoteManagetStatusChanged registers the
        // instrument that is current when it becomes ready again.
        reregisterPending = true;
        quoteRegistered = false;
    }
    // The captions count orders of currentInstrument, so they are refreshed after it has changed.
    refreshCancelButtonTexts();
    refreshCancelAllButtonText();
    updateWindowTitle(currentInstrument.instrumentID);
    return true;
}

void ClickPriceInputForm::updateWindowTitle(const QString &id)
{
    setWindowTitle(tr("点价下单%1").arg(id));
}

// Hands over the new id together with the one to withdraw. Without an oldId that is the id last
// asked for, unless it is the new one: with A in m_registeredId, a call for B withdraws A, while a
// call for A after a reconnect withdraws nothing.
void ClickPriceInputForm::updateQuoteRegist(const QString &oldId, const QString &newId)
{
    // An instrument left while the manager was away is withdrawn now.
    const QString previous = !oldId.isEmpty() ? oldId : (m_registeredId != newId ? m_registeredId : QString());
    // Set when the registration is requested, not when it is confirmed, so a quick second change
    // still knows what to withdraw. It must follow the line above, which reads the old value.
    m_registeredId = newId;
    QuoteRegistrationJobs::registerQuote(*m_queue, m_context.regist, m_link, m_outcomes, previous, newId);
}

void ClickPriceInputForm::requestSnapshot(const QString &id)
{
    QuoteRegistrationJobs::requestSnapshot(*m_queue, m_context.snapshot, m_outcomes, id);
}

// Works off the outcomes gathered in the channel. A snapshot counts only if its instrument is
// still the current one: if the user goes from A to B before A's snapshot arrives, it is dropped,
// or it would end the wait for B and fill the ladder with A's prices.
void ClickPriceInputForm::takeQuoteJobOutcomes()
{
    for (const QuoteJobOutcome &outcome : m_outcomes->take()) {
        if (outcome.kind == QuoteJobOutcome::Registration) {
            QuoteRegistrationJobs::applyRegistration(outcome, m_registeredId, quoteRegistered);
        } else if (outcome.quote && outcome.instrumentId == currentInstrument.instrumentID
                   && !outcome.quote->instrumentID.isEmpty()) {
            waitingForQuote = false;
            applyQuoteSnapshot(*outcome.quote);
        }
        // Emitted once for each outcome, dropped ones included.
        emit quoteJobFinished();
    }
}

void ClickPriceInputForm::applyQuoteSnapshot(const InstrumentQuoteModel &quote)
{
    // If the merge reports false, the ladder keeps its rows. Pushed quotes are merged too but
    // don't lay out rows; this window does that only here and in rebuildLadderRows.
    if (!currentQuote.mergeQuote(quote))
        return;
    ladder->setPriceRows(ClickPriceOrderPlanner::ladderRows(quote, currentProduct.tick, currentProduct.tickDecimals));
}

// The market went beyond the ladder's rows: rows around its last price.
void ClickPriceInputForm::rebuildLadderRows()
{
    if (currentInstrument.instrumentID.isEmpty())
        return;
    // The quote the ladder reads, which may be ahead of the pushes queued
    // for this window.
    InstrumentQuoteModel quote = m_context.market->getInstrumentQuoteSnapshot(currentInstrument.instrumentID);
    // If the market has no quote for this instrument, the window's own is used. That one may be
    // empty as well, so the id is tested again below.
    if (quote.instrumentID != currentInstrument.instrumentID)
        quote = currentQuote;
    // The last price must be at least 0.0001 and below 100000000, so 0 is rejected and 3500
    // passes. The negated form matters: a NaN fails both comparisons and is rejected too, which a
    // test for too small or too large would let through.
    if (quote.instrumentID != currentInstrument.instrumentID
        || !(quote.lastPrice >= 0.0001f && quote.lastPrice < 100000000.0f))
        return;
    ladder->setPriceRows(ClickPriceOrderPlanner::ladderRows(quote, currentProduct.tick, currentProduct.tickDecimals));
}

// Keeps the registration in step with the market. Leaving the ready status with an instrument
// chosen marks a registration as owed, and the return to ready requests it once. A second ready
// status in a row finds the old status ready as well and does nothing.
void ClickPriceInputForm::slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus status)
{
    const int old = marketStatus;
    marketStatus = status;
    if (status == kMarketReady) {
        if (old != kMarketReady && reregisterPending) {
            reregisterPending = false;
            // The empty old id leaves the choice to updateQuoteRegist: the same instrument is just
            // registered again, while one changed in the meantime also has its predecessor
            // withdrawn.
            if (!currentInstrument.instrumentID.isEmpty())
                updateQuoteRegist(QString(), currentInstrument.instrumentID);
            else
                quoteRegistered = false;
        }
    } else if (old == kMarketReady && !currentInstrument.instrumentID.isEmpty()) {
        reregisterPending = true;
        quoteRegistered = false;
    }
}

// Touches no state of the window and only emits. The queued connection then runs the slot in the
// window's own thread, whichever thread the push came from.
void ClickPriceInputForm::onSimpleQuotePushed(const InstrumentQuoteModel &quote)
{
    emit signalOutInstrumentSimpleQuoteChanged(quote);
}

void ClickPriceInputForm::slotInstrumentSimpleQuoteReceived(InstrumentQuoteModel quote)
{
    // Pushes queued before a change of instrument still arrive after it and must not mix with the
    // new quote.
    if (currentInstrument.instrumentID.isEmpty() || quote.instrumentID != currentInstrument.instrumentID)
        return;
    // The same bounds as for the ladder rows. A push without a usable last price leaves
    // waitingForQuote as it was, so it can't open the way for orders.
    if (!(quote.lastPrice >= 0.0001f && quote.lastPrice < 100000000.0f))
        return;
    waitingForQuote = false;
    currentQuote.mergeQuote(quote);
}

// Watches two objects: a mouse move over the window itself hides the pad, and a button release in
// a spin box's inner edit shows it. The events are passed on, so the click still places the
// cursor. The pad is used unchecked, so the filters may be installed only once it exists.
bool ClickPriceInputForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && watched == this) {
        volumePopup->hide();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        if (edit && qobject_cast<QSpinBox *>(edit->parentWidget()))
            volumePopup->show();
    }
    return QWidget::eventFilter(watched, event);
}

// Looks the account up by its id. Null means that no callback has brought this account yet; the
// callers then create a holder, which keeps one holder to an id.
AccountOrderHolder *ClickPriceInputForm::findOrderHolder(qint64 id) const
{
    for (AccountOrderHolder *holder : orderHolders) {
        if (holder->account.id == id)
            return holder;
    }
    return nullptr;
}

AccountPositionHolder *ClickPriceInputForm::findPositionHolder(qint64 id) const
{
    for (AccountPositionHolder *holder : positionHolders) {
        if (holder->account.id == id)
            return holder;
    }
    return nullptr;
}

// Copies the account's whole order list and ignores both the changed orders and the type, which is
// why tradingDayChanged and orderAction can pass through here. An existing holder gets new orders
// only; its status and selection are renewed in refreshHolders.
void ClickPriceInputForm::orderChanged(TraderData *account, const QList<LOCOrderModel> &,
                                       TraderDataManagerTypes::OrderChangeType)
{
    if (!account)
        return;
    if (AccountOrderHolder *holder = findOrderHolder(account->account.id))
        holder->orders = account->orders;
    else
        orderHolders.append(new AccountOrderHolder{account->account, account->status, account->orders,
                                                   account->account.selected});
    // The list carries pointers to holders that the window goes on owning and deletes in its
    // destructor.
    ladder->mainView->setAccountOrders(orderHolders);
    refreshCancelButtonTexts();
    refreshCancelAllButtonText();
}

void ClickPriceInputForm::tradingDayChanged(TraderData *account, const QString &)
{
    orderChanged(account, {}, TraderDataManagerTypes::OrderChangeType_Init);
}

void ClickPriceInputForm::orderAction(TraderData *account, const LOCOrderModel &order)
{
    orderChanged(account, {order}, TraderDataManagerTypes::OrderChangeType(2));
}

void ClickPriceInputForm::positionChanged(TraderData *account, const QList<LOCInvestorPositionModel> &,
                                          TraderDataManagerTypes::PositionChangeType type)
{
    if (!account)
        return;
    if (AccountPositionHolder *holder = findPositionHolder(account->account.id)) {
        // Type 4 leaves an existing copy untouched and the ladder uninformed. An account without a
        // holder gets one whatever the type is.
        if (type == 4)
            return;
        holder->positions = account->positions;
    } else {
        positionHolders.append(new AccountPositionHolder{account->account, account->status, account->positions,
                                                         account->account.selected});
    }
    ladder->mainView->setAccountPositions(positionHolders);
}

// Creates missing holders and overwrites existing ones in place, all four fields at once. The
// objects keep their addresses, so the pointers already given to the ladder stay valid. The
// account must not be null; the caller has checked it.
void ClickPriceInputForm::refreshHolders(TraderData *account)
{
    AccountOrderHolder *orders = findOrderHolder(account->account.id);
    if (!orders) {
        orders = new AccountOrderHolder;
        orderHolders.append(orders);
    }
    *orders = {account->account, account->status, account->orders, account->account.selected};
    AccountPositionHolder *positions = findPositionHolder(account->account.id);
    if (!positions) {
        positions = new AccountPositionHolder;
        positionHolders.append(positions);
    }
    *positions = {account->account, account->status, account->positions, account->account.selected};
}

// The flag in the signature isn't used: the selection is read from the account itself, so the
// account must already hold its new state when this is called.
void ClickPriceInputForm::accountSelectedChanged(TraderData *account, bool)
{
    if (!account)
        return;
    refreshHolders(account);
    ladder->mainView->setAccountOrders(orderHolders);
    ladder->mainView->setAccountPositions(positionHolders);
    refreshCancelButtonTexts();
    refreshCancelAllButtonText();
}

// Without the updated flag the account is taken over as a whole. The true passed on has no effect,
// since the selection comes from the account.
void ClickPriceInputForm::tradingAccountChanged(TraderData *account, const LOCTradingAccountModel &, bool updated)
{
    if (!updated)
        accountSelectedChanged(account, true);
}

// The first gate for clicks in the ladder. It stands before the split by mouse button, so
// cancelling with a right click also needs an instrument and a quote, unlike the cancel buttons
// below the ladder.
bool ClickPriceInputForm::clickAllowed()
{
    if (currentInstrument.instrumentID.isEmpty()) {
        showMessage(QMessageBox::Critical, tr("合约错误"), tr("尚未选定合约"));
        return false;
    }
    if (waitingForQuote) {
        showMessage(QMessageBox::Critical, tr("等待行情"), tr("尚未收到选定合约的行情，请稍等"));
        return false;
    }
    return true;
}

void ClickPriceInputForm::buyOpenOrSellOpenClickedSlot(CilckPriceOrderModel row, MousePressBttonType button)
{
    if (!clickAllowed())
        return;
    if (button == MousePressBttonType_Right) {
        // A value of 1 means that the cancel option is unchecked. The click then does nothing; a
        // right click never goes on to send an order.
        if (rightClickCancelDisabled == 1)
            return;
        const auto orders = ClickPriceOrderPlanner::ordersAtRow(orderHolders, currentInstrument.instrumentID,
                                                                row.direction, row.price, currentProduct.tick);
        if (!orders.isEmpty())
            cancelOrders(orders);
        return;
    }
    // Options take no orders from a row click. The test comes after the right-click branch, so
    // their orders can still be cancelled from the ladder.
    if (currentInstrument.category == InstrumentModel::Option)
        return;
    const bool combination = currentInstrument.category == InstrumentModel::Combination;
    // The offset is chosen for each account from its own positions, so one click can close for one
    // account and open for another. An account without a holder is judged by its own list. The
    // lambda captures by reference, which holds because sendOrder calls it only while it is
    // running.
    sendOrder(row.price, row.direction, LOCTradeOrderPriceType_LimitPrice, [&](TraderData *account) {
        const AccountPositionHolder *holder = findPositionHolder(account->account.id);
        return ClickPriceOrderPlanner::accountOffset(holder ? holder->positions : account->positions,
                                                     row.instrumentId, combination, row.direction);
    });
}

void ClickPriceInputForm::buyOpenOrSellOpenButtonClickedSlot(QString text)
{
    if (!clickAllowed())
        return;
    qDebug() << "市价开仓点击：" << text;
    // The button is known by its caption alone, so these texts must equal what the ladder sends;
    // another text sends nothing. The price of 0 is a filler: for this price type the limit check
    // is skipped and the request gets 0.0.
    if (text == QStringLiteral("市买"))
        placeOrder(0, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, LOCTradeOrderPriceType_AnyPrice);
    else if (text == QStringLiteral("市卖"))
        placeOrder(0, LOCTradeDirectionType_Sell, LOCTradeOffsetType_Open, LOCTradeOrderPriceType_AnyPrice);
}

void ClickPriceInputForm::placeOrder(float price, LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                                     LOCTradeOrderPriceType priceType)
{
    // Every account gets the same offset, whatever it holds.
    sendOrder(price, direction, priceType, [offset](TraderData *) { return offset; });
}

// Checks the volume first, then the quote, then the price, and shows only the first refusal: a
// typed volume of 0 while the quote is still awaited is reported as a volume error. The instrument
// and quote tests of clickAllowed are repeated here, so they also hold for a caller that didn't
// pass through it.
bool ClickPriceInputForm::orderInputAccepted(float price, LOCTradeOrderPriceType priceType)
{
    if (currentInstrument.instrumentID.isEmpty()) {
        showMessage(QMessageBox::Critical, tr("合约错误"), tr("尚未选定合约"));
        return false;
    }
    const TypedOrderInput input(
        TypedOrderInput::marketOf(currentInstrument, currentProduct.tick, currentProduct.tickDecimals, currentQuote));
    // Judges the text and not the spin box's value, so that an entry outside the range is seen as
    // it was typed.
    std::optional<OrderInputRefusal> refusal = input.volume(spnVolumeInput->text()).refusal;
    if (!refusal && waitingForQuote)
        refusal = OrderInputRefusal{tr("等待行情"), tr("尚未收到选定合约的行情，请稍等")};
    // A row beyond the day's limits is no price the exchange takes.
    if (!refusal && priceType != LOCTradeOrderPriceType_AnyPrice)
        refusal = input.orderPrice(std::optional<double>(price)).refusal;
    if (refusal)
        showMessage(QMessageBox::Critical, refusal->title, refusal->text);
    return !refusal;
}

// Turns one click into requests. offsetOf is asked once for each selected account and the answer
// is kept in offsets, so the admission check and the split into requests below can't disagree
// about an account.
void ClickPriceInputForm::sendOrder(float price, LOCTradeDirectionType direction, LOCTradeOrderPriceType priceType,
                                    const std::function<LOCTradeOffsetType(TraderData *account)> &offsetOf)
{
    if (!orderInputAccepted(price, priceType))
        return;
    // Parsed again from the text that orderInputAccepted has just accepted.
    const int volume = TypedOrderInput::volume(spnVolumeInput->text()).volume;
    const bool anyPrice = priceType == LOCTradeOrderPriceType_AnyPrice;
    TraderDataManager *traders = m_context.traders;
    const double requestPrice = anyPrice ? 0.0 : double(price);
    QList<OrderSubmissionPlanner::Candidate> candidates;
    QMap<QString, LOCTradeOffsetType> offsets;
    for (TraderData *account : traders->getSelectedTraderData()) {
        candidates.append(OrderSubmissionDispatch::candidateOf(*traders, *account));
        // Stored under tradeId but read by the candidate's key, so the two must be the same
        // string. QMap answers an absent key with a default value and not with an error.
        offsets.insert(account->tradeId, offsetOf(account));
    }
    const QString instrumentId = currentInstrument.instrumentID;
    const auto selection = OrderSubmissionPlanner::selectAccounts(
        candidates, currentInstrument.outer, instrumentId,
        OrderSubmissionDispatch::admission(
            traders, instrumentId, direction, [&offsets](const QString &key) { return offsets.value(key); },
            requestPrice, volume));
    // Warnings are logged before the refusal is looked at, so they are recorded even if nothing is
    // sent.
    for (const QString &warning : selection.warnings)
        LogManager::instance()->addLog(2, warning);
    if (selection.refusal) {
        showMessage(QMessageBox::Critical, selection.refusal->title, selection.refusal->text);
        return;
    }

    // Accounts that close and accounts that open go as two requests, each
    // through the same confirmation and dispatch as the standard entry; the
    // accounts of no lot in either are named once.
    QStringList zeroShare;
    // Closing goes first. If A closes and B opens, A is confirmed and sent, then B; declining A's
    // request doesn't stop B's. If no account closes, the first round ends in sendRequest with
    // nothing to send. offsetOf must answer with one of these two values, as an account with
    // another offset would be in neither request.
    for (const LOCTradeOffsetType offset : {LOCTradeOffsetType_Close, LOCTradeOffsetType_Open}) {
        OrderRequestModel request;
        request.instrumentId = instrumentId;
        request.instrument = currentInstrument;
        request.product = currentProduct;
        request.direction = direction;
        request.offset = offset;
        request.price = requestPrice;
        request.priceType = priceType;
        request.hedge = useSpeculation == 1 ? LOCTradeHedgeType_Speculation : LOCTradeHedgeType_Hedge;
        QList<OrderSubmissionPlanner::Candidate> accounts;
        for (const auto &account : selection.accounts) {
            if (offsets.value(account.key) == offset)
                accounts.append(account);
        }
        // sendRequest fills zeroShareAccounts in the request it is given. The names are kept only
        // if it returns true, so a declined request adds none.
        if (sendRequest(request, accounts, volume))
            zeroShare.append(request.zeroShareAccounts);
    }
    ZeroShareNotice::report(zeroShare, confirmBeforeSend == 1, [this](const QString &title, const QString &text) {
        showMessage(QMessageBox::Warning, title, text);
    });
}

// Splits the volume into items, has them confirmed if required and dispatches them. False means
// that there was nothing to send or that the user declined; in both cases nothing has gone out.
bool ClickPriceInputForm::sendRequest(OrderRequestModel &request,
                                      const QList<OrderSubmissionPlanner::Candidate> &accounts, int volume)
{
    TraderDataManager *traders = m_context.traders;
    OrderSubmissionPlanner::addItems(request, accounts, volume,
                                     OrderSubmissionDispatch::positionLookup(traders, request.instrumentId));
    // A request without items still goes on if it has accounts of no lot, because sendOrder names
    // those only after a true result.
    if (request.items.isEmpty() && request.zeroShareAccounts.isEmpty())
        return false;
    QList<AccountOrderItem> items = request.items;
    if (confirmBeforeSend == 1) {
        const auto confirmed = confirmOrder(request);
        if (!confirmed)
            return false;
        // The list returned by the confirmation is the one that is planned, so a change made there
        // takes effect; request.items keeps the original split.
        items = *confirmed;
    }
    const auto steps = OrderSubmissionDispatch::plan(traders, request, items, false);
    OrderSubmissionDispatch::run(steps, request, StrategyModel(), dispatchTargets);
    return true;
}

// Takes the list by value, so a callback that replaces a holder's orders during the loop doesn't
// disturb it.
void ClickPriceInputForm::cancelOrders(QList<LOCOrderModel> orders)
{
    for (const LOCOrderModel &order : orders) {
        // Asked for each order just before its cancel. A repeated click skips the orders reported
        // as duplicates and still sends the others.
        if (m_context.traders->checkOrderCancelDuplication(order.tradeId, order.orderKey))
            continue;
        // Logged before the call, so the record of the start stands ahead of what the cancel
        // itself may log.
        LogManager::instance()->addLog(1, CancelRecord::started(order));
        sendCancel(order);
    }
}

// Without a side, both buys and sells are cancelled. There is no wait for a quote here, so working
// orders can be withdrawn even when the market sends nothing.
void ClickPriceInputForm::cancelWorkingOrders(std::optional<LOCTradeDirectionType> side)
{
    if (currentInstrument.instrumentID.isEmpty())
        return;
    const auto orders = ClickPriceOrderPlanner::workingOrders(orderHolders, currentInstrument.instrumentID, side);
    if (!orders.isEmpty())
        cancelOrders(orders);
}

void ClickPriceInputForm::slotRemoveBuyButton()
{
    cancelWorkingOrders(LOCTradeDirectionType_Buy);
}

void ClickPriceInputForm::slotRemoveSellButton()
{
    cancelWorkingOrders(LOCTradeDirectionType_Sell);
}

void ClickPriceInputForm::slotRemoveAllButton()
{
    cancelWorkingOrders(std::nullopt);
}

// Counts over the same workingOrders selection that cancelWorkingOrders sends, so the number on a
// button belongs to the orders it would cancel. Whatever changes the orders or the instrument must
// call this and refreshCancelAllButtonText. Without an instrument the captions stay as they are.
void ClickPriceInputForm::refreshCancelButtonTexts()
{
    if (currentInstrument.instrumentID.isEmpty())
        return;
    const QString id = currentInstrument.instrumentID;
    removeBuyButton->setText(ClickPriceOrderPlanner::cancelCaption(
        tr("撤买"), ClickPriceOrderPlanner::remainingVolume(
                        ClickPriceOrderPlanner::workingOrders(orderHolders, id, LOCTradeDirectionType_Buy))));
    removeSellButton->setText(ClickPriceOrderPlanner::cancelCaption(
        tr("撤卖"), ClickPriceOrderPlanner::remainingVolume(
                        ClickPriceOrderPlanner::workingOrders(orderHolders, id, LOCTradeDirectionType_Sell))));
}

void ClickPriceInputForm::refreshCancelAllButtonText()
{
    if (currentInstrument.instrumentID.isEmpty())
        return;
    // No side is given, so this figure covers the buys and sells that the other two buttons count
    // separately.
    removeAllButton->setText(ClickPriceOrderPlanner::cancelCaption(
        tr("撤全部"), ClickPriceOrderPlanner::remainingVolume(ClickPriceOrderPlanner::workingOrders(
                          orderHolders, currentInstrument.instrumentID, std::nullopt))));
}
