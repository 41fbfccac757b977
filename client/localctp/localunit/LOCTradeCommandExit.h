#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"

// Ends the unit's main loop once the commands before it are done.
class LOCTradeCommandExit : public LOCTradeCommandBase
{
public:
    LOCTradeCommandExit() = default;
};
