#include "localCondOrder/manager/EngineOrderReports.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"

#include <atomic>

namespace {

// What a report's connection reaches (its gate, the poster's inbox, the
// handlers' engine) is made on the connecting thread, and Qt hands the
// connection to a unit's thread through its own locks and atomics, which the
// race detector does not follow: a unit that reported before the engine was
// made first reads the gate as it is being made, in the detector's eyes.
// connect releases this count before it makes the connections and each report
// acquires it before it takes the gate, so the hand-over is one the detector
// sees (and the language guarantees, whatever Qt does inside).
std::atomic<unsigned> connectionsMade{0};

} // namespace

EngineOrderReports::EngineOrderReports()
    : m_gate(std::make_shared<Gate>())
{
}

EngineOrderReports::~EngineOrderReports()
{
    end();
}

void EngineOrderReports::connect(LOCTradeProcessManager *engine, QObject *receiver, const EngineInbox::Poster &post,
                                 const Handlers &handlers)
{
    // Each report is handed on through the gate (Gate::handOn): what a
    // unit's thread did with a connection's captures comes before end
    // lets them go.
    connectionsMade.fetch_add(1, std::memory_order_release);
    m_connections << QObject::connect(
        engine, &LOCTradeProcessManager::signalLOCTraderOrderUpdate, receiver,
        [gate = m_gate, post, update = handlers.update](QString tradeId, LOCOrderModel order,
                                                        OrderModelChangeType change) {
            gate->handOn(post, [=] { update(tradeId, order, change); });
        },
        Qt::DirectConnection);
    m_connections << QObject::connect(
        engine, &LOCTradeProcessManager::signalLOCTraderOrderAction, receiver,
        [gate = m_gate, post, action = handlers.action](QString tradeId, LOCOrderModel order) {
            gate->handOn(post, [=] { action(tradeId, order); });
        },
        Qt::DirectConnection);
    m_connections << QObject::connect(
        engine, &LOCTradeProcessManager::signalLOCTraderOrderError, receiver,
        [gate = m_gate, post, error = handlers.error](QString tradeId, LOCRtnErrOrderType type, int errorId,
                                                      QString message, LOCOrderModel order) {
            gate->handOn(post, [=] { error(tradeId, type, errorId, message, order); });
        },
        Qt::DirectConnection);
    m_connections << QObject::connect(
        engine, &LOCTradeProcessManager::signalLOCTraderOrderInit, receiver,
        [gate = m_gate, post, init = handlers.init](QString tradeId, QList<LOCOrderModel> orders) {
            gate->handOn(post, [=] { init(tradeId, orders); });
        },
        Qt::DirectConnection);
    if (!handlers.dayChanged)
        return;
    m_connections << QObject::connect(
        engine, &LOCTradeProcessManager::signalLOCTraderTradingDayChanged, receiver,
        [gate = m_gate, post, dayChanged = handlers.dayChanged](QString tradeId, QString, LOCNewDayBook) {
            gate->handOn(post, [=] { dayChanged(tradeId); });
        },
        Qt::DirectConnection);
}

void EngineOrderReports::Gate::handOn(const EngineInbox::Poster &post, std::function<void()> report)
{
    connectionsMade.load(std::memory_order_acquire);
    std::lock_guard<WatchedMutex> lock(mutex);
    if (!ended)
        post(std::move(report));
}

void EngineOrderReports::end()
{
    // Waits for a report being handed on. A report Qt is delivering
    // meanwhile keeps its connection's functor alive until it is done (Qt
    // frees a disconnected one only once no signal of the sender is being
    // delivered), and finds the reports ended. The gate is held while the
    // connections go: a report that ran a connection before Qt frees it
    // released the gate before end took it, an order the race detector
    // sees (Qt's own is inside its library). It cannot deadlock: a report
    // holds the gate only to post to the inbox, which takes none of the
    // locks of Qt's connections.
    std::lock_guard<WatchedMutex> lock(m_gate->mutex);
    m_gate->ended = true;
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
}
