#pragma once

#include "localctp/chuangyida/CYDJYSCTPObjects.h"
#include "localctp/family/FastLoginPacing.h"
#include "localctp/family/LOCCTPLoginPacing.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "localctp/quanshang/QSRHCTPObjects.h"
#include "localctp/wenhua/WenHuaCTPObjects.h"

// The trade engine at the simulated front with the adapter of every kind
// installed and fast logins; the vendors' own waits come back afterwards.
class BrokerKindsFixture : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        installCYDJYSCTPObjects();
        installQSRHCTPObjects();
        installWenHuaCTPObjects();
        useFastLoginPacing();
    }

    void TearDown() override
    {
        TradeEngineFixture::TearDown();
        LOCCTPLoginPacing::reset();
    }
};
