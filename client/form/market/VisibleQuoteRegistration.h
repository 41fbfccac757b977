#pragma once

#include "form/market/QuoteRegistrar.h"
#include "model/InstrumentQuoteModel.h"

#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class QuoteListenerLink;
class QuoteTaskQueue;

// Keeps a quote list's pushes to the rows on screen: each window the list
// shows registers the ids that entered it and drops those that left it in
// one call, and re-pushes the stored quotes of the ids that stayed. One
// registration is out at a time; a window that moves while it is out is
// registered after its answer. A hidden list holds nothing: hiding drops
// every id, and until the list is shown again neither a late update nor a
// late answer registers anything.
//
// Threads: everything here runs on the owner's (GUI) thread. The blocking
// registration calls run one after the other on the global pool
// (QuoteTaskQueue) with a QuoteListenerLink that the market-data manager
// calls in the owner's stead; answers come back as calls posted to the
// owner's thread and are dropped once the owner is gone.
class VisibleQuoteRegistration
{
public:
    enum class Outcome {
        // Nothing entered or left the window: nothing is out.
        Unchanged,
        // A registration is out; its answer runs the owner's follow-up.
        Registering,
        // The list is hidden: nothing was registered.
        Held,
    };

    // deliver runs on whatever thread pushes a quote; it only hands a copy
    // on to the owner's thread.
    VisibleQuoteRegistration(QObject *owner, std::shared_ptr<QuoteRegistrar> registrar,
                             std::function<void(const InstrumentQuoteModel &)> deliver);
    // Drops every id, after the registration still out, and stops every push
    // and answer from reaching the owner.
    ~VisibleQuoteRegistration();

    // After an answer: windowMoved when the window changed while the
    // registration was out (the owner updates again), settled otherwise.
    void setFollowUps(std::function<void()> windowMoved, std::function<void()> settled);

    Outcome update(const QStringList &visible);
    // The owner's window changed; a registration out is followed by another.
    void markMoved();
    // Drops every id; the next update registers the whole window again.
    void deregisterAll();
    void hide();
    void show();

    bool isHidden() const;
    bool isRegistering() const;
    const QStringList &registeredIds() const;
    // What the owner's other pool tasks post their answers through: it
    // outlives the owner and drops what comes after it.
    const std::shared_ptr<QuoteListenerLink> &ownerLink() const;

private:
    void start(const QStringList &added, const QStringList &dropped);
    void answered();

    std::shared_ptr<QuoteRegistrar> registrar;
    std::shared_ptr<QuoteListenerLink> link;
    std::shared_ptr<QuoteTaskQueue> queue;
    std::function<void()> windowMoved;
    std::function<void()> settled;
    QStringList registered;
    bool hidden = false;
    bool registering = false;
    bool moved = false;
    // Answers posted before the destructor ran find it expired.
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);
};
