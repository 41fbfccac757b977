#include "form/TradingWindowServices.h"

#include "form/LogTraceWidget.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/panel/InputOrderForm.h"
#include "localCondOrder/LocalCondOrderListView.h"

#include <gtest/gtest.h>

namespace {

TEST(TradingWindowServicesTest, FillsEveryViewAndDialogOfTheTradingWindow)
{
    const InputOrderFormServices s = TradingWindowServices::create();
    EXPECT_TRUE(s.createLogView);
    EXPECT_TRUE(s.createCondOrderList);
    EXPECT_TRUE(s.openRollOverDialog);
    EXPECT_TRUE(s.openAutoStopLossDialog);
    const TradePanelServices &p = s.panels;
    EXPECT_TRUE(p.addAccountDialog);
    EXPECT_TRUE(p.modifyAccountDialog);
    EXPECT_TRUE(p.ratioDialog);
    EXPECT_TRUE(p.confirmSettlementDialog);
    EXPECT_TRUE(p.batchConfirmDialog);
    EXPECT_TRUE(p.settlementHistoryDialog);
    EXPECT_TRUE(p.rollOverDialog);
    EXPECT_TRUE(p.manualStopLossDialog);
    ASSERT_TRUE(p.userLoggedIn);
}

TEST(TradingWindowServicesTest, TradingWindowHostsTheLogViewAndTheConditionalOrderList)
{
    InputOrderFormServices services = TradingWindowServices::create();
    services.startEngines = [] {};
    // The test program carries no style sheet; its box is modal.
    services.panels.message = [](QWidget *, QMessageBox::Icon, const QString &, const QString &) {};
    InputOrderForm form(nullptr, services);
    EXPECT_NE(form.findChild<LogTraceWidget *>(), nullptr);
    EXPECT_NE(form.findChild<LocalCondOrderListView *>(), nullptr);

    NormalInputWidget *entry = form.normalInput();
    ASSERT_NE(entry, nullptr);
    TradingWindowServices::installOrderDialogs(entry);
    EXPECT_TRUE(entry->openGridOrderDialog);
    EXPECT_TRUE(entry->openCondOrderDialog);
}

} // namespace
