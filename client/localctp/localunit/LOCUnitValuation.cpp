/*
 * Positions are valued at market prices here, the account's funds are worked out from them, and
 * the quote registrations are kept in step with the instruments held. Prices come from live
 * quotes, from the cached quote when a position changes, or from a snapshot fetched at the start.
 * The book's lock guards more than the book: the exchange rates, the broker's parameters and the
 * registration list are read and written under it too. A change of figures sets a dirty flag,
 * which report() later turns into a report.
 */
#include "localctp/localunit/LOCUnitValuation.h"

#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCUnitOutside.h"
#include "localctp/localunit/LOCValuationReports.h"
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/MarketFetchBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterQuoteMessage.h"
#include "message/market/MarketFetchQuoteMessage.h"
#include "model/LOCBrokerTradingParams.h"
#include "model/TickPrice.h"
#include "util/StringUtil.h"

#include <easylogging++.h>

#include <QSet>

namespace {

using RegistCallback = std::function<void(MarketMessageBase *)>;

// The one market status at which registrations are sent; at another value start and
// updateQuoteRegist stop early.
constexpr int kMarketReady = 5;
// Command code of the quote registration answer; 0 when nothing was sent.
constexpr int kRegistAnswerCommand = 101;

// Only logs: a failed registration is retried by nobody.
RegistCallback registLogger(const char *missingText, int size)
{
    // The callback keeps the text as a bare pointer, so it must be a literal or outlive the
    // answer. A null reply is logged with that text and the number of instruments; a reply with a
    // command other than the two tested is passed over without a log line.
    return [missingText, size](MarketMessageBase *reply) {
        if (!reply) {
            LOG(ERROR) << QString(missingText).arg(size);
        } else if (reply->command == 0) {
            LOG(INFO) << QString("Trade无需进行任何操作");
        } else if (reply->command == kRegistAnswerCommand) {
            if (reply->result == 0)
                LOG(INFO) << QString("Trade行情处理成功");
            else
                LOG(ERROR) << QString("Trade行情处理失败");
        }
    };
}

} // namespace

// The market callbacks capture this object, so it and the parts it refers to must still exist when
// an answer arrives.
LOCUnitValuation::LOCUnitValuation(LOCAccountBook &book, const LOCUnitOutside::Market &market,
                                   IQuoteDataListener &quoteListener, LOCValuationReports &reports)
    : book(book)
    , market(market)
    , quoteListener(quoteListener)
    , reports(reports)
{
}

void LOCUnitValuation::start(int status)
{
    // Stored before anything else because updateQuoteRegist reads it. With another status the call
    // ends here, and no registration or snapshot is asked for until start is called again.
    marketStatus = status;
    if (status != kMarketReady)
        return;
    updateQuoteRegist();
    forceRefreshPositionProfits();
}

void LOCUnitValuation::takeLoginTerms(QList<LOCInstrumentExchangeRate> rates, const LOCBrokerTradingParams &params)
{
    // Rates and parameters change under one lock, so a calculation cannot mix those of two logins.
    // Of the four parameters, the funds calculation is given the one at index 1.
    const LOCAccountBook::Locked books(book);
    exchangeRates = std::move(rates);
    brokerTradingParams[0] = params.marginPriceType;
    brokerTradingParams[1] = params.algorithm;
    brokerTradingParams[2] = params.availIncludeCloseProfit;
    brokerTradingParams[3] = params.optionRoyaltyPriceType;
}

void LOCUnitValuation::fundsAnswered()
{
    // This call sets accountDirty, so the flag has to be cleared after it, not before.
    recalculateTradingAccount();
    // The broker's money is reported as it comes, not on the next tick of
    // the refresh timer: frozen and used money follow an order at once.
    accountDirty = false;
}

void LOCUnitValuation::positionsAnswered(const LOCBookRecords::MergedPositions &merged)
{
    for (const QList<LOCInvestorPositionModel> *list : {&merged.added, &merged.updated}) {
        for (const LOCInvestorPositionModel &position : *list) {
            // With false, futures are valued at their cached price too, unlike in
            // positionReturned. An instrument without a cached quote keeps the figures it came
            // with.
            if (revaluePosition(position.instrumentId, false))
                positionsDirty = true;
        }
    }
    // The funds count the positions' profits: whichever of the two answers
    // comes last, they agree afterwards.
    if (!merged.added.isEmpty() || !merged.updated.isEmpty())
        recalculateTradingAccount();
    // Runs even when nothing was added or updated, so that instruments no longer held are
    // deregistered.
    updateQuoteRegist();
}

void LOCUnitValuation::positionReturned(const QString &instrumentId, bool added)
{
    // A new position changes the funds even when no cached price exists to value it, so they are
    // worked out before the price is tried.
    if (added)
        recalculateTradingAccount();
    // An option's position is valued at its cached price at once; a
    // future's waits for its next quote.
    if (revaluePosition(instrumentId, true)) {
        positionsDirty = true;
        recalculateTradingAccount();
    }
    updateQuoteRegist();
}

// Expects the position to have left the book already: the funds are worked out from those that
// remain, and the instrument is deregistered unless its other direction is still held.
void LOCUnitValuation::positionRemoved()
{
    positionsDirty = true;
    recalculateTradingAccount();
    updateQuoteRegist();
}

// Works out nothing itself; the flag makes the next report() send the positions, while the funds
// are not marked.
void LOCUnitValuation::dayRolled()
{
    positionsDirty = true;
}

QList<LOCInstrumentExchangeRate> LOCUnitValuation::exchangeRatesCopy() const
{
    const LOCAccountBook::Reading books(book);
    // The returned copy is made before the lock is released at the end of the scope.
    return exchangeRates;
}

int LOCUnitValuation::fundsAlgorithm() const
{
    const LOCAccountBook::Reading books(book);
    return brokerTradingParams[1];
}

// Replaces the record only; no registration is sent to the market.
void LOCUnitValuation::setQuoteRegistrations(const QStringList &instruments)
{
    const LOCAccountBook::Locked books(book);
    quoteRegistrations = instruments;
}

void LOCUnitValuation::takeQuote(const InstrumentQuoteModel &quote)
{
    // One lock spans the price, the positions and the funds, so a reader does not meet positions
    // at the new price beside funds from the old one.
    const LOCAccountBook::Locked books(book);
    double price = 0.0;
    bool option = false;
    // A quote that is turned down leaves the flags as they are; an accepted one has filled in the
    // price and whether it is an option's.
    if (!prices.takeQuote(quote, quoteRegistrations, &price, &option))
        return;
    const bool valued = option ? LOCPositionValuation::updateOptionInstrumentPrice(books->positions, quote.instrumentID, price)
                               : LOCPositionValuation::updateInstrumentPrice(books->positions, quote.instrumentID, price);
    if (!valued)
        return;
    positionsDirty = true;
    // Calls the calculation directly, since the member function of that name would take the lock
    // held here a second time.
    LOCPositionValuation::recalculateTradingAccount(books->funds, books->positions, exchangeRates, brokerTradingParams[1]);
    accountDirty = true;
}

void LOCUnitValuation::recalculateTradingAccount()
{
    const LOCAccountBook::Locked books(book);
    LOCPositionValuation::recalculateTradingAccount(books->funds, books->positions, exchangeRates, brokerTradingParams[1]);
    accountDirty = true;
}

// Takes the lock itself and returns false when nothing was valued: no cached quote, or a future
// while only options are wanted. It leaves the dirty flags and the funds to the caller, which can
// value several positions and work out the funds once.
bool LOCUnitValuation::revaluePosition(const QString &instrumentId, bool optionsOnly)
{
    const LOCAccountBook::Locked books(book);
    const auto cached = prices.quoteCache.constFind(instrumentId);
    if (cached == prices.quoteCache.constEnd())
        return false;
    const double price =
        LOCPositionValuation::valuationPrice(instrumentId, cached->lastPrice, cached->settlementPrice);
    if (StringUtil::isOptionInstrumentID(instrumentId))
        return LOCPositionValuation::updateOptionInstrumentPrice(books->positions, instrumentId, price);
    if (optionsOnly)
        return false;
    return LOCPositionValuation::updateInstrumentPrice(books->positions, instrumentId, price);
}

QStringList LOCUnitValuation::quoteRegistrationsCopy() const
{
    const LOCAccountBook::Reading books(book);
    // Shares no data with the registrations, which the unit's thread changes.
    QStringList copy;
    for (const QString &id : quoteRegistrations)
        copy.append(id);
    return copy;
}

// Compares the instruments held with those registered and sends the difference. With A and B held
// and B and C registered, C is deregistered first, and A is entered and registered once that was
// answered. False means the market is not ready; true covers the case with nothing to send and
// says nothing about the answers, which are only logged.
bool LOCUnitValuation::updateQuoteRegist()
{
    if (marketStatus != kMarketReady) {
        LOG(INFO) << QString("Trade无需进行任何操作");
        return false;
    }
    QStringList toAdd;
    QStringList toRemove;
    {
        // The lock ends with this block, before the market is called; the removal's callback takes
        // it again by itself.
        const LOCAccountBook::Locked books(book);
        QSet<QString> held;
        // An instrument held long and short is two positions but one
        // registration: listed twice, its second deregistration would find
        // none.
        for (const LOCInvestorPositionModel &position : books->positions) {
            if (held.contains(position.instrumentId))
                continue;
            held.insert(position.instrumentId);
            if (!quoteRegistrations.contains(position.instrumentId))
                toAdd.append(position.instrumentId);
        }
        for (const QString &id : quoteRegistrations) {
            if (!held.contains(id))
                toRemove.append(id);
        }
        // Struck off before the request goes out, so another call meanwhile does not deregister
        // the same instruments again.
        for (const QString &id : toRemove)
            quoteRegistrations.removeAll(id);
        // Additions that follow a removal enter only once the removal was
        // answered, so a removal the market-data manager could not send
        // leaves them to be found again by the next call.
        if (toRemove.isEmpty())
            quoteRegistrations.append(toAdd);
    }
    // Holds its own copy of the additions, because after a removal it runs when this function has
    // long returned.
    const auto registerAdded = [this, toAdd] {
        market.registQuote(&quoteListener, QuoteRegistType_Simple, true, toAdd,
                           registLogger("订阅simple行情操作失败.toBeAddedList size:%1", toAdd.size()));
    };
    if (toRemove.isEmpty()) {
        if (!toAdd.isEmpty())
            registerAdded();
        return true;
    }
    const auto removalLogger = registLogger("取消订阅simple行情操作失败.toBeAddedList size:%1", toRemove.size());
    RegistCallback afterRemoval = removalLogger;
    if (!toAdd.isEmpty()) {
        // The additions go ahead whatever the reply says, a null one included; they stay out of
        // the list only as long as this callback is not called.
        afterRemoval = [this, removalLogger, registerAdded, toAdd](MarketMessageBase *reply) {
            removalLogger(reply);
            {
                const LOCAccountBook::Locked books(book);
                quoteRegistrations.append(toAdd);
            }
            registerAdded();
        };
    }
    market.registQuote(&quoteListener, QuoteRegistType_DeregistSimple, false, toRemove, afterRemoval);
    return true;
}

void LOCUnitValuation::releaseAllQuoteRegist()
{
    QStringList ids;
    {
        const LOCAccountBook::Locked books(book);
        // A moved-from list has no guaranteed content, hence the explicit empty one. A second
        // release then finds no ids and sends nothing.
        ids = std::move(quoteRegistrations);
        quoteRegistrations = QStringList();
    }
    if (ids.isEmpty())
        return;
    market.registQuote(
        &quoteListener, QuoteRegistType_DeregistSimple, false, ids,
        registLogger("取消订阅simple行情操作失败.removeList size:%1", ids.size()));
}

void LOCUnitValuation::report()
{
    // The flags are cleared before the copies are taken: a change after the
    // copy sets them again and is reported on the next tick.
    const bool reportAccount = accountDirty.exchange(false);
    const bool reportPositions = positionsDirty.exchange(false);
    if (reportAccount)
        reports.reportFunds();
    if (reportPositions)
        reports.reportPositions();
}

// Values every quote of the answer that names an instrument and returns whether at least one
// position took a price, so the caller works out the funds once per answer. The backup flag
// changes nothing but the logging.
bool LOCUnitValuation::valueSnapshotQuotes(const MarketSnapshotMessageBase &answer, bool backup)
{
    bool valued = false;
    const LOCAccountBook::Locked books(book);
    for (const MarketSnapshotList::Entry &entry : answer.quoteList()) {
        const InstrumentQuoteModel &quote = entry.second;
        if (quote.instrumentID.isEmpty())
            continue;
        // Snapshot prices are converted with decimalOf first, whereas the cached quotes in
        // revaluePosition are used as they are.
        const double price = LOCPositionValuation::valuationPrice(
            quote.instrumentID, TickPrice::decimalOf(quote.lastPrice), TickPrice::decimalOf(quote.settlementPrice));
        if (backup) {
            LOG(INFO) << QString("直接获取backup行情。更新持仓合约%1的盈亏:%2").arg(quote.instrumentID).arg(price, 0, 'g');
        }
        const bool result = StringUtil::isOptionInstrumentID(quote.instrumentID)
                                ? LOCPositionValuation::updateOptionInstrumentPrice(books->positions, quote.instrumentID, price)
                                : LOCPositionValuation::updateInstrumentPrice(books->positions, quote.instrumentID, price);
        if (result) {
            positionsDirty = true;
            valued = true;
        }
    }
    return valued;
}

// The fetches hand back their answers directly, so the calling thread waits for them. The ids are
// therefore gathered first and the book's lock released, which leaves the book usable meanwhile.
void LOCUnitValuation::forceRefreshPositionProfits()
{
    QStringList outerIds;
    QStringList innerIds;
    {
        const LOCAccountBook::Reading books(book);
        for (const LOCInvestorPositionModel &position : books->positions) {
            // A dot in the instrument id puts it on the outer side. An instrument held long and
            // short is listed once.
            QStringList &side = position.instrumentId.contains('.') ? outerIds : innerIds;
            if (!outerIds.contains(position.instrumentId) && !innerIds.contains(position.instrumentId))
                side.append(position.instrumentId);
        }
    }
    const auto valueSide = [this](const QStringList &ids, auto fetch, auto fetchBackup) {
        if (ids.isEmpty())
            return;
        const auto snapshot = fetch(ids);
        // A failed snapshot ends this side without asking the backup, which serves only the gaps
        // of a successful one: asked for a, b and c and answered for a and c, it is asked for b.
        if (snapshot->result != 0)
            return;
        if (valueSnapshotQuotes(*snapshot, false))
            recalculateTradingAccount();
        QStringList missing = ids;
        for (const MarketSnapshotList::Entry &entry : snapshot->quoteList())
            missing.removeAll(entry.second.instrumentID);
        if (missing.isEmpty())
            return;
        LOG(INFO) << QString("获取行情快照操作失败，获取backup行情数据。合约数量为%1").arg(missing.size());
        const auto backup = fetchBackup(missing);
        if (backup->result == 0 && valueSnapshotQuotes(*backup, true))
            recalculateTradingAccount();
    };
    // Each side has its own session, and a return inside valueSide ends that side alone, so the
    // inner instruments are still valued when the outer fetch fails.
    const int outerSession = market.sessionId(true);
    valueSide(
        outerIds, [outerSession](const QStringList &ids) { return HttpCommUtil::fetchOuterQuote(outerSession, ids); },
        [outerSession](const QStringList &ids) { return HttpCommUtil::fetchOuterBackupQuote(outerSession, ids); });
    const int innerSession = market.sessionId(false);
    valueSide(
        innerIds, [innerSession](const QStringList &ids) { return HttpCommUtil::fetchQuote(innerSession, ids); },
        [innerSession](const QStringList &ids) { return HttpCommUtil::fetchBackupQuote(innerSession, ids); });
}
