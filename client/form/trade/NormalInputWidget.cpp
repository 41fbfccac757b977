/*
 * Turns the clicks, typed text and incoming quotes of an order-entry form into calls on the parts
 * behind it, and their answers into what the form shows. Choosing an instrument replaces the
 * current instrument and product, empties the last quote and starts following the new one; quotes
 * then come back through applyQuote, and refreshDisplay repaints the labels and updates the
 * estimates. The parts read the current instrument, product, quote and volume through callbacks,
 * so those members must be set before a part is told to refresh. Orders go through submitOrder and
 * dialog hand-offs through handOffAllowed, which both run the entry checks before anything leaves
 * the widget.
 */
#include "form/trade/NormalInputWidget.h"

#include "coreWidgets/MessageBoxUtil.h"
#include "form/trade/OrderConfirmDialog.h"
#include "form/trade/OrderEntryInstrumentBox.h"
#include "form/trade/OrderEntryPriceInput.h"
#include "form/trade/OrderEntryQuoteDisplay.h"
#include "form/trade/OrderEntryQuoteFeed.h"
#include "form/trade/OrderEntryVolumeInput.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/StringUtil.h"

#include "ui_NormalInputWidget.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>

#include <easylogging++.h>

#include <algorithm>

namespace {

// What a label shows without a value.
const QString kNoValue = QStringLiteral("—");

OrderEntryQuoteDisplay::Format formatOf(const InstrumentModel &instrument, const ProductModel &product)
{
    // Built anew from the current pair on each use, so the price buttons and the quote labels
    // format by the same tick and decimals. The last field is true only for a Combination
    // instrument.
    return {product.tick, product.tickDecimals, instrument.category == InstrumentModel::Combination};
}

} // namespace

// Member order matters here: m_accounts dereferences m_context.traders, so m_context is declared
// ahead of it and its resolved form must hold a trader data manager. The form has to be set up
// before makeParts hands its controls out, and the parts must exist before connectForm reads the
// submission's actions.
NormalInputWidget::NormalInputWidget(QWidget *parent, const OrderEntryContext &context)
    : QWidget(parent)
    , m_context(context.resolved())
    , ui(std::make_unique<Ui::NormalInputWidgetClass>())
    , m_accounts(*m_context.traders)
{
    ui->setupUi(this);
    // Each order panel shows three lines (price or rule, side, maxima) and
    // keeps room for them in any font.
    const int panelHeight = 3 * fontMetrics().lineSpacing() + 8;
    // Only ever raises the height. With a line spacing of 16 the floor is 3 * 16 + 8 = 56, so a
    // panel designed at 40 grows to 56 and one designed at 70 stays at 70.
    for (QWidget *panel : {ui->frmBuyOuter, ui->frmSellOuter, ui->frmCloseOuter, ui->frmBackhandOuter})
        panel->setMinimumHeight(std::max(panel->minimumHeight(), panelHeight));
    setMinimumWidth(50);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMouseTracking(true);

    // The four callbacks and the dispatch targets are filled in before makeParts, which hands them
    // to the instrument box and the submission.
    showMessage = [this](QMessageBox::Icon icon, const QString &title, const QString &text) {
        MessageBoxUtil::showMessageBox(icon, title, text, this);
    };
    confirmOrder = [this](const OrderRequestModel &request) { return OrderConfirmDialog::confirm(this, request); };
    popupMenu = [](QMenu *menu, const QPoint &globalPos) { menu->popup(globalPos); };
    nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    dispatchTargets.traders = m_context.traders;
    dispatchTargets.engine = m_context.engine;

    makeParts();
    connectForm();
}

// Builds the parts in order of dependence. The estimates' entry callback reads m_quotes, and the
// submission's last callback calls m_estimates, so moving either part ahead of what it reads risks
// a call through a null pointer.
void NormalInputWidget::makeParts()
{
    m_instrumentBox = std::make_unique<OrderEntryInstrumentBox>(
        OrderEntryInstrumentBox::Controls{ui->edtInstrumentID, ui->btnLock, ui->btnSelectUserInstrument,
                                          ui->btnUserInstrument},
        m_context.instruments, this,
        OrderEntryInstrumentBox::Hooks{
            [this] { return m_currentInstrument.instrumentID; },
            [this](const QString &id) { afterInstrumentSelected(id); },
            [this](const QString &id) {
                // This way of picking starts again from one contract, while the callback above
                // keeps the entered volume. The box is set first so that estimates refreshed
                // during the selection already read 1.
                ui->spnVolumeInput->setValue(1);
                afterInstrumentSelected(id);
            },
            [this](QAction *entry) {
                // Connected to the slot itself and not to a lambda, because the slot finds the
                // chosen entry through sender().
                connect(entry, &QAction::triggered, this, &NormalInputWidget::userInstrumentMenuItemTriggered);
            },
            showMessage});
    // The first callback is the one reached from the market-data thread, so it goes through
    // onSimpleQuotePushed, which only emits. The second, for snapshots, may touch the widget
    // directly.
    m_quotes = std::make_unique<OrderEntryQuoteFeed>(
        m_context.regist, m_context.snapshot, m_context.market->getStatus(),
        OrderEntryQuoteFeed::Hooks{[this](const InstrumentQuoteModel &quote) { onSimpleQuotePushed(quote); },
                                   [this](const QString &id, const InstrumentQuoteModel &quote) {
                                       // The user may have moved to another instrument while the
                                       // snapshot was under way; an answer for the earlier one is
                                       // dropped here.
                                       if (id == m_currentInstrument.instrumentID)
                                           applyQuote(quote, true);
                                   },
                                   [this] { emit quoteJobFinished(); }});
    m_display = std::make_unique<OrderEntryQuoteDisplay>(OrderEntryQuoteDisplay::Labels{
        ui->lblMaxPrice, ui->lblMinPrice, ui->lblBuyPrice, ui->lblSellPrice, ui->lblSellOne, ui->lblBuyOne,
        ui->lblSellOneVol, ui->lblBuyOneVol, ui->spnPriceInput});

    const QList<QLabel *> maxima = {ui->lblBuyOpenMax,    ui->lblSellOpenMax,     ui->lblLongCloseMax,
                                    ui->lblShortCloseMax, ui->lblLongBackhandMax, ui->lblShortBackhandMax};
    m_volume = std::make_unique<OrderEntryVolumeInput>(
        ui->spnVolumeInput, this,
        QList<QWidget *>{ui->frmBuyOuter, ui->frmSellOuter, ui->frmCloseOuter, ui->frmBackhandOuter}, maxima);
    // Must exist before the price box gets its provider below: the box converts between text and
    // value through this widget, which forwards both calls to m_price.
    m_price = std::make_unique<OrderEntryPriceInput>(
        OrderEntryPriceInput::Controls{ui->spnPriceInput, ui->btnPriceInput, ui->lblBuyPrice, ui->lblSellPrice},
        OrderEntryPriceInput::Hooks{[this] { return market(); },
                                    [this](double price) {
                                        return OrderEntryQuoteDisplay::priceText(
                                            price, formatOf(m_currentInstrument, m_currentProduct));
                                    },
                                    [this] { refreshDisplay(); }},
        this);
    // The range bounds the box's value, not what its text may show; orders and estimates therefore
    // read the text through enteredVolume.
    ui->spnVolumeInput->setRange(1, 100000);
    ui->spnVolumeInput->setValue(1);
    ui->spnPriceInput->provider = this;
    {
        // Keeps the box silent while its range is set, so the change is not announced as an
        // entered price. The range reaches below zero, so negative prices fit.
        const QSignalBlocker blocker(ui->spnPriceInput);
        ui->spnPriceInput->setRange(-1000000, 1000000);
    }
    ui->spnPriceInput->setEnabled(false);

    m_estimates = std::make_unique<OrderEntryEstimates>(
        m_context, m_accounts,
        OrderEntryEstimates::Labels{ui->lblVolumeTotal, ui->lblBuyOpenMax, ui->lblSellOpenMax, ui->lblLongCloseMax,
                                    ui->lblShortCloseMax, ui->lblLongBackhandMax, ui->lblShortBackhandMax,
                                    ui->labelMargin, ui->labelMarginText, ui->labelCommission,
                                    ui->labelCommissionText, ui->labelCurrencyID, ui->lblBuyPrice,
                                    ui->lblSellPrice},
        [this] {
            // Assembled on every call, so the estimates work with the instrument, quote and volume
            // of that moment and hold no stale set.
            return OrderEntryEstimates::Entry{m_currentInstrument, m_currentProduct, m_quotes->lastQuote(),
                                              enteredVolume()};
        });
    m_estimates->refreshVolumeTotal();
    m_instrumentBox->refreshUserButtons(m_currentInstrument.instrumentID, false);
    // Comes last because its callback refreshes the close maxima through m_estimates and returns
    // the result.
    m_submission = std::make_unique<OrderEntrySubmission>(
        m_context, m_accounts,
        OrderEntrySubmission::Controls{ui->frmCloseOuter, ui->frmBackhandOuter, ui->fastOrderCheckBox},
        OrderEntrySubmission::Prompts{showMessage, confirmOrder, popupMenu, nowMs, dispatchTargets},
        [this] { return m_estimates->refreshCloseMaxima(); }, this);
}

void NormalInputWidget::connectForm()
{
    // A signal of the widget connected to its own slot: the queued connection carries the quote
    // from the emitting thread into the GUI thread's event loop. A direct connection would run
    // applyQuote, and with it the labels, on the market-data thread.
    connect(this, &NormalInputWidget::signalsInstrumentSimpleQuoteReceived, this,
            &NormalInputWidget::slotInstrumentSimpleQuoteReceived, Qt::QueuedConnection);
    // Every text the boxes show, typed or not, reaches the total and the
    // buttons, including what no order takes ("0", "-5", an empty box).
    connect(ui->spnVolumeInput, &OrderVolumeSpinBox::shownTextChanged, this, &NormalInputWidget::volumeValueChanged,
            Qt::QueuedConnection);
    // Being queued, the slot runs only after the box has finished its own update. A click can
    // therefore arrive while a text change is still pending, which is why submitOrder and
    // handOffAllowed take the box's text themselves.
    connect(ui->spnPriceInput, &DoubleSpinBoxPriceEx::shownTextChanged, this, &NormalInputWidget::priceValueChanged,
            Qt::QueuedConnection);
    // The accounts are rebuilt first because the total and the requests are worked out from them;
    // the other order would show figures for the old ratios.
    connect(m_context.traders, &TraderDataManager::tradeRatioChanged, this, [this] {
        m_accounts.rebuild();
        m_estimates->refreshVolumeTotal();
        m_estimates->refreshRequests();
    });

    const OrderEntrySubmission::Actions &actions = m_submission->actions();
    connect(actions.closeLong, &QAction::triggered, this, &NormalInputWidget::closeLongActionTriggered);
    connect(actions.closeShort, &QAction::triggered, this, &NormalInputWidget::closeShortActionTriggered);
    connect(actions.backhandLong, &QAction::triggered, this, &NormalInputWidget::backhandLongActionTriggered);
    connect(actions.backhandShort, &QAction::triggered, this, &NormalInputWidget::backhandShortActionTriggered);
    connect(ui->frmBuyOuter, &FrameEx::mouseClicked, this, &NormalInputWidget::openLongOrderFrameClicked);
    connect(ui->frmSellOuter, &FrameEx::mouseClicked, this, &NormalInputWidget::openShortOrderFrameClicked);
    connect(ui->btnAddCond, &QPushButton::clicked, this, &NormalInputWidget::showCondOrderDialog);
}

// Runs while all parts are still alive, since reset uses both the quote feed and the instrument
// box. The feed is detached after it has been stopped.
NormalInputWidget::~NormalInputWidget()
{
    reset();
    // Quotes and job outcomes still on their way are dropped from here on.
    m_quotes->detach();
}

const InstrumentQuoteModel &NormalInputWidget::lastQuote() const
{
    return m_quotes->lastQuote();
}

int NormalInputWidget::priceType() const
{
    return m_price->type();
}

bool NormalInputWidget::waitingForQuote() const
{
    return m_quotes->waiting();
}

bool NormalInputWidget::quoteRegistered() const
{
    return m_quotes->registered();
}

TypedOrderInput::Market NormalInputWidget::market() const
{
    return TypedOrderInput::marketOf(m_currentInstrument, m_currentProduct.tick, m_currentProduct.tickDecimals,
                                     m_quotes->lastQuote());
}

// Parses the shown text and not the spin box's value, which stays within 1 to 100000 even where
// the text reads "0".
int NormalInputWidget::enteredVolume() const
{
    return TypedOrderInput::volume(ui->spnVolumeInput->text()).volume;
}

// The instrument and its quote.

bool NormalInputWidget::setCurrentInstrument(QString instrumentId, int volume)
{
    // Returns true only when the widget has really moved to another instrument; a locked box
    // refuses the volume as well.
    if (m_instrumentBox->locked())
        return false;
    // Applied before the id is looked at, so an empty, unchanged or unknown id still sets the
    // volume: an empty id with volume 5 puts 5 in the box and returns false. A negative volume
    // leaves the box as it is.
    if (volume >= 0)
        ui->spnVolumeInput->setValue(volume);
    if (instrumentId.isEmpty() || instrumentId == m_currentInstrument.instrumentID)
        return false;
    bool known = false;
    m_context.instruments->getInstrument(instrumentId, &known);
    // The id must be known to the instrument manager and also be listed by the box; either one
    // alone is not enough.
    if (!known || !m_instrumentBox->lists(instrumentId)) {
        LOG(WARNING) << QStringLiteral("设定的合约id不存在:%1").arg(instrumentId);
        return false;
    }
    m_instrumentBox->show(instrumentId);
    return afterInstrumentSelected(instrumentId);
}

bool NormalInputWidget::afterInstrumentSelected(const QString &instrumentId)
{
    // Picking the current instrument again changes nothing, so its quote and registration are
    // kept. After reset the current id is empty and the same instrument can be chosen anew.
    if (instrumentId == m_currentInstrument.instrumentID)
        return false;
    m_quotes->startWaiting();
    const OrderEntryContext::Choice choice = m_context.choiceOf(instrumentId);
    if (!choice.refusal.isEmpty()) {
        showMessage(QMessageBox::Critical, tr("错误"), choice.refusal);
        return false;
    }
    // Both are replaced before any part is refreshed, because the callbacks given to the parts
    // read these members. A refused choice returns above and leaves them untouched.
    m_currentProduct = choice.product;
    m_currentInstrument = choice.instrument;
    m_instrumentBox->refreshUserButtons(instrumentId, m_currentInstrument.category == InstrumentModel::Option);
    ui->lblProductDetail->setText(tr("%1,倍率%2,%3")
                                      .arg(m_currentProduct.name)
                                      .arg(m_currentInstrument.volumeMultiple)
                                      .arg(StringUtil::getExchangeName(m_currentProduct.exchange)));
    m_price->setProduct(m_currentProduct);
    ui->lblMaxPrice->setText(kNoValue);
    ui->lblMinPrice->setText(kNoValue);
    updateCloseVolumeLabels();

    // Clearing first makes the refresh blank the labels; otherwise the former instrument's prices
    // would be painted with the new product's tick. Following starts last, when the widget is
    // ready for the answers.
    m_quotes->clearQuote();
    refreshDisplay();
    m_quotes->follow(instrumentId);
    return true;
}

void NormalInputWidget::reset()
{
    // Whether an instrument was being followed is read from the current id, so this has to come
    // before the id is emptied below.
    m_quotes->stop(!m_currentInstrument.instrumentID.isEmpty());
    m_currentInstrument = InstrumentModel();
    m_currentProduct = ProductModel();
    m_instrumentBox->clear();
}

void NormalInputWidget::onSimpleQuotePushed(const InstrumentQuoteModel &quote)
{
    emit signalsInstrumentSimpleQuoteReceived(quote);
}

void NormalInputWidget::slotInstrumentSimpleQuoteReceived(InstrumentQuoteModel quote)
{
    applyQuote(quote, false);
}

void NormalInputWidget::applyQuote(const InstrumentQuoteModel &quote, bool snapshot)
{
    // Three outcomes: no value means the quote was not taken and nothing happens, false means it
    // was taken without a change that needs painting, true means the display is out of date.
    const std::optional<bool> changed = m_quotes->merge(m_currentInstrument, quote);
    if (!changed)
        return;
    // Told before the repaint, which asks m_price for its type. A snapshot repaints even when
    // merge reports false, whereas a pushed quote with false ends here without touching labels or
    // estimates.
    if (snapshot)
        m_price->snapshotArrived();
    if (snapshot || *changed)
        refreshDisplay();
}

void NormalInputWidget::refreshDisplay()
{
    const InstrumentQuoteModel &quote = m_quotes->lastQuote();
    if (quote.instrumentID.isEmpty())
        m_display->clear();
    else
        m_display->paint(quote, m_price->type(), formatOf(m_currentInstrument, m_currentProduct));
    // Runs with or without a quote, so the estimates also follow when an instrument has just been
    // chosen and its labels are blank.
    m_estimates->refreshRequests();
}

void NormalInputWidget::slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus status)
{
    m_quotes->setMarketStatus(status, !m_currentInstrument.instrumentID.isEmpty());
}

// The selections of the other views.

void NormalInputWidget::slotUpdateSelectedPosition(QString instrumentId)
{
    m_instrumentBox->pickFromView(instrumentId);
}

void NormalInputWidget::slotUpdateSelectedOrder(QString instrumentId)
{
    m_instrumentBox->pickFromView(instrumentId);
}

void NormalInputWidget::slotUpdateSelectedTrade(QString instrumentId)
{
    m_instrumentBox->pickFromView(instrumentId);
}

void NormalInputWidget::slotUpdateSelectedInstrument(InstrumentModel instrument)
{
    m_instrumentBox->pickFromView(instrument.instrumentID);
}

void NormalInputWidget::slotUpdateSelectedUserInstrument(InstrumentModel instrument)
{
    m_instrumentBox->pickFromView(instrument.instrumentID);
}

void NormalInputWidget::slotInstrumentDoubleClicked(InstrumentModel instrument, signed char source, int volume)
{
    // Only the id is taken over; the volume that comes with the double click does not reach the
    // volume box.
    Q_UNUSED(source)
    Q_UNUSED(volume)
    m_instrumentBox->pickFromView(instrument.instrumentID);
}

void NormalInputWidget::slotOptionDoubleClicked(OptionInstrumentModel option, int volume)
{
    Q_UNUSED(volume)
    m_instrumentBox->pickFromView(option.instrumentID);
}

void NormalInputWidget::userInstrumentMenuItemTriggered(bool checked)
{
    // sender() is valid only while a signal is being delivered directly, so this slot must not be
    // called by hand or through a queued connection; the cast then gives null.
    Q_UNUSED(checked)
    m_instrumentBox->pickFromMenu(qobject_cast<QAction *>(sender()));
}

void NormalInputWidget::slotOrderTabBarClicked(int index)
{
    // A click on the first tab lets go of the instrument and also clears the margins;
    // slotSubOrderTabBarClicked does only the former, for index 1.
    if (index != 0)
        return;
    reset();
    m_estimates->clearMargins();
}

void NormalInputWidget::slotSubOrderTabBarClicked(int index)
{
    if (index == 1)
        reset();
}

// The boxes, the labels and the events.

void NormalInputWidget::priceValueChanged(QString text)
{
    m_price->boxTextChanged(text);
}

void NormalInputWidget::volumeValueChanged(QString text)
{
    Q_UNUSED(text)
    ui->spnVolumeInput->findChild<QLineEdit *>()->deselect();
    m_estimates->refreshVolumeTotal();
    m_estimates->refreshMargin();
    m_estimates->refreshCommission();
}

void NormalInputWidget::updateCloseVolumeLabels()
{
    m_estimates->refreshCloseMaxima();
}

int NormalInputWidget::triggerMaxVolumeUpdate(const QString &instrumentId, double price, LOCTradeHedgeType hedge,
                                              LOCTradeDirectionType direction)
{
    return m_estimates->openMaximum(instrumentId, price, hedge, direction);
}

double NormalInputWidget::valueFromText(const QString &text, bool *ok)
{
    return m_price->valueFromText(text, ok);
}

QString NormalInputWidget::textFromValue(double value)
{
    return m_price->textFromValue(value, m_currentProduct);
}

void NormalInputWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshDisplay();
}

void NormalInputWidget::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps Qt from closing the widget, so it is only hidden and can be shown
    // again. The reset stops the quotes meanwhile and leaves no instrument selected.
    event->ignore();
    reset();
    hide();
}

// The submission and the hand-offs.

void NormalInputWidget::setStrategyWidget(LocalStrategyWidget *chooser)
{
    m_submission->setStrategyWidget(chooser);
}

void NormalInputWidget::openLongOrderFrameClicked(QMouseEvent *)
{
    submitOrder(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, false);
}

void NormalInputWidget::openShortOrderFrameClicked(QMouseEvent *)
{
    submitOrder(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Open, false);
}

void NormalInputWidget::closeLongActionTriggered(bool)
{
    // Closing a long position sells and closing a short one buys.
    submitOrder(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, false);
}

void NormalInputWidget::closeShortActionTriggered(bool)
{
    submitOrder(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close, false);
}

void NormalInputWidget::backhandLongActionTriggered(bool)
{
    // Here the direction names the position to reverse and not the order's side: a long one is
    // passed as Buy, although closing it in closeLongActionTriggered passes Sell.
    submitOrder(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close, true);
}

void NormalInputWidget::backhandShortActionTriggered(bool)
{
    submitOrder(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, true);
}

OrderSubmissionPlanner::Entry
NormalInputWidget::enteredEntry(const std::optional<OrderInputRefusal> &priceRefusal) const
{
    OrderSubmissionPlanner::Entry entry;
    entry.hasInstrument = !m_currentInstrument.instrumentID.isEmpty();
    entry.selectedAccounts = m_accounts.count();
    // Without a selected account the total is 0 and totalVolume is not asked. The volume's refusal
    // travels separately below, so the checks can tell a bad entry from missing accounts.
    entry.totalVolume = entry.selectedAccounts > 0 ? m_accounts.totalVolume(enteredVolume()) : 0;
    entry.waitingForQuote = m_quotes->waiting();
    entry.volumeRefusal = TypedOrderInput::volume(ui->spnVolumeInput->text()).refusal;
    entry.priceRefusal = priceRefusal;
    return entry;
}

void NormalInputWidget::submitOrder(LOCTradeDirectionType direction, LOCTradeOffsetType offset, bool backhand)
{
    // Takes what the box shows now, since its last text change may still be waiting in the event
    // queue. Everything below that asks m_price depends on this.
    m_price->takeBoxText();
    // A close-and-reverse takes its prices from the book when it runs.
    const TypedOrderInput::Price priced = backhand ? TypedOrderInput::Price() : m_price->orderPrice(direction);
    // For a close-and-reverse the default price carries no refusal, so the checks then turn on the
    // other fields.
    OrderSubmissionPlanner::Entry entry = enteredEntry(priced.refusal);
    entry.backhand = backhand;
    entry.strategyName = m_submission->strategyName();
    if (!m_submission->admit(entry, true))
        return;
    // Comes after the checks, so a refused order does not alter the buttons, and before the
    // request, whose price is read from the button's text.
    if (!backhand)
        m_price->showOrderPrice(direction, priced);

    // The request takes its own instrument and product, so it stays consistent if quotes or a new
    // selection come in while the confirmation dialog is open.
    OrderRequestModel request;
    request.instrumentId = m_currentInstrument.instrumentID;
    request.direction = direction;
    request.offset = offset;
    request.backhand = backhand;
    request.instrument = m_currentInstrument;
    request.product = m_currentProduct;
    // Read back from the button, so the order carries the price at the precision the user sees.
    request.price = OrderSubmissionPlanner::requestPrice(m_price->buttonText(direction));
    m_submission->submit(request, enteredVolume());
}

OrderInputModel NormalInputWidget::enteredOrder() const
{
    OrderInputModel order;
    // The ratio each account's share is made of, 1 with ratio ordering off:
    // the dialogs apply what they are handed and read no switch of their own.
    for (const OrderSubmissionPlanner::Candidate &account : m_accounts.candidates())
        order.accounts.append({account.key, account.name, account.ratio});
    order.instrumentId = m_currentInstrument.instrumentID;
    order.volume = enteredVolume();
    order.priceType = OrderInputModel::priceTypeOfChoice(m_price->type());
    // Only this price type carries a number; for the others order.price keeps its default.
    if (order.priceType == '5')
        order.price = m_price->typedPrice().price;
    return order;
}

bool NormalInputWidget::handOffAllowed()
{
    m_price->takeBoxText();
    // A typed price the dialogs would start from is held to the typed-price
    // rule and the day's limits now; the named prices are priced when the
    // order goes out.
    const std::optional<TypedOrderInput::Price> typed = m_price->typedOrderPrice();
    // Without a typed price no refusal is passed, so a named price type cannot fail here on its
    // price. Unlike submitOrder, the entry has no strategy name and the second argument is false.
    if (!m_submission->admit(enteredEntry(typed ? typed->refusal : std::nullopt), false))
        return false;
    if (typed)
        m_price->showTyped(*typed);
    return true;
}

void NormalInputWidget::showGridOrderDialog()
{
    // The checks run first, so a refusal is reported even when no dialog is installed. Testing the
    // callback matters because calling an empty std::function throws.
    if (handOffAllowed() && openGridOrderDialog)
        openGridOrderDialog(enteredOrder());
}

void NormalInputWidget::showCondOrderDialog()
{
    if (handOffAllowed() && openCondOrderDialog)
        openCondOrderDialog(enteredOrder());
}
