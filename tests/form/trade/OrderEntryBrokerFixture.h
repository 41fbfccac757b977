#pragma once

#include "form/trade/NormalInputWidget.h"
#include "form/trade/NormalInputWidgetTestSupport.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QThreadPool>

#include <memory>

// A standard order-entry widget beside accounts of the simulated broker
// front: the market managers of the test's own with the rebar product, the
// trader data over the fixture's engine with every account selected, and
// the widget's market calls recorded.
class OrderEntryBrokerFixture : public TradeEngineFixture
{
protected:
    // The rebar product; trader data with the accounts selected, each with
    // its ratio (1 when none is given).
    void setUpAccounts(const QList<double> &ratios = {})
    {
        products.setProducts({rebarProduct()});
        traderData = std::make_unique<TraderDataManager>(manager.get(), &risk);
        traderData->init();
        for (int i = 0; i < accounts.size(); ++i) {
            AccountModel selected = accounts.at(i);
            selected.selected = true;
            selected.ratio = ratios.value(i, 1.0);
            ASSERT_TRUE(traderData->addAccount(selected));
        }
    }

    // The demo account of id 1 logged in with its statement confirmed and
    // its positions in (it holds 3 rebar long from yesterday).
    void logInDemoAccount(const QList<double> &ratios = {})
    {
        accounts = {demoAccount(1, 1)};
        setUpAccounts(ratios);
        const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(accounts.front());
        ASSERT_TRUE(unit);
        confirmSettlement(unit);
        ASSERT_TRUE(waitFor([&] {
            const std::optional<TraderData> data = traderData->findTraderDataByID("1");
            return data && data->status == TraderStatus_Normal && !data->settlementUnconfirmed
                && !data->positions.isEmpty();
        }, 15000));
    }

    // The engine fixture's start, then the front's two futures as reference
    // data on a tick of 1; false when the test is skipped or failed.
    bool startOnTickOfOne()
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return false;
        QList<InstrumentModel> list = frontInstruments();
        for (InstrumentModel &instrument : list)
            instrument.priceTick = 1;
        instruments.setInstruments(list);
        return true;
    }

    void TearDown() override
    {
        widget.reset();
        QThreadPool::globalInstance()->waitForDone();
        if (traderData) {
            manager->stopTrading(accounts, {});
            traderData.reset();
        }
        TradeEngineFixture::TearDown();
    }

    void makeWidget()
    {
        const OrderEntryContext context{&market,           &instruments,  &products,      &combinations,
                                        traderData.get(), manager.get(), calls.regist(), calls.snapshot()};
        widget = std::make_unique<NormalInputWidget>(nullptr, context);
        widget->slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus_Ready);
        widget->show();
        emit traderData->tradeRatioChanged();
    }

    QList<AccountModel> accounts;
    MarketManager market{150};
    MarketInstrumentManager instruments;
    MarketProductManager products;
    MarketCombinationManager combinations;
    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traderData;
    RecordingMarketCalls calls;
    std::unique_ptr<NormalInputWidget> widget;
};
