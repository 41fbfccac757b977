/*
 * Turns the selected accounts, the current instrument and the last quote into the captions beside
 * the entry's buttons. rebuildSelectedAccounts fixes which accounts count; a change of selection
 * or of quote then runs through refreshRateRequests, which asks for the rates its plan lists and
 * refreshes the figures whose rates are known. The arithmetic is left to OrderEntryPlanner, while
 * the methods here collect its inputs and write its results to labels. Some labels are inputs too:
 * the open maxima read the price buttons, so those have to be written first.
 */
#include "form/trade/NormalInputWidget.h"

#include "form/trade/OrderEntryPlanner.h"
#include "form/trade/RateRequestPlanner.h"
#include "form/trade/SelectedAccountPositions.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/TraderDataManager.h"

#include "ui_NormalInputWidget.h"

#include <QLineEdit>

#include <easylogging++.h>

// What the entry tells about the selected accounts: the total volume, the
// open, close and reverse maxima, and the margin and commission estimates
// from the brokers' rates.

namespace {

const QString kNoMaximum = QStringLiteral("<=—");

// A maximum's caption: "<=%1", "<=—" when no account can tell.
QString caption(int volume)
{
    // A negative volume means no answer and differs from zero: 12 gives "<=12", 0 gives "<=0", -1
    // gives "<=—".
    return volume < 0 ? kNoMaximum : QStringLiteral("<=%1").arg(volume);
}

} // namespace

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
    // Ids are kept instead of account pointers, so later uses look the account up again with
    // getAccount. Cleared first, or a deselected account would stay and a kept one would be listed
    // twice.
    m_selectedAccounts.clear();
    for (const TraderData *account : m_context.traders->getSelectedTraderData())
        m_selectedAccounts.append(account->tradeId);
    refreshVolumeTotal();
    refreshRateRequests();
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
    // The close and reverse captions share one figure per side. closePanelClicked reads the close
    // captions back as numbers, so a change to their format reaches the order path as well.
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
    // Options and combinations get no margin or commission estimate. The labels are hidden so that
    // figures of an earlier futures instrument do not show, and no rates are asked for.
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
    // Margins still to be asked for leave the label blank, so a figure worked out for another
    // selection or instrument does not stand there meanwhile.
    if (!plan.margins.isEmpty()) {
        ui->labelMargin->clear();
        ui->labelCurrencyID->clear();
    }
    m_rates.request(plan, m_selectedAccounts);
    // The two rates are handled apart: whichever is known is shown at once, without waiting for
    // the other.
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
        // caption turns -1 into the dash, so an unknown instrument reads as no answer and not as a
        // maximum of zero.
        return -1;
    }
    QList<OrderEntryPlanner::OpenCapacity> accounts;
    for (const QString &key : m_selectedAccounts) {
        const TraderData *account = m_context.traders->getAccount(key);
        if (!account || account->status != TraderStatus_Normal)
            continue;
        // An account whose margin rate is not loaded is left out of the maximum instead of
        // counting with a made-up rate.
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
    // The estimate takes the entered volume as it stands, without the accounts' ratios that
    // refreshVolumeTotal applies.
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
    // Commission is looked up by instrument, whereas the margin rate is looked up by product.
    if (const CommissionRateCacheItem *item = m_rates.instrumentCommission(m_currentInstrument.instrumentID)) {
        const double commission = OrderEntryPlanner::commissionEstimate(
            enteredVolume(), m_lastQuote.lastPrice, m_currentInstrument.volumeMultiple, item->rate);
        ui->labelCommission->setText(QString::number(commission, 'f', 2));
    }
}

int NormalInputWidget::enteredVolume() const
{
    return TypedOrderInput::volume(ui->spnVolumeInput->text()).volume;
}

int NormalInputWidget::enteredTotalVolume() const
{
    QList<double> ratios;
    // The ratios come from selectedCandidates, which submitOrder uses too, so the total shown and
    // the orders sent start from the same accounts.
    for (const OrderSubmissionPlanner::Candidate &account : selectedCandidates())
        ratios.append(account.ratio);
    return OrderEntryPlanner::totalVolume(enteredVolume(), ratios);
}
