#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"

#include <QString>

// The error part every broker answer carries; 0 and empty on success.
class LOCTradeCommandRspBase : public LOCTradeCommandBase
{
public:
    int errorId = 0;
    QString errorMsg;
};
