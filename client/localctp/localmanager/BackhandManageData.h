#pragma once

#include "localctp/localmanager/BackhandLeg.h"
#include "model/InstrumentQuoteModel.h"

#include <QString>

// One close-and-reverse operation of LOCComplicatedTradeManager, which owns
// it and guards it with its own lock.
struct BackhandManageData
{
    enum State {
        State_Created = 0,
        // Closing orders requested, no notification yet.
        State_CloseSent = 1,
        State_CloseUnderWay = 2,
        State_ReverseSent = 3,
        State_ReverseUnderWay = 4,
        State_Finished = 5,
        State_Failed = 6,
    };

    // States 1 to 4: the operation still follows its orders.
    bool isActive() const { return state >= State_CloseSent && state <= State_ReverseUnderWay; }

    // Decimal text of the account's id.
    QString accountId;
    QString accountName;
    QString instrumentId;
    // Of the position being closed: '0' long, '1' short.
    int direction = 0;
    // The position's whole volume.
    int reverseVolume = 0;
    int closeVolume = 0;
    // 0 when no close-today order is used.
    int closeTodayVolume = 0;
    bool reverseWanted = true;
    InstrumentQuoteModel quote;
    int state = State_Created;
    BackhandLeg closeLeg;
    BackhandLeg closeTodayLeg;
    BackhandLeg reverseLeg;
};
