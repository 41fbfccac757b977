#include "form/TradingWindowServices.h"

#include "form/LogTraceWidget.h"
#include "form/trade/ClickPriceInputForm.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/panel/InputOrderForm.h"
#include "localCondOrder/LocalCondOrderListView.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace {

TEST(TradingWindowServicesTest, FillsEveryViewAndDialogOfTheTradingWindow)
{
    const InputOrderFormServices s = TradingWindowServices::create();
    EXPECT_TRUE(s.createLogView);
    EXPECT_TRUE(s.createCondOrderList);
    EXPECT_TRUE(s.openRollOverDialog);
    EXPECT_TRUE(s.openAutoStopLossDialog);
    EXPECT_TRUE(s.openClickPriceWindow);
    EXPECT_TRUE(s.setClickPriceInstrument);
    EXPECT_TRUE(s.closeClickPriceWindows);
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

TEST(TradingWindowServicesTest, ClickPriceWindowsOpenAsWindowsAndCloseWithTheLogout)
{
    const InputOrderFormServices s = TradingWindowServices::create();
    QWidget host;
    s.openClickPriceWindow(&host, QString());
    s.openClickPriceWindow(&host, QString());
    ASSERT_EQ(ClickPriceInputForm::openClickPriceWindows.size(), 2);
    ClickPriceInputForm *first = ClickPriceInputForm::openClickPriceWindows.first();
    EXPECT_TRUE(first->isWindow());
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));
    // An instrument the reference data does not know is ignored by each.
    s.setClickPriceInstrument(QStringLiteral("unknown2405"));
    s.closeClickPriceWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ClickPriceInputForm::openClickPriceWindows.isEmpty());
}

} // namespace
