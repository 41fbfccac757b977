/*
 * Turns a changing list of visible ids into registration calls on a queue. update() compares the
 * new window with registered, start() submits the difference, and the task posts back to
 * answered(), which clears registering and runs one follow-up. registered is changed when a task
 * is submitted, not when it is answered, so the next difference is taken against what was last
 * asked for.
 */
#include "form/market/VisibleQuoteRegistration.h"

#include "form/market/QuoteListenerLink.h"
#include "form/market/QuoteTaskQueue.h"

VisibleQuoteRegistration::VisibleQuoteRegistration(QObject *owner, std::shared_ptr<QuoteRegistrar> registrar,
                                                   std::function<void(const InstrumentQuoteModel &)> deliver)
    : registrar(std::move(registrar))
    , link(std::make_shared<QuoteListenerLink>(owner, std::move(deliver)))
    , queue(QuoteTaskQueue::create())
{
}

VisibleQuoteRegistration::~VisibleQuoteRegistration()
{
    // Detaching first keeps late pushes from the owner while the last deregistration waits in the
    // queue; that task holds its own shared pointers and does not use this object.
    link->detach();
    deregisterAll();
}

void VisibleQuoteRegistration::setFollowUps(std::function<void()> moved, std::function<void()> done)
{
    windowMoved = std::move(moved);
    settled = std::move(done);
}

VisibleQuoteRegistration::Outcome VisibleQuoteRegistration::update(const QStringList &visible)
{
    if (hidden)
        return Outcome::Held;
    if (registering) {
        // One registration at a time: the window is registered once the one
        // out has been answered.
        moved = true;
        return Outcome::Registering;
    }
    QStringList added = visible;
    QStringList kept;
    QStringList dropped;
    // With A, B, C registered and B, C, D visible, kept becomes B, C, dropped becomes A, and D is
    // what remains in added.
    for (const QString &id : qAsConst(registered)) {
        if (added.removeOne(id))
            kept.append(id);
        else
            dropped.append(id);
    }
    // The stored quotes of the kept rows come back at once, on this thread.
    if (!kept.isEmpty())
        registrar->notifyQuoteSnapshot(kept);
    // A mere reordering of the same ids ends here, and registered keeps its earlier order.
    if (added.isEmpty() && dropped.isEmpty())
        return Outcome::Unchanged;
    registered = visible;
    start(added, dropped);
    return Outcome::Registering;
}

void VisibleQuoteRegistration::start(const QStringList &added, const QStringList &dropped)
{
    registering = true;
    moved = false;
    const std::shared_ptr<QuoteRegistrar> target = registrar;
    const std::shared_ptr<QuoteListenerLink> listener = link;
    const std::weak_ptr<int> alive = lifetime;
    queue->submit([this, target, listener, alive, added, dropped] {
        target->registQuoteDual(listener.get(), QuoteRegistType_Simple, added, QuoteRegistType_DeregistSimple,
                                dropped, &QuoteRegistrar::logRegistResult);
        // Refused or answered, the window is looked at again on the owner's
        // thread; `this` is only used there, and only while it lives.
        listener->post([this, alive] {
            if (!alive.expired())
                answered();
        });
    });
}

void VisibleQuoteRegistration::answered()
{
    registering = false;
    // A list hidden while the registration was out does not update again, even if its window
    // moved; settled runs instead.
    const bool again = moved && !hidden;
    moved = false;
    if (again) {
        if (windowMoved)
            windowMoved();
    } else if (settled) {
        settled();
    }
}

void VisibleQuoteRegistration::markMoved()
{
    // Ignored when nothing is out, because no answer would come to act on the mark.
    if (registering)
        moved = true;
}

void VisibleQuoteRegistration::deregisterAll()
{
    if (registered.isEmpty())
        return;
    const std::shared_ptr<QuoteRegistrar> target = registrar;
    const std::shared_ptr<QuoteListenerLink> listener = link;
    const QStringList ids = registered;
    // Behind any registration still out, never beside it.
    queue->submit([target, listener, ids] {
        target->registQuote(listener.get(), QuoteRegistType_DeregistSimple, ids, &QuoteRegistrar::logRegistResult);
    });
    // Cleared without waiting for the task, so a second call submits nothing and the next update()
    // finds every visible id new.
    registered.clear();
}

void VisibleQuoteRegistration::hide()
{
    hidden = true;
    deregisterAll();
}

void VisibleQuoteRegistration::show()
{
    // Registers nothing by itself; the ids come back with the owner's next update().
    hidden = false;
}

bool VisibleQuoteRegistration::isHidden() const
{
    return hidden;
}

bool VisibleQuoteRegistration::isRegistering() const
{
    return registering;
}

const QStringList &VisibleQuoteRegistration::registeredIds() const
{
    return registered;
}

const std::shared_ptr<QuoteListenerLink> &VisibleQuoteRegistration::ownerLink() const
{
    return link;
}
