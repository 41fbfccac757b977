/*
 * Keeps an instrument's listener lists so that a thread removing a listener knows when no other
 * thread is still calling it. Adding and removing build a changed copy of the current lists and
 * swap it in. Removal has two steps, marking the registration under listenerLock and waiting in
 * waitForCalls after releasing it, and CallInFlight keeps the count which that wait reads.
 */
#include "manager/market/QuoteRegistSlot.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// One gate for all slots: calls touch it only when their registration was
// removed while they ran, which a deregistration then waits for.
std::mutex &gateMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::condition_variable &callsFinished()
{
    static std::condition_variable finished;
    return finished;
}

// Innermost listener call running on this thread; the calls form a chain on
// the callers' stacks.
thread_local void *innermostCall = nullptr;

const QuoteRegistSlot::Listeners &emptyListeners()
{
    static const QuoteRegistSlot::Listeners empty;
    return empty;
}

} // namespace

bool QuoteRegistSlot::Listeners::contains(const RegistrationList &list, const IQuoteDataListener *listener)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const std::shared_ptr<Registration> &r) { return r->listener == listener; });
}

// The pointer has no owner and refers to the static empty lists, so an idle slot allocates nothing
// and `listeners` is never null, which addLocked and removeLocked rely on.
QuoteRegistSlot::QuoteRegistSlot()
    : listeners(std::shared_ptr<const Listeners>(std::shared_ptr<const Listeners>(), &emptyListeners()))
{
}

QuoteRegistSlot::ListenersPtr QuoteRegistSlot::currentListeners()
{
    std::lock_guard<ByteSpinLock> lock(listenerLock);
    return listeners;
}

void QuoteRegistSlot::clearListeners()
{
    ListenersPtr old;
    {
        std::lock_guard<ByteSpinLock> lock(listenerLock);
        old = listeners;
        listeners = ListenersPtr(ListenersPtr(), &emptyListeners());
        for (const RegistrationList *list : {&old->fullListeners, &old->simpleListeners}) {
            for (const std::shared_ptr<Registration> &registration : *list)
                registration->removed.store(true);
        }
    }
    // Waits outside the spin lock, because a running callback may need listenerLock before it can
    // return. `old` keeps the registrations alive meanwhile.
    for (const RegistrationList *list : {&old->fullListeners, &old->simpleListeners}) {
        for (const std::shared_ptr<Registration> &registration : *list)
            waitForCalls(*registration);
    }
}

InstrumentQuoteModel QuoteRegistSlot::quoteCopy()
{
    std::lock_guard<ByteSpinLock> lock(quoteLock);
    return quote;
}

void QuoteRegistSlot::addLocked(IQuoteDataListener *listener, bool full)
{
    // Copies the pointers, not the registrations, so a call walking older lists counts on the same
    // object that a later removal checks.
    auto changed = std::make_shared<Listeners>(*listeners);
    (full ? changed->fullListeners : changed->simpleListeners).push_back(std::make_shared<Registration>(listener));
    listeners = std::move(changed);
}

std::shared_ptr<QuoteRegistSlot::Registration> QuoteRegistSlot::removeLocked(IQuoteDataListener *listener,
                                                                              bool full)
{
    const RegistrationList &list = full ? listeners->fullListeners : listeners->simpleListeners;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const std::shared_ptr<Registration> &r) { return r->listener == listener; });
    if (found == list.end())
        return nullptr;
    // Holds its own reference, since `list` and `found` point into the old lists, which the swap
    // below may free.
    std::shared_ptr<Registration> removed = *found;
    auto changed = std::make_shared<Listeners>(*listeners);
    RegistrationList &changedList = full ? changed->fullListeners : changed->simpleListeners;
    changedList.erase(changedList.begin() + (found - list.begin()));
    listeners = std::move(changed);
    removed->removed.store(true);
    return removed;
}

void QuoteRegistSlot::waitForCalls(const Registration &registration)
{
    // This thread's own calls cannot end before this returns. With 3 calls counted and 2 of them
    // nested here, the wait ends once the count falls to 2.
    int own = 0;
    for (auto *call = static_cast<CallInFlight *>(innermostCall); call; call = call->outer) {
        if (&call->registration == &registration)
            ++own;
    }
    std::unique_lock<std::mutex> lock(gateMutex());
    callsFinished().wait(lock, [&] { return registration.calls.load() <= own; });
}

// The count goes up before `removed` is read, and a removal sets `removed`
// before it reads the count (both sequentially consistent): either the call
// sees the removal and backs out, or the removal sees the call and waits.
QuoteRegistSlot::CallInFlight::CallInFlight(Registration &registration)
    : registration(registration)
{
    registration.calls.fetch_add(1);
    if (registration.removed.load()) {
        registration.calls.fetch_sub(1);
        // A waiter may have seen the short-lived increment, so backing out must wake it too.
        // Taking the gate keeps the notification from falling between a waiter's check and its
        // sleep.
        std::lock_guard<std::mutex> lock(gateMutex());
        callsFinished().notify_all();
        return;
    }
    counted = true;
    outer = static_cast<CallInFlight *>(innermostCall);
    innermostCall = this;
}

QuoteRegistSlot::CallInFlight::~CallInFlight()
{
    if (!counted)
        return;
    innermostCall = outer;
    // The registration is still read after the count drops, so the lists being walked must outlive
    // this object.
    registration.calls.fetch_sub(1);
    if (registration.removed.load()) {
        std::lock_guard<std::mutex> lock(gateMutex());
        callsFinished().notify_all();
    }
}
