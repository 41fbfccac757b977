/*
 * Checks that the services built for the trading window are filled in and work when called. The
 * tests take a fresh set from create(), then look at its callbacks, host an order form with it, or
 * open and close click-price windows. Those windows are tracked in a static list and the login
 * state is static too, so tests that touch them put them back before ending.
 */
#include "form/TradingWindowServices.h"

#include "form/LogTraceWidget.h"
#include "form/trade/ClickPriceInputForm.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/panel/InputOrderForm.h"
#include "localCondOrder/LocalCondOrderListView.h"
#include "manager/trade/TradingLoginState.h"

#include "support/WholeText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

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
    // Fatal, unlike the checks above, because the function is called below and calling an empty
    // std::function throws.
    ASSERT_TRUE(p.userLoggedIn);
    // The account panel's timed start runs under either kind of login.
    for (const int type : {TradingLoginState::LoginType_None, TradingLoginState::LoginType_SingleAccount,
                           TradingLoginState::LoginType_MultiAccount}) {
        TradingLoginState::setLoginInfo(QStringLiteral("trader1"), type);
        EXPECT_EQ(p.userLoggedIn(), type != TradingLoginState::LoginType_None) << type;
    }
    // The login state is shared by the whole process; left set, it would carry over into later
    // tests.
    TradingLoginState::clearLogin();
}

TEST(TradingWindowServicesTest, TradingWindowHostsTheLogViewAndTheConditionalOrderList)
{
    InputOrderFormServices services = TradingWindowServices::create();
    // Replaced with a no-op before the form is built, so constructing it starts no engines.
    services.startEngines = [] {};
    // The test program carries no style sheet; its box is modal.
    services.panels.message = [](QWidget *, QMessageBox::Icon, const QString &, const QString &) {};
    InputOrderForm form(nullptr, services);
    EXPECT_NE(form.findChild<LogTraceWidget *>(), nullptr);
    EXPECT_NE(form.findChild<LocalCondOrderListView *>(), nullptr);

    NormalInputWidget *entry = form.normalInput();
    ASSERT_NE(entry, nullptr);
    // These two dialogs are not part of what create() returns; they are installed separately on
    // the form's entry widget.
    TradingWindowServices::installOrderDialogs(entry);
    EXPECT_TRUE(entry->openGridOrderDialog);
    EXPECT_TRUE(entry->openCondOrderDialog);
}

TEST(TradingWindowServicesTest, ClickPriceWindowsOpenAsWindowsAndCloseWithTheLogout)
{
    const InputOrderFormServices s = TradingWindowServices::create();
    QWidget host;
    s.openClickPriceWindow(&host, QString());
    // The second call must open another window and not reuse the first, hence the count of 2.
    s.openClickPriceWindow(&host, QString());
    ASSERT_EQ(ClickPriceInputForm::openClickPriceWindows.size(), 2);
    ClickPriceInputForm *first = ClickPriceInputForm::openClickPriceWindows.first();
    EXPECT_TRUE(first->isWindow());
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));
    // An instrument the reference data does not know is ignored by each.
    s.setClickPriceInstrument(QStringLiteral("unknown2405"));
    s.closeClickPriceWindows();
    // Windows with WA_DeleteOnClose are deleted through a deferred event, which a plain
    // sendPostedEvents() does not deliver outside an event loop. Asking for that type explicitly
    // makes the deletion happen here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ClickPriceInputForm::openClickPriceWindows.isEmpty());
}

// The window is taller than a screen of 800 rows or fewer: opened from a
// trading window, it is cut down to the screen it opens on, beside the
// trading window, and its cancel buttons stay on that screen.
TEST(TradingWindowServicesTest, ClickPriceWindowFitsTheScreenBesideTheTradingWindow)
{
    const InputOrderFormServices s = TradingWindowServices::create();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A precondition: on a taller screen the window would fit uncut and the checks below would
    // prove nothing.
    ASSERT_LT(screen.height(), 863) << "a screen lower than the window";
    QWidget trading;
    // Placed in the top left corner and only 300 wide, so the free space for the new window lies
    // to the right.
    trading.setGeometry(screen.left(), screen.top(), 300, 200);
    trading.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trading));
    s.openClickPriceWindow(&trading, QString());
    ASSERT_EQ(ClickPriceInputForm::openClickPriceWindows.size(), 1);
    ClickPriceInputForm *window = ClickPriceInputForm::openClickPriceWindows.first();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // frameGeometry() includes the title bar and borders, so the decorated window has to fit, not
    // just its contents.
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << window->frameGeometry().height();
    EXPECT_FALSE(window->frameGeometry().intersects(trading.frameGeometry()));
    for (const char *name : {"removeBuyButton", "removeAllButton", "removeSellButton"}) {
        auto *button = window->findChild<QPushButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(buttonWhole(button)) << name;
        // The button's own rectangle is relative to its parent, so its corner is mapped to global
        // coordinates before comparing with the screen. A button that is whole within its window
        // could still lie off the screen.
        EXPECT_TRUE(screen.contains(QRect(button->mapToGlobal(QPoint()), button->size()))) << name;
    }
    s.closeClickPriceWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ClickPriceInputForm::openClickPriceWindows.isEmpty());
}

} // namespace
