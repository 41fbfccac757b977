#pragma once

#include "form/trade/panel/TradeDialogEnvironment.h"
#include "db/LocalDbTest.h"

#include <memory>

// The dialogs over a fresh data directory and client.sqlite, with a trade
// engine that has no trading unit.
class TradeDialogFixture : public StartedDbTest
{
protected:
    void SetUp() override
    {
        StartedDbTest::SetUp();
        environment = std::make_unique<TradeDialogEnvironment>(&engine);
    }

    void TearDown() override
    {
        environment.reset();
        StartedDbTest::TearDown();
    }

    template <class Dialog>
    static void onModal(std::function<void(Dialog *)> action)
    {
        TradeDialogEnvironment::onModal<Dialog>(action);
    }
    void loadBrokers(const QStringList &entries) { environment->loadBrokers(entries); }
    QStringList boxTexts() const { return environment->boxTexts(); }

    LOCTradeProcessManager engine;
    std::unique_ptr<TradeDialogEnvironment> environment;
};
