#pragma once

#include "model/TraderData.h"

#include <QMetaType>

// The types that the trader-data manager exposes in its own scope. They live
// here, below the manager, so that records and lower libraries can use them;
// the manager derives from this struct, which makes
// TraderDataManager::OrderChangeType, TraderDataManager::TraderData and the
// enumerators usable through the manager's name.
struct TraderDataManagerTypes
{
    using TraderData = ::TraderData;

    // Change of the account list.
    enum AccountChangeType : qint32 {
        AccountChangeType_Add = 0,
        AccountChangeType_Delete = 1,
        AccountChangeType_Update = 2,
    };

    enum OrderChangeType : qint32 {
        // The account's whole order list.
        OrderChangeType_Init = 0,
        // One new order.
        OrderChangeType_Add = 1,
        // One order whose state changed.
        OrderChangeType_Update = 2,
    };

    enum TradeChangeType : qint32 {
        // The account's whole fill list.
        TradeChangeType_Init = 0,
        // One new fill.
        TradeChangeType_Add = 1,
    };

    enum PositionChangeType : qint32 {
        // The whole list after login, or on a listener's registration.
        PositionChangeType_Init = 0,
        // One new position.
        PositionChangeType_Add = 1,
        // The positions whose figures changed.
        PositionChangeType_Update = 2,
        // One removed position.
        PositionChangeType_Delete = 3,
        // The whole list after a full refresh.
        PositionChangeType_Refresh = 4,
    };

    // Closable lots of one account in one instrument, after the working
    // closing orders.
    struct AccountPositionDataDetail {
        // Not filled by the position query.
        qint64 accountId = 0;
        QString instrumentId;
        qint32 longTodayVolume = 0;
        qint32 longYesterdayVolume = 0;
        qint32 shortTodayVolume = 0;
        qint32 shortYesterdayVolume = 0;
    };

    enum OrderTestThresholdResult : qint32 {
        OrderTestThresholdResult_None = 1,
        OrderTestThresholdResult_OrderCount = 2,
        OrderTestThresholdResult_TradeCount = 3,
        OrderTestThresholdResult_CancelCount = 4,
    };

    enum OrderTestProcessingResult : qint32 {
        // The account is not in the manager.
        OrderTestProcessingResult_NoAccount = 0,
        OrderTestProcessingResult_Allow = 1,
        OrderTestProcessingResult_Forbid = 2,
    };
};

Q_DECLARE_METATYPE(TraderDataManagerTypes::AccountChangeType)
Q_DECLARE_METATYPE(TraderDataManagerTypes::OrderChangeType)
Q_DECLARE_METATYPE(TraderDataManagerTypes::TradeChangeType)
Q_DECLARE_METATYPE(TraderDataManagerTypes::PositionChangeType)
Q_DECLARE_METATYPE(TraderDataManagerTypes::OrderTestThresholdResult)
Q_DECLARE_METATYPE(TraderDataManagerTypes::OrderTestProcessingResult)
