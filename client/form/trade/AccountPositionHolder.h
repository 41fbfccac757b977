#pragma once

#include "model/AccountModel.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/TraderStatus.h"

#include <QList>

// The click-price window's copy of one account's positions.
struct AccountPositionHolder
{
    AccountModel account;
    TraderStatus status = TraderStatus_NotConnected;
    QList<LOCInvestorPositionModel> positions;
    bool selected = false;
};
