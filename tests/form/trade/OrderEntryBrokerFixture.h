#pragma once

#include "form/trade/NormalInputWidget.h"
#include "form/trade/NormalInputWidgetTestSupport.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "support/ClientInput.h"

#include <QCheckBox>
#include <QSignalSpy>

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

    // Every account logged in, its statement confirmed so that orders go
    // through.
    void logInAccounts()
    {
        for (const AccountModel &account : accounts) {
            const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
            ASSERT_TRUE(unit);
            confirmSettlement(unit);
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

    // Rebar quoted as given, with the front's limits of the day (3712 and
    // 4270), and the demo account logged in; false when the test is skipped
    // or failed.
    bool startOnRebarDay(float bid, float ask, float last)
    {
        if (!startOnTickOfOne())
            return false;
        quote = testQuote("rb2405", bid, ask, last);
        quote.upperLimitPrice = 4270;
        quote.lowerLimitPrice = 3712;
        calls.quotes.insert("rb2405", quote);
        logInDemoAccount();
        return !HasFatalFailure();
    }

    // The standard entry on rebar, with or without "快捷下单". It takes the
    // focus on a click, as the trading window's form around it does, so a
    // click on an order panel leaves the box typed into; every click comes
    // a second after the last, so the repeat guard stays out.
    void openStandardOnRebar(bool fast)
    {
        makeWidget();
        widget->setFocusPolicy(Qt::ClickFocus);
        widget->resize(420, 360);
        qint64 now = 0;
        widget->nowMs = [now]() mutable { return now += 1000; };
        if (fast)
            ClientInput::clickCentre(widget->findChild<QCheckBox *>("fastOrderCheckBox"));
        QSignalSpy finished(widget.get(), &NormalInputWidget::quoteJobFinished);
        ASSERT_TRUE(widget->setCurrentInstrument("rb2405", -1));
        ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
        QApplication::setActiveWindow(widget.get());
    }

    void TearDown() override
    {
        widget.reset();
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
    // Rebar's quote of startOnRebarDay.
    InstrumentQuoteModel quote;
    std::unique_ptr<NormalInputWidget> widget;
};
