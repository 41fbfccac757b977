#pragma once

#include "localctp/localunit/LOCTradeCommandBase.h"
#include "model/AccountModel.h"

#include <QList>

// The common fields of the start and stop outcomes of several accounts.
class LOCTradeCommandUnitBase : public LOCTradeCommandBase
{
protected:
    explicit LOCTradeCommandUnitBase(int type) { commandType = type; }

public:
    QList<AccountModel> accounts;
    // 0 every account handled, 1 some failed, 2 all failed.
    int outcome = 0;
    QList<AccountModel> failedAccounts;
};
