#pragma once

#include "SinkFront.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCBrokerDirectory.h"
#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "localctp/velkranto/LOCKivCTPObject.h"

#include <chrono>
#include <thread>

// The domestic adapter on a sink front: the sink answers no login, so the
// adapter reports one itself once its connection stands.
class SinkAdapter : public LOCKivCTPObject
{
public:
    explicit SinkAdapter(LOCTraderCallbackBase *callback)
        : LOCKivCTPObject(nullptr)
        , unit(callback)
    {
    }

    bool waitLoginResult(int) override
    {
        state = StateReady;
        LOCLoginAccountInfo info;
        info.result = 1;
        info.settlementInfoConfirm.confirmDate = "20240105";
        unit->onRspUserLogin(this, 1, 1, 0, info, 0);
        return true;
    }

    // Broker 1 trades on the sink, of the given domestic kind (CYD unless
    // told); its adapters are made by the factory. Undone by uninstall().
    static void install(const SinkFront &front, LOCCTPObjectFactory::Maker maker, int kind = LOCCTPObjectType_CYD)
    {
        const QString address = front.address();
        static const char *const categories[] = {"", "VKT", "QS", "RH", "JYS", "CYD", "WH"};
        const QString serverType = QString::fromLatin1(categories[kind]);
        LOCBrokerDirectory::install([address, serverType](qint64) {
            BrokerModel broker;
            broker.id = 1;
            broker.serverType = serverType;
            broker.brokerCode = "9999";
            broker.tradeAddresses = QStringList{address};
            return broker;
        });
        installedKind = kind;
        LOCCTPObjectFactory::install(kind, std::move(maker));
    }

    // Starts trading account 1 on the sink; null unless its unit runs.
    static std::shared_ptr<LOCTradeProcessUnit> startUnit(LOCTradeProcessManager &manager)
    {
        AccountModel account;
        account.id = 1;
        account.brokerId = 1;
        account.accountName = "880001";
        account.password = "sim123456";
        // The kinds that authenticate their terminal want both.
        account.appId = "simulator_app";
        account.authCode = "0000000000000000";
        manager.startTrading({account}, {});
        std::shared_ptr<LOCTradeProcessUnit> unit = manager.findUnit("1");
        if (!unit || unit->lifecycle().unitState() != LOCTradeProcessUnit::UnitState_Running)
            return nullptr;
        return unit;
    }

    // startUnit, then, for the kinds that ask for the day's statement to be
    // confirmed before any order, the broker's confirmation answer as the
    // unit receives it; null with the reason unless the unit takes orders.
    static std::shared_ptr<LOCTradeProcessUnit> startOrderingUnit(LOCTradeProcessManager &manager,
                                                                  const char *&whyNot)
    {
        std::shared_ptr<LOCTradeProcessUnit> unit = startUnit(manager);
        whyNot = "the unit did not start";
        if (!unit)
            return nullptr;
        LOCSettlementInfoConfirm confirmed;
        confirmed.confirmDate = QStringLiteral("20240105");
        unit->receiver().onRspSettlementInfoConfirm(nullptr, confirmed, 0, QString());
        const auto waitEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (unit->statement().settlementConfirmRequired() && std::chrono::steady_clock::now() < waitEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        whyNot = "the statement was not confirmed";
        return unit->statement().settlementConfirmRequired() ? nullptr : unit;
    }

    static void uninstall()
    {
        LOCCTPObjectFactory::install(installedKind, nullptr);
        LOCBrokerDirectory::install(nullptr);
    }

    LOCTraderCallbackBase *const unit;
    static inline int installedKind = LOCCTPObjectType_CYD;
};
