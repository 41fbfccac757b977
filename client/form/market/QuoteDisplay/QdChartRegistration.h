#pragma once

#include "form/market/QuoteDisplay/QdChartListenerLink.h"

#include <QString>

#include <functional>
#include <memory>

class QuoteRegistrar;
class QuoteTaskQueue;

// The chart window's registration for full pushes of the instrument it
// shows: its listener link, which hands the pushes to the window, and the
// one queue on the global pool that runs the registration calls in order.
// GUI thread; the calls run on the pool and hold the link by shared pointer,
// so that one still queued never reaches a destroyed window.
class QdChartRegistration
{
public:
    QdChartRegistration(std::shared_ptr<QuoteRegistrar> registrar, QdChartListenerLink::Handlers handlers);

    // Registers the instrument shown now and deregisters the one before it
    // (none for an empty id) in one call.
    void show(const QString &instrumentId, const QString &previousId);
    void release(const QString &instrumentId);
    // Drops every push from now on; the window calls it as it goes.
    void detach();

private:
    void registInBackground(std::function<void()> job);

    std::shared_ptr<QuoteRegistrar> registrar;
    std::shared_ptr<QdChartListenerLink> link;
    std::shared_ptr<QuoteTaskQueue> registrations;
};
