#include "form/trade/NormalInputWidget.h"

#include "coreWidgets/MessageBoxUtil.h"
#include "form/market/QuoteListenerLink.h"
#include "form/market/QuoteTaskQueue.h"
#include "form/trade/OrderConfirmDialog.h"
#include "form/trade/OrderEntryPlanner.h"
#include "form/trade/OrderSubmissionPlanner.h"
#include "form/trade/PriceTypeText.h"
#include "form/trade/QuoteJobChannel.h"
#include "form/trade/RateRequestPlanner.h"
#include "form/trade/SelectedAccountPositions.h"
#include "form/trade/QuoteRegistrationJobs.h"
#include "form/trade/UserInstrumentButtons.h"
#include "form/trade/VolumeInputPopup.h"
#include "form/trade/VolumePopupPlacement.h"
#include "localStrategy/widgets/LocalStrategyWidget.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/CodeText.h"
#include "util/LogManager.h"
#include "util/StringUtil.h"

#include "ui_NormalInputWidget.h"

#include <QCloseEvent>
#include <QCompleter>
#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>

#include <easylogging++.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMarketReady = MarketManager::MarketManagerStatus_Ready;
const QString kNoValue = QStringLiteral("—");
const QString kNoMaximum = QStringLiteral("<=—");
const char kHaveBackColor[] = "HaveBackColor";

// A maximum's caption: "<=%1", "<=—" when no account can tell.
QString caption(int volume)
{
    return volume < 0 ? kNoMaximum : QStringLiteral("<=%1").arg(volume);
}

QLineEdit *editorOf(QAbstractSpinBox *box)
{
    return box->findChild<QLineEdit *>();
}

} // namespace

NormalInputWidget::NormalInputWidget(QWidget *parent, const OrderEntryContext &context)
    : QWidget(parent)
    , m_context(context.resolved())
    , m_rates(
          m_context.engine,
          [this] {
              refreshOpenMaxima();
              refreshMarginLabel();
          },
          [this] { refreshCommissionLabel(); })
    , ui(std::make_unique<Ui::NormalInputWidgetClass>())
{
    ui->setupUi(this);
    // Each order panel shows three lines (price or rule, side, maxima) and
    // keeps room for them in any font.
    const int panelHeight = 3 * fontMetrics().lineSpacing() + 8;
    for (QWidget *panel : {ui->frmBuyOuter, ui->frmSellOuter, ui->frmCloseOuter, ui->frmBackhandOuter})
        panel->setMinimumHeight(std::max(panel->minimumHeight(), panelHeight));
    setMinimumWidth(50);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMouseTracking(true);
    showMessage = [this](QMessageBox::Icon icon, const QString &title, const QString &text) {
        MessageBoxUtil::showMessageBox(icon, title, text, this);
    };

    connect(this, &NormalInputWidget::signalsInstrumentSimpleQuoteReceived, this,
            &NormalInputWidget::slotInstrumentSimpleQuoteReceived, Qt::QueuedConnection);
    installEventFilter(this);
    for (QLabel *caption : {ui->lblBuyOpenMax, ui->lblSellOpenMax, ui->lblLongCloseMax, ui->lblShortCloseMax,
                            ui->lblLongBackhandMax, ui->lblShortBackhandMax})
        caption->installEventFilter(this);
    setUpInstrumentEntry();
    m_marketStatus = m_context.market->getStatus();
    setUpPriceAndVolume();
    connect(m_context.traders, &TraderDataManager::tradeRatioChanged, this,
            &NormalInputWidget::rebuildSelectedAccounts);
    m_userInstruments->refresh(m_currentInstrument.instrumentID, isOption());
    setupSubmission();

    m_link = std::make_shared<QuoteListenerLink>(this, [this](const InstrumentQuoteModel &quote) {
        onSimpleQuotePushed(quote);
    });
    m_outcomes = std::make_shared<QuoteJobChannel>(this, "takeQuoteJobOutcomes");
    m_queue = QuoteTaskQueue::create();
}

void NormalInputWidget::setUpInstrumentEntry()
{
    connect(ui->btnLock, &QPushButton::toggled, ui->edtInstrumentID, [this](bool locked) {
        ui->edtInstrumentID->setEnabled(!locked);
    });
    m_userInstruments = new UserInstrumentButtons(
        ui->btnSelectUserInstrument, ui->btnUserInstrument, m_context.instruments, this, [this](QAction *entry) {
            connect(entry, &QAction::triggered, this, &NormalInputWidget::userInstrumentMenuItemTriggered);
        });

    m_instrumentIds = m_context.instruments->instruments().keys();
    auto *completer = new QCompleter(m_instrumentIds, this);
    ui->edtInstrumentID->setCompleter(completer);
    connect(completer, qOverload<const QString &>(&QCompleter::activated), this,
            &NormalInputWidget::instrumentEditingFinished);
    connect(ui->edtInstrumentID, &QLineEdit::editingFinished, this, &NormalInputWidget::instrumentEditingFinished);
}

void NormalInputWidget::setUpPriceAndVolume()
{
    m_volumePopup = new VolumeInputPopup(this);
    m_volumePopup->setFixedSize(120, 120);
    m_volumePopup->hide();
    m_volumePopup->setVolumeBox(ui->spnVolumeInput);
    connect(m_volumePopup, &VolumeInputPopup::volumeSelected, ui->spnVolumeInput, &QSpinBox::setValue);
    editorOf(ui->spnVolumeInput)->installEventFilter(this);

    m_priceTypeMenu = new QMenu(this);
    for (int type = 0; type < kNamedPriceTypeCount; ++type) {
        QAction *action = m_priceTypeMenu->addAction(priceTypeText(type));
        connect(action, &QAction::triggered, this, [this, type] { setPriceType(type); });
    }
    connect(ui->btnPriceInput, &QPushButton::clicked, this, [this] {
        QPushButton *button = ui->btnPriceInput;
        m_priceTypeMenu->popup(button->mapToGlobal(QPoint(button->width() / 2, -button->height() / 2)));
    });

    ui->spnVolumeInput->setRange(1, 100000);
    ui->spnVolumeInput->setValue(1);
    ui->spnPriceInput->provider = this;
    {
        const QSignalBlocker blocker(ui->spnPriceInput);
        ui->spnPriceInput->setRange(-1000000, 1000000);
    }
    ui->spnPriceInput->setEnabled(false);
    // Every text the boxes show, typed or not, reaches the total and the
    // buttons, including what no order takes ("0", "-5", an empty box).
    connect(ui->spnVolumeInput, &OrderVolumeSpinBox::shownTextChanged, this, &NormalInputWidget::volumeValueChanged,
            Qt::QueuedConnection);
    connect(ui->spnPriceInput, &DoubleSpinBoxPriceEx::shownTextChanged, this, &NormalInputWidget::priceValueChanged,
            Qt::QueuedConnection);
    // What the trader types is the price from the first key on, so a quote
    // arriving meanwhile never writes a named price over it.
    connect(ui->spnPriceInput, &DoubleSpinBoxPriceEx::textTyped, this, [this](const QString &text) {
        m_priceType = OrderEntryPlanner::TypedPrice;
        for (int type = 0; type < kNamedPriceTypeCount; ++type) {
            if (text == priceTypeText(type))
                m_priceType = type;
        }
    });
    // The arrows and the wheel step from the last price a named price is
    // worth, and what they write is a typed price.
    connect(ui->spnPriceInput, &DoubleSpinBoxPriceEx::aboutToStep, this, [this] {
        if (!isNamedPrice())
            return;
        m_priceType = OrderEntryPlanner::TypedPrice;
        const QSignalBlocker blocker(ui->spnPriceInput);
        ui->spnPriceInput->setValue(m_lastQuote.lastPrice);
    });
    connect(ui->spnPriceInput, &QAbstractSpinBox::editingFinished, this, [this] {
        if (m_priceType == OrderEntryPlanner::TypedPrice)
            showTypedPrice(typedPrice());
    });
    refreshVolumeTotal();
}

NormalInputWidget::~NormalInputWidget()
{
    reset();
    // Quotes and job outcomes still on their way are dropped from here on.
    m_link->detach();
    m_outcomes->detach();
}

bool NormalInputWidget::setCurrentInstrument(QString instrumentId, int volume)
{
    if (!ui->edtInstrumentID->isEnabled())
        return false;
    if (volume >= 0)
        ui->spnVolumeInput->setValue(volume);
    if (instrumentId.isEmpty() || instrumentId == m_currentInstrument.instrumentID)
        return false;
    bool known = false;
    m_context.instruments->getInstrument(instrumentId, &known);
    if (!known || !m_instrumentIds.contains(instrumentId)) {
        LOG(WARNING) << QStringLiteral("设定的合约id不存在:%1").arg(instrumentId);
        return false;
    }
    ui->edtInstrumentID->setText(instrumentId);
    return afterInstrumentSelected(instrumentId);
}

bool NormalInputWidget::afterInstrumentSelected(const QString &instrumentId)
{
    if (instrumentId == m_currentInstrument.instrumentID)
        return false;
    m_waitingForQuote = true;
    const OrderEntryContext::Choice choice = m_context.choiceOf(instrumentId);
    if (!choice.refusal.isEmpty()) {
        showMessage(QMessageBox::Critical, tr("错误"), choice.refusal);
        return false;
    }
    const InstrumentModel &instrument = choice.instrument;
    const ProductModel &product = choice.product;
    m_currentProduct = product;
    m_currentInstrument = instrument;
    m_userInstruments->refresh(m_currentInstrument.instrumentID, isOption());
    ui->lblProductDetail->setText(tr("%1,倍率%2,%3")
                                      .arg(product.name)
                                      .arg(instrument.volumeMultiple)
                                      .arg(StringUtil::getExchangeName(product.exchange)));
    {
        const QSignalBlocker blocker(ui->spnPriceInput);
        ui->spnPriceInput->setDecimals(product.tickDecimals);
        ui->spnPriceInput->setSingleStep(product.tick);
    }
    ui->spnPriceInput->setEnabled(true);
    ui->lblMaxPrice->setText(kNoValue);
    ui->lblMinPrice->setText(kNoValue);
    updateCloseVolumeLabels();

    // The previous instrument's quote never shows under the new one.
    m_lastQuote = InstrumentQuoteModel();
    refreshDisplay();
    if (m_marketStatus == kMarketReady) {
        registerQuote(instrumentId);
        requestSnapshot(instrumentId);
    } else {
        // Nothing is registered now; the previous instrument's pushes are
        // withdrawn all the same.
        if (!m_registeredId.isEmpty()) {
            QuoteRegistrationJobs::deregisterQuote(*m_queue, m_context.regist, m_link, m_registeredId);
            m_registeredId.clear();
        }
        m_quoteRegistered = false;
    }
    return true;
}

void NormalInputWidget::registerQuote(const QString &instrumentId)
{
    const QString previous = m_registeredId;
    m_registeredId = instrumentId;
    m_quoteRegistered = false;
    QuoteRegistrationJobs::registerQuote(*m_queue, m_context.regist, m_link, m_outcomes, previous, instrumentId);
}

void NormalInputWidget::requestSnapshot(const QString &instrumentId)
{
    QuoteRegistrationJobs::requestSnapshot(*m_queue, m_context.snapshot, m_outcomes, instrumentId);
}

void NormalInputWidget::takeQuoteJobOutcomes()
{
    for (const QuoteJobOutcome &outcome : m_outcomes->take()) {
        if (outcome.kind == QuoteJobOutcome::Registration) {
            QuoteRegistrationJobs::applyRegistration(outcome, m_registeredId, m_quoteRegistered);
        } else if (outcome.quote && outcome.instrumentId == m_currentInstrument.instrumentID) {
            applyQuote(*outcome.quote, true);
        }
        emit quoteJobFinished();
    }
}

void NormalInputWidget::reset()
{
    if (!m_currentInstrument.instrumentID.isEmpty() && !m_registeredId.isEmpty()) {
        QuoteRegistrationJobs::deregisterQuote(*m_queue, m_context.regist, m_link, m_registeredId);
    }
    m_registeredId.clear();
    m_currentInstrument = InstrumentModel();
    m_currentProduct = ProductModel();
    m_quoteRegistered = false;
    ui->edtInstrumentID->clear();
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
    if (!OrderEntryPlanner::quoteCounts(m_currentInstrument, quote))
        return;
    m_waitingForQuote = false;
    m_lastQuote.instrumentID = quote.instrumentID;
    const bool changed = m_lastQuote.mergeQuote(quote);
    if (snapshot) {
        if (m_priceType == OrderEntryPlanner::TypedPrice)
            m_priceType = OrderEntryPlanner::CounterPrice;
        refreshDisplay();
        return;
    }
    if (changed)
        refreshDisplay();
}

QString NormalInputWidget::priceText(double price, bool limit) const
{
    return OrderEntryPlanner::priceText(price, decimals(), isCombination(), limit);
}

void NormalInputWidget::setPriceLabel(QLabel *label, double price)
{
    const QString text = priceText(price);
    label->setProperty(kHaveBackColor, text != label->text());
    label->setText(text);
    label->style()->unpolish(label);
    label->style()->polish(label);
}

void NormalInputWidget::refreshDisplay()
{
    if (m_lastQuote.instrumentID.isEmpty()) {
        for (QLabel *label : {ui->lblMaxPrice, ui->lblMinPrice, ui->lblBuyPrice, ui->lblSellPrice, ui->lblSellOne,
                              ui->lblBuyOne, ui->lblSellOneVol, ui->lblBuyOneVol})
            label->setText(kNoValue);
        ui->spnPriceInput->setEnabled(false);
        refreshRateRequests();
        return;
    }
    ui->lblMaxPrice->setText(priceText(m_lastQuote.upperLimitPrice, true));
    ui->lblMinPrice->setText(priceText(m_lastQuote.lowerLimitPrice, true));
    ui->spnPriceInput->setEnabled(true);
    if (const auto prices = OrderEntryPlanner::orderPrices(m_priceType, m_lastQuote, m_currentProduct.tick)) {
        if (m_priceType == OrderEntryPlanner::MarketPrice) {
            ui->lblBuyPrice->setText(priceText(prices->buy));
            ui->lblSellPrice->setText(priceText(prices->sell));
        } else {
            setPriceLabel(ui->lblBuyPrice, prices->buy);
            setPriceLabel(ui->lblSellPrice, prices->sell);
        }
        // Written only when it changes: a quote rewriting it would drop the
        // trader's selection in it and the cursor.
        QLineEdit *editor = editorOf(ui->spnPriceInput);
        if (editor->text() != priceTypeText(m_priceType))
            editor->setText(priceTypeText(m_priceType));
    }
    const auto volumeText = [this](int volume) {
        if (isCombination() && volume == InstrumentQuoteModel::absentVolume)
            return kNoValue;
        return QStringLiteral("%1").arg(volume, 5);
    };
    ui->lblSellOne->setText(tr("卖一  %1").arg(priceText(m_lastQuote.askPrice1)));
    ui->lblSellOneVol->setText(volumeText(m_lastQuote.askVolume1));
    ui->lblBuyOne->setText(tr("买一  %1").arg(priceText(m_lastQuote.bidPrice1)));
    ui->lblBuyOneVol->setText(volumeText(m_lastQuote.bidVolume1));
    refreshRateRequests();
}

void NormalInputWidget::setPriceType(int type)
{
    m_priceType = type;
    refreshDisplay();
}

void NormalInputWidget::priceValueChanged(QString text)
{
    editorOf(ui->spnPriceInput)->deselect();
    for (int type = 0; type < kNamedPriceTypeCount; ++type) {
        if (text == priceTypeText(type))
            return;
    }
    m_priceType = OrderEntryPlanner::TypedPrice;
    // The buttons show the price an order would go at: the typed one on the
    // tick, or what was typed when no order takes it.
    const TypedOrderInput::Price typed = typedPrice();
    const QString shown = typed.refusal ? text : priceText(typed.price);
    ui->lblBuyPrice->setText(shown);
    ui->lblSellPrice->setText(shown);
}

TypedOrderInput NormalInputWidget::typedInput() const
{
    return TypedOrderInput(TypedOrderInput::marketOf(m_currentInstrument, m_currentProduct.tick,
                                                     m_currentProduct.tickDecimals, m_lastQuote));
}

TypedOrderInput::Price NormalInputWidget::typedPrice() const
{
    return typedInput().typedPrice(editorOf(ui->spnPriceInput)->text());
}

TypedOrderInput::Price NormalInputWidget::orderPrice(LOCTradeDirectionType direction) const
{
    if (m_priceType == OrderEntryPlanner::TypedPrice)
        return typedInput().orderPrice(editorOf(ui->spnPriceInput)->text());
    std::optional<double> named;
    if (const auto prices = OrderEntryPlanner::orderPrices(m_priceType, m_lastQuote, m_currentProduct.tick))
        named = direction == LOCTradeDirectionType_Buy ? prices->buy : prices->sell;
    return typedInput().orderPrice(named);
}

void NormalInputWidget::showTypedPrice(const TypedOrderInput::Price &typed)
{
    if (typed.refusal)
        return;
    // The box, the buttons, the confirmation and the order carry one price.
    ui->spnPriceInput->setValue(typed.price);
    ui->lblBuyPrice->setText(priceText(typed.price));
    ui->lblSellPrice->setText(priceText(typed.price));
}

void NormalInputWidget::volumeValueChanged(QString text)
{
    Q_UNUSED(text)
    editorOf(ui->spnVolumeInput)->deselect();
    refreshVolumeTotal();
    refreshMarginLabel();
    refreshCommissionLabel();
}

void NormalInputWidget::refreshVolumeTotal()
{
    ui->lblVolumeTotal->setText(tr("共%1手").arg(enteredTotalVolume()));
}

void NormalInputWidget::rebuildSelectedAccounts()
{
    m_selectedAccounts.clear();
    for (const TraderData *account : m_context.traders->getSelectedTraderData())
        m_selectedAccounts.append(account->tradeId);
    refreshVolumeTotal();
    refreshRateRequests();
}

bool NormalInputWidget::isNamedPrice() const
{
    return m_priceType >= 0 && m_priceType < kNamedPriceTypeCount;
}

bool NormalInputWidget::isCombination() const
{
    return m_currentInstrument.category == InstrumentModel::Combination;
}

bool NormalInputWidget::isOption() const
{
    return m_currentInstrument.category == InstrumentModel::Option;
}

int NormalInputWidget::decimals() const
{
    return m_currentProduct.tickDecimals;
}

double NormalInputWidget::valueFromText(const QString &text, bool *ok)
{
    const bool haveQuote = !m_lastQuote.instrumentID.isEmpty();
    if (ok)
        *ok = haveQuote;
    if (haveQuote) {
        for (int type = 0; type < kNamedPriceTypeCount; ++type) {
            if (text == priceTypeText(type))
                return m_lastQuote.lastPrice;
        }
    }
    return -1.0;
}

QString NormalInputWidget::textFromValue(double value)
{
    // Qt writes the box from its value when the box is left, when a message
    // box or the confirmation takes the window's activation, on Enter: the
    // value a named price stood for when it was last written. A named price
    // stays named, and is priced when the order goes.
    if (isNamedPrice())
        return priceTypeText(m_priceType);
    if (m_currentProduct.productID.isEmpty())
        return QString::number(value, 'g', 6);
    // Rounded: a cut wrote 3990.9 as 3990.
    if (m_currentProduct.tickDecimals == 0)
        return QString::number(std::llround(value));
    return formatPriceText(value, m_currentProduct.tickDecimals, false);
}

void NormalInputWidget::updateCloseVolumeLabels()
{
    const QString id = m_currentInstrument.instrumentID;
    if (id.isEmpty())
        return;
    QList<TraderData *> accounts;
    for (const QString &key : m_selectedAccounts)
        accounts.append(m_context.traders->getAccount(key));
    const OrderEntryPlanner::ClosableVolumes closable =
        SelectedAccountPositions::closable(*m_context.traders, *m_context.combinations, accounts, id);
    ui->lblLongCloseMax->setText(caption(closable.longVolume));
    ui->lblLongBackhandMax->setText(caption(closable.longVolume));
    ui->lblShortCloseMax->setText(caption(closable.shortVolume));
    ui->lblShortBackhandMax->setText(caption(closable.shortVolume));
}

void NormalInputWidget::refreshRateRequests()
{
    const QString id = m_currentInstrument.instrumentID;
    if (id.isEmpty())
        return;
    const bool estimates = !isOption() && !isCombination();
    for (QWidget *label : {static_cast<QWidget *>(ui->labelMargin), static_cast<QWidget *>(ui->labelMarginText),
                           static_cast<QWidget *>(ui->labelCommission),
                           static_cast<QWidget *>(ui->labelCommissionText),
                           static_cast<QWidget *>(ui->labelCurrencyID)})
        label->setVisible(estimates);
    if (!estimates)
        return;
    if (m_selectedAccounts.isEmpty()) {
        for (QLabel *caption : {ui->lblBuyOpenMax, ui->lblSellOpenMax, ui->lblLongCloseMax, ui->lblShortCloseMax,
                                ui->lblLongBackhandMax, ui->lblShortBackhandMax})
            caption->setText(kNoMaximum);
        ui->labelMargin->setText(kNoValue);
        ui->labelCommission->setText(kNoValue);
        ui->labelCurrencyID->clear();
        return;
    }
    const RateRequestPlanner::Plan plan = m_rates.plan(m_currentInstrument, *m_context.traders, m_selectedAccounts);
    if (!plan.margins.isEmpty()) {
        ui->labelMargin->clear();
        ui->labelCurrencyID->clear();
    }
    m_rates.request(plan, m_selectedAccounts);
    if (plan.marginKnown) {
        refreshOpenMaxima();
        refreshMarginLabel();
    }
    if (plan.commissionKnown)
        refreshCommissionLabel();
}

int NormalInputWidget::triggerMaxVolumeUpdate(const QString &instrumentId, double price, LOCTradeHedgeType hedge,
                                              LOCTradeDirectionType direction)
{
    bool found = false;
    const InstrumentModel instrument = m_context.instruments->getInstrument(instrumentId, &found);
    if (!found) {
        LOG(ERROR) << QStringLiteral("未能找到合约%1的基本信息").arg(instrumentId);
        return -1;
    }
    QList<OrderEntryPlanner::OpenCapacity> accounts;
    for (const QString &key : m_selectedAccounts) {
        const TraderData *account = m_context.traders->getAccount(key);
        if (!account || account->status != TraderStatus_Normal)
            continue;
        if (const MarginRateCacheItem *item = m_rates.loadedMargin(key, instrument.productID, hedge))
            accounts.append({account->tradingAccount.available, item->exchangeRate, item->rate});
    }
    return OrderEntryPlanner::openMaximum(instrument.volumeMultiple, price, direction, accounts);
}

void NormalInputWidget::refreshOpenMaxima()
{
    const QString id = m_currentInstrument.instrumentID;
    ui->lblBuyOpenMax->setText(caption(triggerMaxVolumeUpdate(id, ui->lblBuyPrice->text().toDouble(),
                                                              LOCTradeHedgeType_Speculation,
                                                              LOCTradeDirectionType_Buy)));
    ui->lblSellOpenMax->setText(caption(triggerMaxVolumeUpdate(id, ui->lblSellPrice->text().toDouble(),
                                                               LOCTradeHedgeType_Speculation,
                                                               LOCTradeDirectionType_Sell)));
}

void NormalInputWidget::refreshMarginLabel()
{
    if (m_lastQuote.instrumentID.isEmpty() || m_currentInstrument.category != InstrumentModel::Futures)
        return;
    if (const MarginRateCacheItem *item = m_rates.productMargin(m_currentProduct.productID)) {
        const double margin = OrderEntryPlanner::marginEstimate(enteredVolume(), m_lastQuote.lastPrice,
                                                                m_currentInstrument.volumeMultiple, item->rate);
        ui->labelMargin->setText(QString::number(margin, 'f', 2));
        ui->labelCurrencyID->setText(item->currencyId);
    }
}

void NormalInputWidget::refreshCommissionLabel()
{
    if (m_lastQuote.instrumentID.isEmpty() || m_currentInstrument.category != InstrumentModel::Futures)
        return;
    if (const CommissionRateCacheItem *item = m_rates.instrumentCommission(m_currentInstrument.instrumentID)) {
        const double commission = OrderEntryPlanner::commissionEstimate(
            enteredVolume(), m_lastQuote.lastPrice, m_currentInstrument.volumeMultiple, item->rate);
        ui->labelCommission->setText(QString::number(commission, 'f', 2));
    }
}

void NormalInputWidget::userInstrumentMenuItemTriggered(bool checked)
{
    Q_UNUSED(checked)
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || !ui->edtInstrumentID->isEnabled())
        return;
    const QString id = action->data().toString();
    if (id.isEmpty() || id == m_currentInstrument.instrumentID || !m_instrumentIds.contains(id))
        return;
    ui->edtInstrumentID->setText(id);
    ui->spnVolumeInput->setValue(1);
    afterInstrumentSelected(id);
}

void NormalInputWidget::selectFromView(const QString &instrumentId)
{
    if (!isVisible())
        return;
    setWindowState(Qt::WindowNoState);
    raise();
    if (!ui->edtInstrumentID->isEnabled())
        return;
    if (instrumentId == m_currentInstrument.instrumentID || !m_instrumentIds.contains(instrumentId))
        return;
    ui->edtInstrumentID->setText(instrumentId);
    ui->spnVolumeInput->setValue(1);
    afterInstrumentSelected(instrumentId);
}

void NormalInputWidget::slotUpdateSelectedPosition(QString instrumentId)
{
    selectFromView(instrumentId);
}

void NormalInputWidget::slotUpdateSelectedOrder(QString instrumentId)
{
    selectFromView(instrumentId);
}

void NormalInputWidget::slotUpdateSelectedTrade(QString instrumentId)
{
    selectFromView(instrumentId);
}

void NormalInputWidget::slotUpdateSelectedInstrument(InstrumentModel instrument)
{
    selectFromView(instrument.instrumentID);
}

void NormalInputWidget::slotUpdateSelectedUserInstrument(InstrumentModel instrument)
{
    selectFromView(instrument.instrumentID);
}

void NormalInputWidget::slotInstrumentDoubleClicked(InstrumentModel instrument, signed char source, int volume)
{
    Q_UNUSED(source)
    Q_UNUSED(volume)
    selectFromView(instrument.instrumentID);
}

void NormalInputWidget::slotOptionDoubleClicked(OptionInstrumentModel option, int volume)
{
    Q_UNUSED(volume)
    selectFromView(option.instrumentID);
}

void NormalInputWidget::slotOrderTabBarClicked(int index)
{
    if (index != 0)
        return;
    reset();
    m_rates.clearMargins();
}

void NormalInputWidget::slotSubOrderTabBarClicked(int index)
{
    if (index == 1)
        reset();
}

void NormalInputWidget::slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus status)
{
    const bool left = m_marketStatus == kMarketReady && status != kMarketReady;
    m_marketStatus = status;
    if (left && !m_currentInstrument.instrumentID.isEmpty())
        m_lastQuote.updateTime = 0;
}

void NormalInputWidget::instrumentEditingFinished()
{
    const QString text = ui->edtInstrumentID->text();
    if (text.isEmpty())
        return;
    if (m_instrumentIds.contains(text)) {
        afterInstrumentSelected(text);
        return;
    }
    ui->edtInstrumentID->setText(m_currentInstrument.instrumentID);
    showMessage(QMessageBox::Information, tr("合约输入错误"), tr("输入的合约: %1 不存在").arg(text));
}

void NormalInputWidget::showVolumePopup()
{
    const auto rectIn = [this](const QWidget *child) { return QRect(child->mapTo(this, QPoint(0, 0)), child->size()); };
    const auto at = VolumePopupPlacement::place(
        rectIn(ui->spnVolumeInput), m_volumePopup->size(), rect(),
        {rectIn(ui->frmBuyOuter), rectIn(ui->frmSellOuter), rectIn(ui->frmCloseOuter), rectIn(ui->frmBackhandOuter)});
    if (!at)
        return;
    m_volumePopup->move(*at);
    m_volumePopup->show();
    m_volumePopup->raise();
}

bool NormalInputWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == editorOf(ui->spnVolumeInput)) {
        showVolumePopup();
    } else if (event->type() == QEvent::MouseMove && watched == this) {
        m_volumePopup->hide();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (auto *caption = qobject_cast<QLabel *>(watched)) {
            if (const auto volume = OrderEntryPlanner::captionVolume(caption->text()))
                ui->spnVolumeInput->setValue(*volume);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NormalInputWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshDisplay();
}

void NormalInputWidget::closeEvent(QCloseEvent *event)
{
    event->ignore();
    reset();
    hide();
}

void NormalInputWidget::setupSubmission()
{
    confirmOrder = [this](const OrderRequestModel &request) -> std::optional<QList<AccountOrderItem>> {
        OrderConfirmDialog dialog(this);
        dialog.setOrderData(request);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.resultItems;
    };
    popupMenu = [](QMenu *menu, const QPoint &globalPos) { menu->popup(globalPos); };
    nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    dispatchTargets.traders = m_context.traders;
    dispatchTargets.engine = m_context.engine;

    m_closeMenu = new QMenu(this);
    connect(m_closeMenu->addAction(tr("平多仓")), &QAction::triggered, this,
            &NormalInputWidget::closeLongActionTriggered);
    connect(m_closeMenu->addAction(tr("平空仓")), &QAction::triggered, this,
            &NormalInputWidget::closeShortActionTriggered);
    m_backhandMenu = new QMenu(this);
    connect(m_backhandMenu->addAction(tr("反手多仓")), &QAction::triggered, this,
            &NormalInputWidget::backhandLongActionTriggered);
    connect(m_backhandMenu->addAction(tr("反手空仓")), &QAction::triggered, this,
            &NormalInputWidget::backhandShortActionTriggered);

    connect(ui->frmBuyOuter, &FrameEx::mouseClicked, this, &NormalInputWidget::openLongOrderFrameClicked);
    connect(ui->frmSellOuter, &FrameEx::mouseClicked, this, &NormalInputWidget::openShortOrderFrameClicked);
    connect(ui->frmCloseOuter, &FrameEx::mouseClicked, this, [this] { closePanelClicked(false); });
    connect(ui->frmBackhandOuter, &FrameEx::mouseClicked, this, [this] { closePanelClicked(true); });
    connect(ui->fastOrderCheckBox, &QCheckBox::clicked, this,
            [this](bool checked) { m_confirmBeforeSend = !checked; });
    connect(ui->btnAddCond, &QPushButton::clicked, this, &NormalInputWidget::showCondOrderDialog);
}

void NormalInputWidget::setStrategyWidget(LocalStrategyWidget *chooser)
{
    m_strategyWidget = chooser;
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
    submitOrder(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, false);
}

void NormalInputWidget::closeShortActionTriggered(bool)
{
    submitOrder(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close, false);
}

void NormalInputWidget::backhandLongActionTriggered(bool)
{
    submitOrder(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close, true);
}

void NormalInputWidget::backhandShortActionTriggered(bool)
{
    submitOrder(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, true);
}

void NormalInputWidget::closePanelClicked(bool backhand)
{
    if (m_currentInstrument.instrumentID.isEmpty()) {
        showMessage(QMessageBox::Critical, tr("合约错误"), tr("尚未选定合约"));
        return;
    }
    updateCloseVolumeLabels();
    const int longVolume = OrderEntryPlanner::captionVolume(ui->lblLongCloseMax->text()).value_or(-1);
    const int shortVolume = OrderEntryPlanner::captionVolume(ui->lblShortCloseMax->text()).value_or(-1);
    if (longVolume < 1 && shortVolume < 1) {
        if (backhand)
            showMessage(QMessageBox::Critical, tr("反手错误"), tr("选定合约没有可反手仓位"));
        else
            showMessage(QMessageBox::Critical, tr("平仓错误"), tr("选定合约没有可平仓位"));
        return;
    }
    if (shortVolume < 1) {
        if (backhand)
            backhandLongActionTriggered(false);
        else
            closeLongActionTriggered(false);
        return;
    }
    if (longVolume < 1) {
        if (backhand)
            backhandShortActionTriggered(false);
        else
            closeShortActionTriggered(false);
        return;
    }
    QWidget *panel = backhand ? static_cast<QWidget *>(ui->frmBackhandOuter) : ui->frmCloseOuter;
    QMenu *menu = backhand ? m_backhandMenu : m_closeMenu;
    for (QAction *action : menu->actions())
        action->setEnabled(true);
    popupMenu(menu, panel->mapToGlobal(panel->rect().center()));
}

int NormalInputWidget::enteredVolume() const
{
    return TypedOrderInput::volume(ui->spnVolumeInput->text()).volume;
}

int NormalInputWidget::enteredTotalVolume() const
{
    QList<double> ratios;
    for (const QString &key : m_selectedAccounts) {
        if (const TraderData *account = m_context.traders->getAccount(key))
            ratios.append(account->account.ratio);
    }
    return OrderEntryPlanner::totalVolume(enteredVolume(), ratios, m_context.traders->ratioOrderEnabled.load());
}

bool NormalInputWidget::entryAllowed(bool backhand, const QString &strategyName, bool repeatGuard,
                                     const std::optional<OrderInputRefusal> &priceRefusal)
{
    OrderSubmissionPlanner::Entry entry;
    entry.hasInstrument = !m_currentInstrument.instrumentID.isEmpty();
    entry.selectedAccounts = m_selectedAccounts.size();
    entry.totalVolume = entry.selectedAccounts > 0 ? enteredTotalVolume() : 0;
    entry.waitingForQuote = m_waitingForQuote;
    entry.backhand = backhand;
    entry.strategyName = strategyName;
    entry.volumeRefusal = TypedOrderInput::volume(ui->spnVolumeInput->text()).refusal;
    entry.priceRefusal = priceRefusal;
    qint64 noGuard = 0;
    const auto refusal =
        OrderSubmissionPlanner::checkEntry(entry, nowMs(), repeatGuard ? m_lastSubmitMs : noGuard);
    if (refusal)
        showMessage(QMessageBox::Critical, refusal->title, refusal->text);
    return !refusal;
}

void NormalInputWidget::submitOrder(LOCTradeDirectionType direction, LOCTradeOffsetType offset, bool backhand)
{
    takeBoxText();
    const bool strategyChosen = m_strategyWidget && m_strategyWidget->isStrategyChecked();
    const QString strategyName = strategyChosen ? m_strategyWidget->strategyModel.strategyType : QString();
    // A close-and-reverse takes its prices from the book when it runs.
    const TypedOrderInput::Price priced = backhand ? TypedOrderInput::Price() : orderPrice(direction);
    if (!entryAllowed(backhand, strategyName, true, priced.refusal))
        return;
    if (!backhand && m_priceType == OrderEntryPlanner::TypedPrice)
        showTypedPrice(priced);
    // A named price is what it names now, at the click: the button shows it,
    // and the confirmation and the order carry it.
    if (!backhand && isNamedPrice())
        (direction == LOCTradeDirectionType_Buy ? ui->lblBuyPrice : ui->lblSellPrice)->setText(priceText(priced.price));

    OrderRequestModel request;
    request.strategyName = strategyName;
    request.instrumentId = m_currentInstrument.instrumentID;
    request.direction = direction;
    request.offset = offset;
    request.backhand = backhand;
    request.instrument = m_currentInstrument;
    request.product = m_currentProduct;
    request.price = OrderSubmissionPlanner::requestPrice(
        (direction == LOCTradeDirectionType_Buy ? ui->lblBuyPrice : ui->lblSellPrice)->text());

    TraderDataManager *traders = m_context.traders;
    QList<OrderSubmissionPlanner::Candidate> candidates;
    for (const QString &key : m_selectedAccounts) {
        if (const TraderData *account = traders->getAccount(key))
            candidates.append({key, account->account.accountName, account->outer != 0, account->account.ratio});
    }
    const int entered = enteredVolume();
    const auto selection = OrderSubmissionPlanner::selectAccounts(
        candidates, m_currentInstrument.outer, request.instrumentId,
        OrderSubmissionDispatch::admission(traders, request.instrumentId, direction, offset, request.price, entered));
    for (const QString &warning : selection.warnings)
        LogManager::instance()->addLog(2, warning);
    if (selection.refusal) {
        showMessage(QMessageBox::Critical, selection.refusal->title, selection.refusal->text);
        return;
    }

    OrderSubmissionPlanner::addItems(request, selection.accounts, entered, traders->ratioOrderEnabled.load(),
                                     OrderSubmissionDispatch::positionLookup(traders, request.instrumentId));

    QList<AccountOrderItem> items = request.items;
    if (m_confirmBeforeSend) {
        const auto confirmed = confirmOrder(request);
        if (!confirmed)
            return;
        items = *confirmed;
    }

    bool known = false;
    const InstrumentModel listed = m_context.instruments->getInstrument(request.instrumentId, &known);
    if (const auto refusal =
            OrderSubmissionPlanner::checkOrder(items, known ? &listed : nullptr, request.price, strategyChosen)) {
        showMessage(QMessageBox::Critical, refusal->title, refusal->text);
        return;
    }
    const auto steps = OrderSubmissionDispatch::plan(traders, request, items, strategyChosen);
    OrderSubmissionDispatch::run(steps, request, strategyChosen ? m_strategyWidget->strategyModel : StrategyModel(),
                                 dispatchTargets);
}

OrderInputModel NormalInputWidget::enteredOrder() const
{
    OrderInputModel order;
    for (const QString &key : m_selectedAccounts) {
        if (const TraderData *account = m_context.traders->getAccount(key)) {
            OrderInputAccount entry;
            entry.accountId = key;
            entry.accountName = account->account.accountName;
            entry.ratio = account->account.ratio;
            order.accounts.append(entry);
        }
    }
    order.instrumentId = m_currentInstrument.instrumentID;
    order.volume = enteredVolume();
    order.priceType = OrderInputModel::priceTypeOfChoice(m_priceType);
    if (order.priceType == '5')
        order.price = typedPrice().price;
    return order;
}

void NormalInputWidget::takeBoxText()
{
    // A click may come before the queued change of the text typed just
    // before it: what the price box shows decides the price type.
    priceValueChanged(editorOf(ui->spnPriceInput)->text());
}

bool NormalInputWidget::handOffAllowed()
{
    takeBoxText();
    // A typed price the dialogs would start from is held to the typed-price
    // rule and the day's limits now; the named prices are priced when the
    // order goes out.
    const bool typed = m_priceType == OrderEntryPlanner::TypedPrice;
    const TypedOrderInput::Price price =
        typed ? typedInput().orderPrice(editorOf(ui->spnPriceInput)->text()) : TypedOrderInput::Price();
    if (!entryAllowed(false, QString(), false, price.refusal))
        return false;
    if (typed)
        showTypedPrice(price);
    return true;
}

void NormalInputWidget::showGridOrderDialog()
{
    if (handOffAllowed() && openGridOrderDialog)
        openGridOrderDialog(enteredOrder());
}

void NormalInputWidget::showCondOrderDialog()
{
    if (handOffAllowed() && openCondOrderDialog)
        openCondOrderDialog(enteredOrder());
}
