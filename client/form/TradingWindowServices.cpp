/*
 * Fills a table of callbacks through which the order entry and its panels open their views and
 * dialogs. A modal dialog lives on the stack of its lambda, so any result is read after exec() and
 * before the lambda returns. Click-price windows live on the heap instead, and later calls reach
 * them through the static list ClickPriceInputForm::openClickPriceWindows. Their placement is
 * worked out with the title bar included, and the bar is taken off again before resizing.
 */
#include "form/TradingWindowServices.h"

#include "form/FloatingWindowPlacement.h"
#include "form/LogTraceWidget.h"
#include "form/trade/ClickPriceInputForm.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/panel/EditAccountRatioDialog.h"
#include "form/trade/panel/SettlementConfirmDialog.h"
#include "form/trade/panel/SettlementInfoConfirmDialog.h"
#include "form/trade/panel/SettlementInfoDetail.h"
#include "form/trade/panel/TradeLoginDialog.h"
#include "localCondOrder/LocalAutoStopLossDialog.h"
#include "localCondOrder/LocalCondOrderConfirmDialog.h"
#include "localCondOrder/LocalCondOrderListView.h"
#include "localCondOrder/LocalGridOrderConfirmDialog.h"
#include "localCondOrder/LocalManualStopLossDialog.h"
#include "localCondOrder/LocalPositionStrategyDialog.h"
#include "manager/trade/TradingLoginState.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>

InputOrderFormServices TradingWindowServices::create()
{
    InputOrderFormServices s;
    s.createLogView = [](QWidget *parent) -> QWidget * { return new LogTraceWidget(parent); };
    s.createCondOrderList = [](QWidget *parent) -> QWidget * { return new LocalCondOrderListView(parent); };
    s.openRollOverDialog = [](QWidget *parent) {
        // Opened from here no position is given, hence the default key; rollOverDialog below fills
        // one in.
        LocalPositionStrategyDialog dialog(parent, PositionKey());
        dialog.exec();
    };
    s.openAutoStopLossDialog = [](QWidget *parent) {
        LocalAutoStopLossDialog dialog(parent);
        dialog.exec();
    };

    TradePanelServices &p = s.panels;
    p.userLoggedIn = &TradingLoginState::isLoggedIn;
    p.addAccountDialog = [](QWidget *parent) -> TradePanelServices::TraderData * {
        TradeLoginDialog dialog(parent);
        // The pointer is copied out while the dialog still exists; null tells the caller that the
        // dialog was not accepted.
        return dialog.exec() == QDialog::Accepted ? dialog.traderData : nullptr;
    };
    p.modifyAccountDialog = [](QWidget *parent, TradePanelServices::TraderData *account) {
        TradeLoginDialog dialog(account, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    p.ratioDialog = [](QWidget *parent, TradePanelServices::TraderData *account) {
        EditAccountRatioDialog dialog(account, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    // Three outcomes: nullopt when the dialog was not accepted, otherwise accepted, with the bool
    // carrying the state of noConfirmThisMonth.
    p.confirmSettlementDialog = [](QWidget *parent, const QString &settlementText) -> std::optional<bool> {
        SettlementInfoConfirmDialog dialog(settlementText, parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.noConfirmThisMonth;
    };
    p.batchConfirmDialog = [](QWidget *parent) {
        SettlementConfirmDialog dialog(parent);
        dialog.exec();
    };
    p.settlementHistoryDialog = [](QWidget *parent, const QString &tradeId) {
        SettlementInfoDetail dialog(tradeId, parent);
        dialog.exec();
    };
    p.rollOverDialog = [](QWidget *parent, const LOCInvestorPositionModel &position) {
        // The dialog gets the position as a key of account, instrument, direction and hedge, not
        // as the whole model that the manual stop-loss dialog takes.
        PositionKey key;
        key.accountId = position.accountId;
        key.instrumentId = position.instrumentId;
        key.direction = position.direction;
        key.hedge = position.hedge;
        LocalPositionStrategyDialog dialog(parent, key);
        dialog.exec();
    };
    p.manualStopLossDialog = [](QWidget *parent, const LOCInvestorPositionModel &position) {
        LocalManualStopLossDialog dialog(position, parent);
        dialog.exec();
    };
    // "点价下单": any number of click-price windows, each a window of its own
    // deleted on close, opened on the order entry's instrument; the trading
    // window's instrument goes to every one, and a logout closes them all.
    s.openClickPriceWindow = [](QWidget *parent, const QString &instrumentId) {
        auto *window = new ClickPriceInputForm(parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Qt::Window makes the form a top-level window although it has a parent. Changing the
        // flags hides a widget, so this comes before show().
        window->setWindowFlags((window->windowFlags() | Qt::Window) & ~Qt::WindowContextHelpButtonHint);
        placeClickPriceWindow(window, parent);
        window->show();
        // With an empty id the window keeps the instrument state it was constructed with.
        if (!instrumentId.isEmpty())
            window->setCurrentInstrument(instrumentId);
    };
    s.setClickPriceInstrument = [](const QString &instrumentId) {
        // A copy of the list, so the loop stays valid if the static list changes while a window
        // handles the call.
        const QList<ClickPriceInputForm *> windows = ClickPriceInputForm::openClickPriceWindows;
        for (ClickPriceInputForm *window : windows)
            window->setCurrentInstrument(instrumentId);
    };
    s.closeClickPriceWindows = [] {
        const QList<ClickPriceInputForm *> windows = ClickPriceInputForm::openClickPriceWindows;
        // Deletion waits for the event loop, so a window whose own handler is still running is not
        // destroyed beneath it.
        for (ClickPriceInputForm *window : windows)
            window->deleteLater();
    };
    return s;
}

// The window's own height is taller than a screen of 800 rows: cut to the
// screen the trading window is on, so that the cancel buttons at its foot
// stay in view, and put beside the trading window where a band of that
// screen holds it, else inside the screen.
void TradingWindowServices::placeClickPriceWindow(QWidget *window, QWidget *tradingWindow)
{
    QScreen *screen = tradingWindow && tradingWindow->screen() ? tradingWindow->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    // With the window system's title bar, which the window does not know
    // of before it is shown.
    const QSize frame(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    // Applies the style first, since fonts and style sheets change the size hint read next.
    window->ensurePolished();
    // Takes the larger of the hint and the explicit minimum, separately for width and height.
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize()) + frame;
    // Example: height 900, title bar 30, screen 800 and minimum 600 give min(930, 800) = 800, then
    // max(600, 800) = 800, which leaves 770 for the contents. A minimum taller than the screen
    // wins over the screen's height.
    const QSize wanted(window->width(), std::max(minimum.height(), std::min(window->height() + frame.height(),
                                                                            available.height())));
    // This top-left place stands when there is no visible trading window to avoid.
    QRect place(available.topLeft(), wanted);
    if (tradingWindow && tradingWindow->isVisible()) {
        const QRect covered = tradingWindow->window()->frameGeometry();
        // The second size keeps the full width and lowers only the height to the minimum. An empty
        // result falls back to overLowerPart().
        place = FloatingWindowPlacement::place(wanted, QSize(wanted.width(), minimum.height()), covered, available)
                    .value_or(FloatingWindowPlacement::overLowerPart(wanted, minimum, covered, available));
    }
    // resize() counts the contents without the frame while move() positions the frame's corner, so
    // the title bar is subtracted only here.
    window->resize(place.size() - frame);
    window->move(place.topLeft());
}

void TradingWindowServices::installOrderDialogs(NormalInputWidget *widget)
{
    // The callbacks are stored in the widget they capture, so the pointer is valid whenever they
    // are called through it.
    widget->openGridOrderDialog = [widget](const OrderInputModel &order) {
        LocalGridOrderConfirmDialog dialog(order, widget);
        dialog.exec();
    };
    widget->openCondOrderDialog = [widget](const OrderInputModel &order) {
        LocalCondOrderConfirmDialog dialog(order, widget);
        dialog.exec();
    };
}
