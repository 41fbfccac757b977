/*
 * Keeps one instrument's registration and its merged quote in step with the market status.
 * Following an instrument queues a registration and then a snapshot job, whose outcomes return
 * through takeOutcomes. Pushed quotes and snapshots only reach the hooks. The owner has to hand
 * them back to merge, the one place that takes a quote into m_lastQuote.
 */
#include "form/trade/OrderEntryQuoteFeed.h"

#include "form/market/QuoteListenerLink.h"
#include "form/market/QuoteTaskQueue.h"
#include "form/trade/OrderEntryPlanner.h"
#include "form/trade/QuoteJobChannel.h"
#include "form/trade/QuoteRegistrationJobs.h"

OrderEntryQuoteFeed::OrderEntryQuoteFeed(OrderEntryContext::Regist regist, OrderEntryContext::Snapshot snapshot,
                                         int marketStatus, Hooks hooks)
    : m_regist(std::move(regist))
    , m_snapshot(std::move(snapshot))
    , m_hooks(std::move(hooks))
    , m_marketStatus(marketStatus)
{
    // Reads m_hooks, since the hooks parameter has been moved from by now.
    m_link = std::make_shared<QuoteListenerLink>(this, m_hooks.pushed);
    // The slot is given as a string, so renaming takeOutcomes means changing it here too.
    m_outcomes = std::make_shared<QuoteJobChannel>(this, "takeOutcomes");
    m_queue = QuoteTaskQueue::create();
}

OrderEntryQuoteFeed::~OrderEntryQuoteFeed()
{
    // Queued jobs share the link and the channel and can keep them alive after this object, to
    // which both point.
    detach();
}

void OrderEntryQuoteFeed::detach()
{
    m_link->detach();
    m_outcomes->detach();
}

void OrderEntryQuoteFeed::startWaiting()
{
    m_waiting = true;
}

void OrderEntryQuoteFeed::clearQuote()
{
    m_lastQuote = InstrumentQuoteModel();
}

void OrderEntryQuoteFeed::follow(const QString &instrumentId)
{
    if (m_marketStatus == kMarketReady) {
        // Taken before the id is overwritten, because the job needs both: going from A to B passes
        // A as previous and B as new.
        const QString previous = m_registeredId;
        m_registeredId = instrumentId;
        m_registered = false;
        QuoteRegistrationJobs::registerQuote(*m_queue, m_regist, m_link, m_outcomes, previous, instrumentId);
        QuoteRegistrationJobs::requestSnapshot(*m_queue, m_snapshot, m_outcomes, instrumentId);
        return;
    }
    // Nothing is registered now; the previous instrument's pushes are
    // withdrawn all the same.
    if (!m_registeredId.isEmpty()) {
        QuoteRegistrationJobs::deregisterQuote(*m_queue, m_regist, m_link, m_registeredId);
        m_registeredId.clear();
    }
    m_registered = false;
}

void OrderEntryQuoteFeed::stop(bool instrumentShown)
{
    if (instrumentShown && !m_registeredId.isEmpty())
        QuoteRegistrationJobs::deregisterQuote(*m_queue, m_regist, m_link, m_registeredId);
    m_registeredId.clear();
    m_registered = false;
}

void OrderEntryQuoteFeed::setMarketStatus(int status, bool instrumentShown)
{
    // Worked out before the old status is overwritten. No job is queued here, so registering after
    // a change takes a call to follow.
    const bool left = m_marketStatus == kMarketReady && status != kMarketReady;
    m_marketStatus = status;
    if (left && instrumentShown)
        m_lastQuote.updateTime = 0;
}

std::optional<bool> OrderEntryQuoteFeed::merge(const InstrumentModel &instrument, const InstrumentQuoteModel &quote)
{
    if (!OrderEntryPlanner::quoteCounts(instrument, quote))
        return std::nullopt;
    m_waiting = false;
    m_lastQuote.instrumentID = quote.instrumentID;
    return m_lastQuote.mergeQuote(quote);
}

void OrderEntryQuoteFeed::takeOutcomes()
{
    for (const QuoteJobOutcome &outcome : m_outcomes->take()) {
        if (outcome.kind == QuoteJobOutcome::Registration)
            QuoteRegistrationJobs::applyRegistration(outcome, m_registeredId, m_registered);
        else if (outcome.quote)
            m_hooks.snapshot(outcome.instrumentId, *outcome.quote);
        // Runs once for each outcome, even a snapshot that brought no quote.
        m_hooks.jobFinished();
    }
}
