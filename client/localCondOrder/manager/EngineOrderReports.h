#pragma once

#include "localCondOrder/manager/EngineInbox.h"
#include "model/LOCOrderModel.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/OrderModelChangeType.h"
#include "util/WatchedMutex.h"

#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>

class LOCTradeProcessManager;
class QObject;

// The trade engine's reports that an engine follows its firings by:
// returns, cancels' reports, error answers, the whole lists of a login and,
// when asked, an account's new trading day. The trading units report on
// their own threads through direct connections, also while the engine
// goes: each report is handed to the engine's thread through its inbox's
// poster.
//
// The engine ends its reports before it goes (end, and the destructor):
// Qt frees the functor of a connection whose receiver is being destroyed at
// once, under a unit's thread that may be running it. end waits for a
// report being handed on and disconnects; none is handed on after it.
//
// Threads: connect and end on the thread that destroys the engine; the
// connections run on the units' threads.
class EngineOrderReports
{
public:
    struct Handlers
    {
        std::function<void(const QString &tradeId, const LOCOrderModel &order, OrderModelChangeType change)> update;
        std::function<void(const QString &tradeId, const LOCOrderModel &order)> action;
        std::function<void(const QString &tradeId, LOCRtnErrOrderType type, int errorId, const QString &message,
                           const LOCOrderModel &order)>
            error;
        std::function<void(const QString &tradeId, const QList<LOCOrderModel> &orders)> init;
        // Not connected unless given.
        std::function<void(const QString &tradeId)> dayChanged;
    };

    EngineOrderReports();
    ~EngineOrderReports();
    EngineOrderReports(const EngineOrderReports &) = delete;
    EngineOrderReports &operator=(const EngineOrderReports &) = delete;

    // Connects the trade engine's reports to the handlers, which run on the
    // thread of post's inbox; receiver is the connections' context.
    void connect(LOCTradeProcessManager *engine, QObject *receiver, const EngineInbox::Poster &post,
                 const Handlers &handlers);
    // Waits for a report being handed on, and disconnects the reports:
    // none is handed on after it returned. Again, it does nothing.
    void end();
    // Tests watch the gate: a report holds it while it is handed on, end
    // while it ends the reports.
    void watchGate(WatchedMutex::Watch watch) { m_gate->mutex.watch(std::move(watch)); }

private:
    // What the connections share with their owner: a report is handed on
    // under its lock, until the reports ended.
    struct Gate
    {
        // Posts the report under the lock, unless the reports ended.
        void handOn(const EngineInbox::Poster &post, std::function<void()> report);

        WatchedMutex mutex;
        bool ended = false;
    };

    const std::shared_ptr<Gate> m_gate;
    QList<QMetaObject::Connection> m_connections;
};
