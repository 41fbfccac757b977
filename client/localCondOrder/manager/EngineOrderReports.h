#pragma once

#include "localCondOrder/manager/EngineInbox.h"
#include "model/LOCOrderModel.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/OrderModelChangeType.h"

#include <QList>
#include <QString>

#include <functional>

class LOCTradeProcessManager;
class QObject;

// The trade engine's reports of orders that an engine follows its firings
// by: returns, cancels' reports, error answers and the whole lists of a
// login. The trading units report on their own threads, also while the
// engine goes: each report is handed to the engine's thread through its
// inbox's poster, which then finds the inbox closed.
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
    };

    // Connects the trade engine's reports to the handlers, which run on the
    // thread of post's inbox; receiver ends the connections when it goes.
    static void connect(LOCTradeProcessManager *engine, QObject *receiver, const EngineInbox::Poster &post,
                        const Handlers &handlers);
};
