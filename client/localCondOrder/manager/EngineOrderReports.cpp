#include "localCondOrder/manager/EngineOrderReports.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"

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
    // Each report is handed on under the gate's lock, which end takes
    // before the connections go: what a unit's thread did with a
    // connection's captures comes before they are freed.
    m_connections << QObject::connect(
        engine, &LOCTradeProcessManager::signalLOCTraderOrderUpdate, receiver,
        [gate = m_gate, post, update = handlers.update](QString tradeId, LOCOrderModel order,
                                                        OrderModelChangeType change) {
            std::lock_guard<std::mutex> lock(gate->mutex);
            if (!gate->ended)
                post([=] { update(tradeId, order, change); });
        },
        Qt::DirectConnection);
    m_connections << QObject::connect(
        engine, &LOCTradeProcessManager::signalLOCTraderOrderAction, receiver,
        [gate = m_gate, post, action = handlers.action](QString tradeId, LOCOrderModel order) {
            std::lock_guard<std::mutex> lock(gate->mutex);
            if (!gate->ended)
                post([=] { action(tradeId, order); });
        },
        Qt::DirectConnection);
    m_connections << QObject::connect(
        engine, &LOCTradeProcessManager::signalLOCTraderOrderError, receiver,
        [gate = m_gate, post, error = handlers.error](QString tradeId, LOCRtnErrOrderType type, int errorId,
                                                      QString message, LOCOrderModel order) {
            std::lock_guard<std::mutex> lock(gate->mutex);
            if (!gate->ended)
                post([=] { error(tradeId, type, errorId, message, order); });
        },
        Qt::DirectConnection);
    m_connections << QObject::connect(
        engine, &LOCTradeProcessManager::signalLOCTraderOrderInit, receiver,
        [gate = m_gate, post, init = handlers.init](QString tradeId, QList<LOCOrderModel> orders) {
            std::lock_guard<std::mutex> lock(gate->mutex);
            if (!gate->ended)
                post([=] { init(tradeId, orders); });
        },
        Qt::DirectConnection);
    if (!handlers.dayChanged)
        return;
    m_connections << QObject::connect(
        engine, &LOCTradeProcessManager::signalLOCTraderTradingDayChanged, receiver,
        [gate = m_gate, post, dayChanged = handlers.dayChanged](QString tradeId, QString, LOCNewDayBook) {
            std::lock_guard<std::mutex> lock(gate->mutex);
            if (!gate->ended)
                post([=] { dayChanged(tradeId); });
        },
        Qt::DirectConnection);
}

void EngineOrderReports::end()
{
    // Waits for a report being handed on. A report Qt is delivering
    // meanwhile keeps its connection's functor alive until it is done (Qt
    // frees a disconnected one only once no signal of the sender is being
    // delivered), and finds the reports ended.
    std::lock_guard<std::mutex> lock(m_gate->mutex);
    m_gate->ended = true;
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
}
