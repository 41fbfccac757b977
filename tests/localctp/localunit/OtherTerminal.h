#pragma once

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandUnitBase.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "model/AccountModel.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>

// Another terminal of an account, at the same front: an engine of its own
// logged in in a session of its own. Terminals number their orders from 1
// every day, so its order references are the test's own terminal's too.
class OtherTerminal
{
public:
    // Logs the account in and confirms its statement, so that it may order.
    void logIn(const AccountModel &account)
    {
        int outcome = -1;
        engine.startTrading({account}, [&](LOCTradeCommandBase *command) {
            outcome = static_cast<LOCTradeCommandUnitBase *>(command)->outcome;
        });
        ASSERT_EQ(outcome, 0);
        unit = engine.findUnit(QString::number(account.id));
        ASSERT_TRUE(unit && waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Running; }));
        if (unit->statement().settlementConfirmRequired()) {
            engine.settlementInfoConfirm(unit->loginTexts().tradeID(), {});
            ASSERT_TRUE(waitFor([&] { return !unit->statement().settlementConfirmRequired(); }));
        }
    }

    // A limit buy to open with that reference; its order key.
    QString buy(const QString &instrument, double price, int volume, int orderRef)
    {
        return engine.reqOrderInsert(unit->loginTexts().tradeID(), instrument, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                     price, volume, orderRef, LOCTradeOrderPriceType_LimitPrice,
                                     LOCTradeHedgeType_Speculation, {});
    }

    LOCTradeProcessManager engine;
    std::shared_ptr<LOCTradeProcessUnit> unit;
};
