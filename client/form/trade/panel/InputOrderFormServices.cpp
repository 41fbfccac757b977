/*
 * Fills the gaps in the set of services a trading window is given and holds the default way to
 * start the local order engines. withDefaults completes the panels' services first, since the
 * order panel and the order entry borrow their trader data and engine from there. After that it
 * supplies the instrument lookup, the account store and the style sheet paths. It only stores
 * startLocalEngines as a callable; no engine signal goes out until somebody calls startEngines.
 */
#include "form/trade/panel/InputOrderFormServices.h"

#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "localCondOrder/manager/LocalGridCondManager.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "localStrategy/LocalStrategyManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/TradeAccountInfoManager.h"

#include <QCoreApplication>
#include <QThread>

#include <easylogging++.h>

InputOrderFormServices InputOrderFormServices::withDefaults(InputOrderFormServices s)
{
    // Has to come first: the four fallbacks below copy pointers out of s.panels.
    s.panels = TradePanelServices::withDefaults(std::move(s.panels));
    if (!s.orderPanel.traders)
        s.orderPanel.traders = s.panels.traderData;
    if (!s.orderPanel.engine)
        s.orderPanel.engine = s.panels.engine;
    if (!s.orderEntry.traders)
        s.orderEntry.traders = s.panels.traderData;
    if (!s.orderEntry.engine)
        s.orderEntry.engine = s.panels.engine;
    if (!s.findInstrument) {
        // Turns the manager's found flag into an optional, so an unknown id gives nullopt and not
        // an empty instrument.
        s.findInstrument = [](const QString &id) -> std::optional<InstrumentModel> {
            bool found = false;
            InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(id, &found);
            return found ? std::optional<InstrumentModel>(instrument) : std::nullopt;
        };
    }
    if (!s.accountStore)
        s.accountStore = TradeAccountInfoManager::instance();
    if (!s.storedAccounts) {
        // The lambda keeps its own copy of the pointer, so accountStore must be settled before
        // this, and changing it later does not redirect the lookup.
        s.storedAccounts = [store = s.accountStore](const QString &mainAccountName) {
            return store->getAccountInfoList(mainAccountName);
        };
    }
    if (!s.startEngines)
        s.startEngines = &InputOrderFormServices::startLocalEngines;
    // Never the working directory: a style sheet planted where the program
    // happens to be started must not restyle the trading window.
    if (s.styleSheetPaths.isEmpty())
        s.styleSheetPaths = QStringList{QCoreApplication::applicationDirPath() + "/InputStyle.qss",
                                        QStringLiteral(":/InputStyle.qss")};
    return s;
}

void InputOrderFormServices::startLocalEngines()
{
    LocalPriceCondOrderManager *price = LocalPriceCondOrderManager::instance();
    LOG(DEBUG) << "startPriceCondOrderThreadID:" << QThread::currentThreadId();
    emit price->signalStartPriceCondOrder();
    emit LocalTimeCondOrderManager::instance()->signalStartTimeCondOrder();
    LocalGridCondManager *grid = LocalGridCondManager::instance();
    // This start signal carries data: the grid conditions the manager holds at this moment.
    emit grid->signalInitTableWidget(grid->gridConds());
    emit LocalPositionStrategyManager::instance()->signalStartPositionStrategyThread();
    emit LocalStrategyManager::instance()->signalStartStrategyThread();
    emit LocalAutoStopLossManager::instance()->signalStartAutoStopLossThread();
}
