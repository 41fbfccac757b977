#pragma once

#include "SinkFront.h"
#include "localctp/localunit/LOCBrokerDirectory.h"
#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/velkranto/LOCKivCTPObject.h"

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

    // Broker 1 of the CYD kind trades on the sink; its adapters are made by
    // the factory. Undone by uninstall().
    static void install(const SinkFront &front, LOCCTPObjectFactory::Maker maker)
    {
        const QString address = front.address();
        LOCBrokerDirectory::install([address](qint64) {
            BrokerModel broker;
            broker.id = 1;
            broker.serverType = "CYD";
            broker.brokerCode = "9999";
            broker.tradeAddresses = QStringList{address};
            return broker;
        });
        LOCCTPObjectFactory::install(LOCCTPObjectType_CYD, std::move(maker));
    }

    static void uninstall()
    {
        LOCCTPObjectFactory::install(LOCCTPObjectType_CYD, nullptr);
        LOCBrokerDirectory::install(nullptr);
    }

    LOCTraderCallbackBase *const unit;
};
