#pragma once

#include "manager/market/ByteSpinLock.h"
#include "manager/market/IQuoteDataListener.h"
#include "model/InstrumentQuoteModel.h"

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

// One instrument of the quote table: its latest merged quote and the
// listeners registered for it.
//
// listenerLock guards the listener lists, quoteLock the quote. Registrations
// run on their callers' threads, merges and fan-outs on the market-data
// manager's thread, snapshot pushes on the registering threads. The lists are
// never changed in place: a change builds new lists and swaps them in, so a
// caller takes the current lists under the lock (a reference count, no copy)
// and calls the listeners after releasing it.
//
// A listener may be destroyed as soon as its deregistration returns: every
// call goes through callListeners, which counts it on the listener's
// registration, and removing a registration waits until the calls counted on
// it have returned. Calls made by the removing thread itself are not waited
// for, so a listener may deregister from inside its own callback. Two
// listeners whose callbacks, running on two threads at once, each deregister
// the other would wait for each other; callbacks forward their work instead.
// Emptying the lists (clearListeners) waits the same way, so a later
// deregistration that finds its listener gone has nothing left to wait for;
// only two deregistrations of one listener racing on two threads are not
// covered (the one that finds it gone returns at once).
//
// instrumentID is written once, before the slot is published through the
// table's index, and read-only afterwards.
class QuoteRegistSlot
{
public:
    // One listener on one of the slot's lists.
    class Registration
    {
    public:
        explicit Registration(IQuoteDataListener *listener)
            : listener(listener)
        {
        }

        IQuoteDataListener *const listener;
        // Calls of the listener running now through this registration.
        std::atomic<int> calls{0};
        // Set when the registration leaves its list; no call starts after.
        std::atomic<bool> removed{false};
    };
    using RegistrationList = std::vector<std::shared_ptr<Registration>>;

    struct Listeners
    {
        RegistrationList fullListeners;
        RegistrationList simpleListeners;

        bool isEmpty() const { return fullListeners.empty() && simpleListeners.empty(); }
        static bool contains(const RegistrationList &list, const IQuoteDataListener *listener);
    };
    using ListenersPtr = std::shared_ptr<const Listeners>;

    QuoteRegistSlot();

    // The lists as they stand, taken under listenerLock.
    ListenersPtr currentListeners();
    // Empties both lists and waits for the calls running on other threads.
    void clearListeners();
    // A copy of the stored quote.
    InstrumentQuoteModel quoteCopy();

    // The list operations of a registration; the caller holds listenerLock.
    const Listeners &listenersLocked() const { return *listeners; }
    // Appends the listener to the full (or simple) list.
    void addLocked(IQuoteDataListener *listener, bool full);
    // Removes the first registration of the listener from the full (or
    // simple) list and marks it removed; null when it had none. The caller
    // passes it to waitForCalls once the lock is released.
    std::shared_ptr<Registration> removeLocked(IQuoteDataListener *listener, bool full);

    // Returns when no call counted on the registration runs on another thread.
    static void waitForCalls(const Registration &registration);

    // Calls call(listener) for every listener of `lists`, the full list first
    // and the simple one after unless fullOnly, skipping null listeners and
    // registrations removed meanwhile. onNull(full) is called for a null one.
    template <class Call, class OnNull>
    static void callListeners(const Listeners &lists, bool fullOnly, Call call, OnNull onNull);
    template <class Call>
    static void callListeners(const Listeners &lists, bool fullOnly, Call call)
    {
        callListeners(lists, fullOnly, call, [](bool) {});
    }

    ByteSpinLock listenerLock;
    ByteSpinLock quoteLock;
    // Given to an instrument; set once by the table, never cleared.
    std::atomic<bool> active{false};
    QString instrumentID;
    InstrumentQuoteModel quote;

private:
    // Counts a call on the registration for as long as it lives; false
    // (nothing counted) when the registration was removed.
    class CallInFlight
    {
    public:
        explicit CallInFlight(Registration &registration);
        ~CallInFlight();
        CallInFlight(const CallInFlight &) = delete;
        CallInFlight &operator=(const CallInFlight &) = delete;

        bool entered() const { return counted; }

    private:
        Registration &registration;
        bool counted = false;
        // The calls running on this thread, innermost first.
        CallInFlight *outer = nullptr;
        friend class QuoteRegistSlot;
    };

    ListenersPtr listeners;
};

template <class Call, class OnNull>
void QuoteRegistSlot::callListeners(const Listeners &lists, bool fullOnly, Call call, OnNull onNull)
{
    const auto callList = [&](const RegistrationList &list, bool full) {
        for (const std::shared_ptr<Registration> &registration : list) {
            if (!registration->listener) {
                onNull(full);
                continue;
            }
            CallInFlight inFlight(*registration);
            if (inFlight.entered())
                call(registration->listener);
        }
    };
    callList(lists.fullListeners, true);
    if (!fullOnly)
        callList(lists.simpleListeners, false);
}
