/*
 * Implements QuoteRegistrar in memory, so that tests can decide when a registration finishes and
 * what it answers. Both registration methods go through run(), which changes the listener lists,
 * waits at the gate, then delivers stored quotes and calls back. Tests steer it from their own
 * thread and read it through getters that return copies. One mutex guards the shared state;
 * listeners and callbacks are called with it released, so they may call into the registrar again
 * without deadlock.
 */
#pragma once

#include "form/market/QuoteRegistrar.h"
#include "message/market/MarketRegistNoImplMessage.h"
#include "model/InstrumentQuoteModel.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <condition_variable>
#include <mutex>

// Stands for the market-data manager's registration: keeps the listener
// lists and stored quotes as the manager does, records every call, can hold
// calls at a gate and refuse them, and counts how many run at once.
class RecordingRegistrar : public QuoteRegistrar
{
public:
    struct Call
    {
        bool dual = false;
        QStringList added;
        QStringList dropped;
    };

    // Treats the ids as dropped whatever the type says, so this form serves only for
    // deregistering.
    bool registQuote(IQuoteDataListener *listener, QuoteRegistType, const QStringList &ids,
                     const Callback &callback) override
    {
        return run(listener, {}, ids, callback, false);
    }

    // Adding comes before removing in run(), so an id in both lists ends up without this listener.
    bool registQuoteDual(IQuoteDataListener *listener, QuoteRegistType, const QStringList &addIds, QuoteRegistType,
                         const QStringList &removeIds, const Callback &callback) override
    {
        return run(listener, addIds, removeIds, callback, true);
    }

    // Gathers the deliveries under the lock and makes them on the caller's thread after releasing
    // it. An id without a stored quote is recorded as notified but delivers nothing.
    void notifyQuoteSnapshot(const QStringList &ids) override
    {
        QList<QPair<IQuoteDataListener *, InstrumentQuoteModel>> deliveries;
        {
            std::lock_guard<std::mutex> locker(lock);
            notified.append(ids);
            for (const QString &id : ids) {
                if (stored.contains(id))
                    for (IQuoteDataListener *listener : listeners.value(id))
                        deliveries.append({listener, stored.value(id)});
            }
        }
        for (const auto &delivery : deliveries)
            delivery.first->onSimpleQuotePushed(delivery.second);
    }

    // A live push, as the manager's thread makes it.
    void push(const InstrumentQuoteModel &quote)
    {
        // A list of its own, made under the lock: a copy of the set would
        // share its nodes with the registering thread's next change.
        QList<IQuoteDataListener *> targets;
        {
            std::lock_guard<std::mutex> locker(lock);
            // Storing the quote and reading the listeners under one lock means no listener misses
            // it: one registered earlier is among the targets, one registered later finds the
            // quote stored.
            stored.insert(quote.instrumentID, quote);
            targets = listeners.value(quote.instrumentID).values();
        }
        for (IQuoteDataListener *listener : targets)
            listener->onSimpleQuotePushed(quote);
    }

    // Listeners are not told; they get the quote with a later registration or
    // notifyQuoteSnapshot().
    void store(const InstrumentQuoteModel &quote)
    {
        std::lock_guard<std::mutex> locker(lock);
        stored.insert(quote.instrumentID, quote);
    }

    // Calls made from now on block inside run() until openGate(). They already count as running,
    // and their listener changes are in place.
    void closeGate()
    {
        std::lock_guard<std::mutex> locker(lock);
        gateClosed = true;
    }
    void openGate()
    {
        {
            std::lock_guard<std::mutex> locker(lock);
            gateClosed = false;
        }
        changed.notify_all();
    }
    // Read when a call passes the gate, so it also affects a call still held there.
    void setAccept(bool value)
    {
        std::lock_guard<std::mutex> locker(lock);
        accept = value;
    }

    QList<Call> recordedCalls()
    {
        std::lock_guard<std::mutex> locker(lock);
        return calls;
    }
    int callCount()
    {
        std::lock_guard<std::mutex> locker(lock);
        return calls.size();
    }
    int runningCount()
    {
        std::lock_guard<std::mutex> locker(lock);
        return active;
    }
    int mostAtOnce()
    {
        std::lock_guard<std::mutex> locker(lock);
        return maxActive;
    }
    // Ids with at least one listener.
    QStringList watchedIds()
    {
        std::lock_guard<std::mutex> locker(lock);
        QStringList ids;
        // An id whose last listener left stays in the map with an empty set and is skipped. QMap
        // iterates in key order, so tests can compare the result with a sorted list.
        for (auto it = listeners.cbegin(); it != listeners.cend(); ++it)
            if (!it.value().isEmpty())
                ids.append(it.key());
        return ids;
    }
    QStringList notifiedIds()
    {
        std::lock_guard<std::mutex> locker(lock);
        return notified;
    }
    void clearNotified()
    {
        std::lock_guard<std::mutex> locker(lock);
        notified.clear();
    }

private:
    bool run(IQuoteDataListener *listener, const QStringList &added, const QStringList &dropped,
             const Callback &callback, bool dual)
    {
        QList<InstrumentQuoteModel> snapshots;
        bool accepted = false;
        {
            // The wait below needs a unique_lock: it releases the mutex while blocked, without
            // which openGate() could never get in.
            std::unique_lock<std::mutex> locker(lock);
            calls.append(Call{dual, added, dropped});
            // Counted before the gate, so a held call shows in runningCount() and overlapping
            // calls show in mostAtOnce().
            ++active;
            maxActive = std::max(maxActive, active);
            for (const QString &id : added) {
                listeners[id].insert(listener);
                if (stored.contains(id))
                    snapshots.append(stored.value(id));
            }
            for (const QString &id : dropped)
                listeners[id].remove(listener);
            changed.wait(locker, [this] { return !gateClosed; });
            accepted = accept;
        }
        // A refusal affects only the callback and the return value: the listener changes stay and
        // stored quotes are still delivered.
        for (const InstrumentQuoteModel &quote : snapshots)
            listener->onSimpleQuotePushed(quote);
        if (accepted && callback) {
            // Lives on the stack, so a callback must not keep the pointer.
            MarketRegistNoImplMessage noRequest(0);
            callback(&noRequest);
        }
        std::lock_guard<std::mutex> locker(lock);
        // Lowered only after the callback, so a runningCount() of 0 means that the callbacks have
        // finished too.
        --active;
        return accepted;
    }

    std::mutex lock;
    std::condition_variable changed;
    QList<Call> calls;
    QMap<QString, QSet<IQuoteDataListener *>> listeners;
    QMap<QString, InstrumentQuoteModel> stored;
    QStringList notified;
    bool gateClosed = false;
    bool accept = true;
    int active = 0;
    int maxActive = 0;
};
