#include "localCondOrder/manager/EngineOrderReports.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"

void EngineOrderReports::connect(LOCTradeProcessManager *engine, QObject *receiver, const EngineInbox::Poster &post,
                                 const Handlers &handlers)
{
    QObject::connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderUpdate, receiver,
                     [post, update = handlers.update](QString tradeId, LOCOrderModel order, OrderModelChangeType change) {
                         post([=] { update(tradeId, order, change); });
                     },
                     Qt::DirectConnection);
    QObject::connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderAction, receiver,
                     [post, action = handlers.action](QString tradeId, LOCOrderModel order) {
                         post([=] { action(tradeId, order); });
                     },
                     Qt::DirectConnection);
    QObject::connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderError, receiver,
                     [post, error = handlers.error](QString tradeId, LOCRtnErrOrderType type, int errorId,
                                                    QString message, LOCOrderModel order) {
                         post([=] { error(tradeId, type, errorId, message, order); });
                     },
                     Qt::DirectConnection);
    QObject::connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderInit, receiver,
                     [post, init = handlers.init](QString tradeId, QList<LOCOrderModel> orders) {
                         post([=] { init(tradeId, orders); });
                     },
                     Qt::DirectConnection);
}
