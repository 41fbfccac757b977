#pragma once

#include "model/AccountModel.h"
#include "model/LOCOrderModel.h"
#include "model/TraderStatus.h"

#include <QList>

// The click-price window's copy of one account's orders.
struct AccountOrderHolder
{
    AccountModel account;
    TraderStatus status = TraderStatus_NotConnected;
    QList<LOCOrderModel> orders;
    bool selected = false;
};
