#pragma once

#include "localCondOrder/manager/EngineInbox.h"
#include "manager/market/IQuoteDataListener.h"
#include "manager/market/MarketManager.h"
#include "model/InstrumentQuoteModel.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The latest quote of each contract a running roll-over needs, merged from
// the pushes, and the registration of exactly those contracts with the
// market-data source. A contract newly needed holds every price absent
// until its snapshot comes.
//
// Threads: the roll-over engine's thread. A registration waits for the
// market-data server's answer with the thread's events running, so it runs
// as a task of its own, handed to the engine's inbox: the quotes and
// reports handled meanwhile never find the engine in the middle of a walk
// of its roll-overs or a change of one.
class RollOverQuoteBook
{
public:
    // (listener, ids to add with a snapshot, ids to remove, answer callback).
    using Registrar =
        std::function<bool(IQuoteDataListener *, QStringList, QStringList, MarketManager::RegistCallback)>;

    // registrar: the engine's (read when used); post: its inbox's poster.
    RollOverQuoteBook(IQuoteDataListener *listener, const Registrar *registrar, EngineInbox::Poster post);

    // Keeps the quotes of the needed contracts and of no other, and
    // registers the difference (also when there is none).
    void keepOnly(const QStringList &needed);
    // Merges a pushed quote into its contract's; false when none is kept.
    bool merge(const InstrumentQuoteModel &quote);
    // The contract's quote, null when none is kept.
    const InstrumentQuoteModel *find(const QString &instrumentId) const;
    // Ends the registrations made (the engine stopping); those still
    // waiting in a closed inbox never went out.
    void deregisterAll();

private:
    IQuoteDataListener *m_listener;
    const Registrar *m_registrar;
    EngineInbox::Poster m_post;
    QMap<QString, InstrumentQuoteModel> quotes;
    // As the registration tasks that ran left them.
    QSet<QString> m_registered;
};
