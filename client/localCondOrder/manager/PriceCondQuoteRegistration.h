#pragma once

#include "manager/market/IQuoteDataListener.h"
#include "manager/market/MarketManager.h"
#include "manager/market/QuoteRegistType.h"
#include "util/PostedCalls.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The price engine's quote registrations with the market-data source: an
// instrument is registered while a working order uses it. Each added order
// asks again, so the snapshot that comes with the registration evaluates it
// at once; an instrument is deregistered once no order uses it and it was
// registered. The answers are only logged.
//
// Threads: the engine's thread; each change runs as a task of its own (a
// registration waits for the server's answer with the thread's events
// running, and the reports and quotes handled meanwhile must not find the
// engine in the middle of a change: an order half returned to work, a
// firing half settled). What the working list holds when the task runs
// decides.
class PriceCondQuoteRegistration
{
public:
    using Registrar = std::function<bool(IQuoteDataListener *, QuoteRegistType, bool, QStringList,
                                         MarketManager::RegistCallback)>;

    // registrar: the engine's, completed after this part was made (read
    // when used); inUse: whether a working order uses the instrument; post:
    // the engine's inbox.
    PriceCondQuoteRegistration(IQuoteDataListener *listener, const Registrar *registrar,
                               std::function<bool(const QString &)> inUse, PostedCalls::Poster post);

    // An order took an instrument up or let it go: registered or
    // deregistered by a task of its own. With an instrument to drop, the
    // instrument to add is ignored.
    void update(const QString &dropInstrument, const QString &addInstrument);
    // Deregisters every instrument registered (an engine going while its
    // source stays).
    void deregisterAll();

private:
    void apply(const QString &dropInstrument, const QString &addInstrument);

    IQuoteDataListener *m_listener;
    const Registrar *m_registrar;
    std::function<bool(const QString &)> m_inUse;
    PostedCalls::Poster m_post;
    // As the registration tasks that ran left them.
    QSet<QString> m_registered;
};
