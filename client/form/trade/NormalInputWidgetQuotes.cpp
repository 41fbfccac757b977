/*
 * Moves the entry from one instrument to another and keeps its prices in step with the market.
 * afterInstrumentSelected clears the old quote and, when the market is ready, queues a
 * registration and a snapshot request. Snapshots come back through takeQuoteJobOutcomes, pushed
 * quotes through slotInstrumentSimpleQuoteReceived, and both meet in applyQuote, which merges them
 * into m_lastQuote and redraws. m_priceType decides whether the buttons follow the quote or the
 * typed text. m_registeredId is kept apart from m_currentInstrument, because an instrument can be
 * chosen while nothing is registered.
 */
#include "form/trade/NormalInputWidget.h"

#include "form/trade/OrderEntryPlanner.h"
#include "form/trade/PriceTypeText.h"
#include "form/trade/QuoteJobChannel.h"
#include "form/trade/QuoteRegistrationJobs.h"
#include "form/trade/UserInstrumentButtons.h"
#include "manager/market/MarketInstrumentManager.h"
#include "util/CodeText.h"
#include "util/StringUtil.h"

#include "ui_NormalInputWidget.h"

#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>

#include <easylogging++.h>

#include <cmath>

// The instrument and its quote: loading an instrument, the quote's
// registration and snapshot, the quote labels and the two order prices of
// the price type or the typed price.

namespace {

const char kHaveBackColor[] = "HaveBackColor";

} // namespace

bool NormalInputWidget::setCurrentInstrument(QString instrumentId, int volume)
{
    if (!ui->edtInstrumentID->isEnabled())
        return false;
    // A negative volume leaves the box alone; zero is written. This happens before the id is
    // looked at, so a call for the instrument already chosen still changes the volume though it
    // returns false.
    if (volume >= 0)
        ui->spnVolumeInput->setValue(volume);
    if (instrumentId.isEmpty() || instrumentId == m_currentInstrument.instrumentID)
        return false;
    bool known = false;
    m_context.instruments->getInstrument(instrumentId, &known);
    // The id has to be known to the instrument manager and also be in the widget's own list;
    // either one alone is not enough.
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
    // Both members are set before the steps below, since isOption, updateCloseVolumeLabels and
    // refreshDisplay read them and not the argument.
    m_currentProduct = product;
    m_currentInstrument = instrument;
    m_userInstruments->refresh(m_currentInstrument.instrumentID, isOption());
    ui->lblProductDetail->setText(tr("%1,倍率%2,%3")
                                      .arg(product.name)
                                      .arg(instrument.volumeMultiple)
                                      .arg(StringUtil::getExchangeName(product.exchange)));
    {
        // Changing the decimals can round the box's value and make it signal a change. Signals are
        // blocked so that this is not taken for a price the trader typed.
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
    // With the quote emptied, this writes the placeholder to the price labels and disables the
    // price box until applyQuote accepts a quote.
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
    // The old id goes into the same job as the new one, so it is saved before the member is
    // overwritten. The flag stays false until takeQuoteJobOutcomes applies the outcome.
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
        // The two kinds are judged by different ids: a registration by m_registeredId, a snapshot
        // by the current instrument. A snapshot arriving after the trader moved on is dropped, so
        // it cannot fill the new instrument's labels.
        if (outcome.kind == QuoteJobOutcome::Registration) {
            QuoteRegistrationJobs::applyRegistration(outcome, m_registeredId, m_quoteRegistered);
        } else if (outcome.quote && outcome.instrumentId == m_currentInstrument.instrumentID) {
            applyQuote(*outcome.quote, true);
        }
        // Emitted for a dropped outcome too: it tells that a job ended, not that the display
        // changed.
        emit quoteJobFinished();
    }
}

void NormalInputWidget::reset()
{
    if (!m_currentInstrument.instrumentID.isEmpty() && !m_registeredId.isEmpty()) {
        // Has to come before the clear below, since the job is given the id to withdraw.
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
    // After a change of instrument m_lastQuote is empty and takes its id from the first quote that
    // counts. From then on the non-empty id is the sign, tested by other methods, that a quote is
    // held.
    m_lastQuote.instrumentID = quote.instrumentID;
    const bool changed = m_lastQuote.mergeQuote(quote);
    // A snapshot redraws in any case and ends a typed price by going back to CounterPrice. A
    // pushed quote leaves the price type alone and redraws only when the merge changed something.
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
    // The property compares against the old text, so it is set before setText. Qt does not
    // re-evaluate a style sheet when a dynamic property changes, hence the unpolish and polish
    // below.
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
        // Padded to five places, so that the figures keep one width: 42 gets three spaces in
        // front.
        return QStringLiteral("%1").arg(volume, 5);
    };
    ui->lblSellOne->setText(tr("卖一  %1").arg(priceText(m_lastQuote.askPrice1)));
    ui->lblSellOneVol->setText(volumeText(m_lastQuote.askVolume1));
    ui->lblBuyOne->setText(tr("买一  %1").arg(priceText(m_lastQuote.bidPrice1)));
    ui->lblBuyOneVol->setText(volumeText(m_lastQuote.bidVolume1));
    // Comes last because the open maxima are worked out from the button prices written above.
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
    // Text that is a price type's own name leaves m_priceType as it is. Without this, a name that
    // refreshDisplay wrote into the box would turn the named price into a typed one.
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
    // Stays empty when the quote gives no price for the type. The empty value is passed on as
    // such, not replaced by a number such as zero.
    std::optional<double> named;
    if (const auto prices = OrderEntryPlanner::orderPrices(m_priceType, m_lastQuote, m_currentProduct.tick))
        named = direction == LOCTradeDirectionType_Buy ? prices->buy : prices->sell;
    return typedInput().orderPrice(named);
}

void NormalInputWidget::showTypedPrice(const TypedOrderInput::Price &typed)
{
    // A refused text stays in the box as typed, so the trader can correct it.
    if (typed.refusal)
        return;
    // The box, the buttons, the confirmation and the order carry one price.
    ui->spnPriceInput->setValue(typed.price);
    ui->lblBuyPrice->setText(priceText(typed.price));
    ui->lblSellPrice->setText(priceText(typed.price));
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
    // A named price has no number of its own, so the last price stands in for it. Other text, and
    // any text before a quote, gives -1.0; ok reports only whether a quote is held.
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
    // With no product there are no tick decimals to go by, so six significant digits are used.
    if (m_currentProduct.productID.isEmpty())
        return QString::number(value, 'g', 6);
    // Rounded: a cut wrote 3990.9 as 3990.
    if (m_currentProduct.tickDecimals == 0)
        return QString::number(std::llround(value));
    return formatPriceText(value, m_currentProduct.tickDecimals, false);
}
