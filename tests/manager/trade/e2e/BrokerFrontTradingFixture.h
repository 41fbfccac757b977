#pragma once

#include "localctp/family/LOCCTPLoginPacing.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/market/MarketInstrumentManager.h"

// Trading through the trade process manager at the simulated front: logins
// waiting milliseconds for quiet (their queries keep the front's spacing),
// the front's futures as reference data, and orders waited for until the
// unit holds them in a status.
class BrokerFrontTradingFixture : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        LOCCTPLoginPacing::setQuietMs(20);
        MarketInstrumentManager::instance()->setInstruments(frontInstruments());
    }

    void TearDown() override
    {
        LOCCTPLoginPacing::reset();
        TradeEngineFixture::TearDown();
    }

    // An order through the manager, waited for until the unit holds it
    // with that status; a default order if it never does.
    LOCOrderModel order(const AccountModel &account, const QString &instrument, LOCTradeDirectionType direction,
                        LOCTradeOffsetType offset, double price, int volume, LOCTradeOrderStatusType until)
    {
        const int ref = ++orderRef;
        manager->reqOrderInsert(QString::number(account.id), instrument, direction, offset, price, volume, ref,
                                LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
        return untilStatus(account, ref, until);
    }

    // A working order once the exchange took it (it can be cancelled then).
    LOCOrderModel untilStatus(const AccountModel &account, int ref, LOCTradeOrderStatusType status)
    {
        const std::shared_ptr<LOCTradeProcessUnit> unit = manager->findUnit(QString::number(account.id));
        LOCOrderModel found;
        EXPECT_TRUE(unit && waitFor([&] {
            for (const LOCOrderModel &o : unit->ordersCopy()) {
                if (o.orderRef == ref && o.status == status && (isFinal(status) || !o.orderSysId.isEmpty()))
                    found = o;
            }
            return !found.orderKey.isEmpty();
        })) << "order " << ref << " never had status " << char(status);
        return found;
    }

    void cancel(const AccountModel &account, const LOCOrderModel &working)
    {
        manager->reqOrderAction(QString::number(account.id), working.orderKey, {});
        untilStatus(account, working.orderRef, LOCTradeOrderStatusType_Canceled);
    }

    void control(const QString &command) { EXPECT_TRUE(front.control(command).startsWith("OK")) << qPrintable(command); }

    int orderRef = 400;
};
