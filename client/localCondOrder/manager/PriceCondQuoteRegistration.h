#pragma once

#include "manager/market/IQuoteDataListener.h"
#include "manager/market/MarketManager.h"
#include "manager/market/QuoteRegistType.h"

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
// Threads: the engine's thread, each call a task of its own (a registration
// waits for the server's answer with the thread's events running).
class PriceCondQuoteRegistration
{
public:
    using Registrar = std::function<bool(IQuoteDataListener *, QuoteRegistType, bool, QStringList,
                                         MarketManager::RegistCallback)>;

    // registrar: the engine's, completed after this part was made (read
    // when used); inUse: whether a working order uses the instrument.
    PriceCondQuoteRegistration(IQuoteDataListener *listener, const Registrar *registrar,
                               std::function<bool(const QString &)> inUse);

    // With an instrument to drop, the instrument to add is ignored.
    void apply(const QString &dropInstrument, const QString &addInstrument);
    // Deregisters every instrument registered (an engine going while its
    // source stays).
    void deregisterAll();

private:
    IQuoteDataListener *m_listener;
    const Registrar *m_registrar;
    std::function<bool(const QString &)> m_inUse;
    // As the registration tasks that ran left them.
    QSet<QString> m_registered;
};
