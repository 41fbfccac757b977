/*
 * Writes the volume, maximum, margin and commission captions from the entry's current state, the
 * accounts and the cached rates. refreshRequests() drives the rate part: it plans what is missing,
 * sends the requests and shows at once what is already known. Rates that arrive later come back
 * through the two callbacks given to the cache, which run the same refresh methods. Each refresh
 * calls the entry function again, so a late answer is worked out for what the entry is on by then.
 */
#include "form/trade/OrderEntryEstimates.h"

#include "form/trade/OrderEntryAccounts.h"
#include "form/trade/RateRequestPlanner.h"
#include "form/trade/SelectedAccountPositions.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QLabel>

#include <easylogging++.h>

namespace {

const QString kNoMaximum = QStringLiteral("<=—");
// What a label shows without a value.
const QString kNoValue = QStringLiteral("—");

// A maximum's caption: "<=%1", "<=—" when no account can tell.
QString caption(int volume)
{
    // Zero is a real maximum and reads "<=0"; a negative volume such as the -1 of openMaximum()
    // reads "<=—".
    return volume < 0 ? kNoMaximum : QStringLiteral("<=%1").arg(volume);
}

} // namespace

OrderEntryEstimates::OrderEntryEstimates(const OrderEntryContext &context, const OrderEntryAccounts &accounts,
                                         const Labels &labels, std::function<Entry()> entry)
    : m_context(context)
    , m_accounts(accounts)
    , m_labels(labels)
    , m_entry(std::move(entry))
    , m_rates(
          m_context.engine,
          [this] {
              // A margin rate feeds both the open maxima and the margin estimate, so both are
              // redone; a commission rate feeds only its own label. The callbacks capture this, so
              // the object must stay at its address while they can run.
              refreshOpenMaxima();
              refreshMargin();
          },
          [this] { refreshCommission(); })
{
}

void OrderEntryEstimates::refreshVolumeTotal()
{
    m_labels.volumeTotal->setText(tr("共%1手").arg(m_accounts.totalVolume(m_entry().volume)));
}

std::optional<OrderEntryPlanner::ClosableVolumes> OrderEntryEstimates::refreshCloseMaxima()
{
    const QString id = m_entry().instrument.instrumentID;
    // Without an instrument the four captions keep their text.
    if (id.isEmpty())
        return std::nullopt;
    const OrderEntryPlanner::ClosableVolumes closable =
        SelectedAccountPositions::closable(*m_context.traders, *m_context.combinations, m_accounts.records(), id);
    // Close and reverse of one side share one limit, the closable volume of that position.
    m_labels.longCloseMax->setText(caption(closable.longVolume));
    m_labels.longBackhandMax->setText(caption(closable.longVolume));
    m_labels.shortCloseMax->setText(caption(closable.shortVolume));
    m_labels.shortBackhandMax->setText(caption(closable.shortVolume));
    return closable;
}

void OrderEntryEstimates::showNoAccount()
{
    for (QLabel *maximum : {m_labels.buyOpenMax, m_labels.sellOpenMax, m_labels.longCloseMax, m_labels.shortCloseMax,
                            m_labels.longBackhandMax, m_labels.shortBackhandMax})
        maximum->setText(kNoMaximum);
    m_labels.margin->setText(kNoValue);
    m_labels.commission->setText(kNoValue);
    m_labels.currency->clear();
}

void OrderEntryEstimates::refreshRequests()
{
    const InstrumentModel instrument = m_entry().instrument;
    if (instrument.instrumentID.isEmpty())
        return;
    // Options and combinations get no estimate: the labels are hidden and the method ends before
    // any rate is planned or requested.
    const bool estimates =
        instrument.category != InstrumentModel::Option && instrument.category != InstrumentModel::Combination;
    for (QLabel *label : {m_labels.margin, m_labels.marginCaption, m_labels.commission, m_labels.commissionCaption,
                          m_labels.currency})
        label->setVisible(estimates);
    if (!estimates)
        return;
    if (m_accounts.isEmpty()) {
        showNoAccount();
        return;
    }
    // No broker lists it, so no broker is asked: nothing is known of what
    // it costs, rather than what the last instrument cost.
    if (!RateRequestPlanner::brokerLists(instrument)) {
        // refreshOpenMaxima() makes the same brokerLists() test, so here it sets both open
        // captions to "<=—".
        refreshOpenMaxima();
        m_labels.margin->setText(kNoValue);
        m_labels.commission->setText(kNoValue);
        m_labels.currency->clear();
        return;
    }
    const RateRequestPlanner::Plan plan = m_rates.plan(instrument, *m_context.traders, m_accounts.keys());
    // Margins still to be asked for mean the shown amount is out of date. It is blanked before the
    // request goes out, so that an answer cannot be wiped by a later clear.
    if (!plan.margins.isEmpty()) {
        m_labels.margin->clear();
        m_labels.currency->clear();
    }
    m_rates.request(plan, m_accounts.keys());
    // Known rates trigger no wait for an answer, so the labels are redone here, with the latest
    // price and volume.
    if (plan.marginKnown) {
        refreshOpenMaxima();
        refreshMargin();
    }
    if (plan.commissionKnown)
        refreshCommission();
}

int OrderEntryEstimates::openMaximum(const QString &instrumentId, double price, LOCTradeHedgeType hedge,
                                     LOCTradeDirectionType direction) const
{
    bool found = false;
    const InstrumentModel instrument = m_context.instruments->getInstrument(instrumentId, &found);
    if (!found) {
        LOG(ERROR) << QStringLiteral("未能找到合约%1的基本信息").arg(instrumentId);
        // caption() turns this into "<=—", so an unknown instrument looks the same as accounts
        // that cannot tell.
        return -1;
    }
    QList<OrderEntryPlanner::OpenCapacity> accounts;
    for (const QString &key : m_accounts.keys()) {
        const TraderData *account = m_context.traders->getAccount(key);
        // Only accounts that exist, have normal status and have a loaded margin rate reach the
        // planner. With three ticked accounts, one deleted and one still without a rate, the
        // maximum rests on the remaining one.
        if (!account || account->status != TraderStatus_Normal)
            continue;
        if (const MarginRateCacheItem *item = m_rates.loadedMargin(key, instrument.productID, hedge))
            accounts.append({account->tradingAccount.available, item->exchangeRate, item->rate});
    }
    return OrderEntryPlanner::openMaximum(instrument.volumeMultiple, price, direction, accounts);
}

void OrderEntryEstimates::refreshOpenMaxima()
{
    const InstrumentModel instrument = m_entry().instrument;
    if (!RateRequestPlanner::brokerLists(instrument)) {
        m_labels.buyOpenMax->setText(kNoMaximum);
        m_labels.sellOpenMax->setText(kNoMaximum);
        return;
    }
    const QString id = instrument.instrumentID;
    m_labels.buyOpenMax->setText(caption(openMaximum(id, m_labels.buyPrice->text().toDouble(),
                                                     LOCTradeHedgeType_Speculation, LOCTradeDirectionType_Buy)));
    m_labels.sellOpenMax->setText(caption(openMaximum(id, m_labels.sellPrice->text().toDouble(),
                                                      LOCTradeHedgeType_Speculation, LOCTradeDirectionType_Sell)));
}

void OrderEntryEstimates::refreshMargin()
{
    // Taken once, so that volume, price and multiplier come from the same state of the entry.
    const Entry entry = m_entry();
    if (entry.quote.instrumentID.isEmpty() || entry.instrument.category != InstrumentModel::Futures)
        return;
    // The margin rate is looked up by product, while the commission rate is looked up by
    // instrument. Without a cached rate the labels stay as they are.
    if (const MarginRateCacheItem *item = m_rates.productMargin(entry.product.productID)) {
        const double margin = OrderEntryPlanner::marginEstimate(entry.volume, entry.quote.lastPrice,
                                                                entry.instrument.volumeMultiple, item->rate);
        m_labels.margin->setText(QString::number(margin, 'f', 2));
        m_labels.currency->setText(item->currencyId);
    }
}

void OrderEntryEstimates::refreshCommission()
{
    const Entry entry = m_entry();
    if (entry.quote.instrumentID.isEmpty() || entry.instrument.category != InstrumentModel::Futures)
        return;
    // The currency label is not set here; it comes from the margin rate in refreshMargin().
    if (const CommissionRateCacheItem *item = m_rates.instrumentCommission(entry.instrument.instrumentID)) {
        const double commission = OrderEntryPlanner::commissionEstimate(
            entry.volume, entry.quote.lastPrice, entry.instrument.volumeMultiple, item->rate);
        m_labels.commission->setText(QString::number(commission, 'f', 2));
    }
}

void OrderEntryEstimates::clearMargins()
{
    // Touches no label: the old margin stays visible until a later refresh.
    m_rates.clearMargins();
}
