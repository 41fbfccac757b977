#pragma once

#include "form/trade/OrderEntryContext.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QuoteJobChannel;
class QuoteListenerLink;
class QuoteTaskQueue;

// The quote of the standard order entry's instrument: its registration with
// the market-data manager, the snapshot asked on a new instrument, the
// market's status, and the last quote merged from both, with whether the
// entry still waits for its first usable one. It paints nothing: the entry
// shows what it holds.
//
// Threads: lives on the GUI thread. The market-data manager calls the
// listener link on its own thread, which hands the quote to `pushed` (the
// entry's signal, queued to the GUI thread). The blocking registration and
// snapshot calls run one after the other on a pool thread (QuoteTaskQueue)
// and come back through a QuoteJobChannel to takeOutcomes; the GUI thread
// never waits for them, and nothing comes back once the feed is detached.
class OrderEntryQuoteFeed : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        // Market-data thread: a pushed quote, for the entry to take on its own thread.
        std::function<void(const InstrumentQuoteModel &quote)> pushed;
        // A snapshot of that instrument answered.
        std::function<void(const QString &instrumentId, const InstrumentQuoteModel &quote)> snapshot;
        // A pool-thread job's outcome has been taken in.
        std::function<void()> jobFinished;
    };

    OrderEntryQuoteFeed(OrderEntryContext::Regist regist, OrderEntryContext::Snapshot snapshot, int marketStatus,
                        Hooks hooks);
    ~OrderEntryQuoteFeed() override;

    const InstrumentQuoteModel &lastQuote() const { return m_lastQuote; }
    bool waiting() const { return m_waiting; }
    bool registered() const { return m_registered; }

    // A new instrument was asked for: its first usable quote is awaited.
    void startWaiting();
    // The previous instrument's quote never shows under a new one.
    void clearQuote();
    // Follows the instrument now shown: registers it and asks its snapshot
    // while the market is ready; otherwise withdraws what was registered.
    void follow(const QString &instrumentId);
    // Withdraws the registration of the instrument shown (none: nothing).
    void stop(bool instrumentShown);
    // The market's status; leaving ready with an instrument shown marks the
    // quote as of no time.
    void setMarketStatus(int status, bool instrumentShown);
    // Takes a quote that counts for the instrument (OrderEntryPlanner::
    // quoteCounts) into the last quote; whether it changed what is shown, or
    // nothing when it does not count.
    std::optional<bool> merge(const InstrumentModel &instrument, const InstrumentQuoteModel &quote);
    // From here on quotes and job outcomes still on their way are dropped.
    void detach();

public slots:
    // Applies what the pool thread's jobs found out (QuoteJobChannel).
    void takeOutcomes();

private:
    static constexpr int kMarketReady = MarketManager::MarketManagerStatus_Ready;

    const OrderEntryContext::Regist m_regist;
    const OrderEntryContext::Snapshot m_snapshot;
    const Hooks m_hooks;
    int m_marketStatus = 0;
    bool m_registered = false;
    // The id whose registration was last sent and not yet withdrawn; the
    // flag above turns true once the manager confirmed it.
    QString m_registeredId;
    InstrumentQuoteModel m_lastQuote;
    bool m_waiting = false;
    std::shared_ptr<QuoteListenerLink> m_link;
    std::shared_ptr<QuoteJobChannel> m_outcomes;
    std::shared_ptr<QuoteTaskQueue> m_queue;
};
