#pragma once

#include "form/trade/OrderEntryContext.h"
#include "form/trade/panel/InputOrderPanelWidget.h"
#include "form/trade/panel/TradePanelServices.h"
#include "model/AccountModel.h"
#include "model/InstrumentModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class TradeAccountInfoManager;

// What the trading window uses besides its panels' own services. The views
// and dialogs that belong to libraries above this one (the log view, the
// conditional-order list, the click-price windows, the roll-over and
// automatic stop dialogs) come in as factories the shell fills; one left
// empty leaves its page empty or its button without effect (logged).
// withDefaults fills the rest with the client's process-wide services.
// GUI thread.
struct InputOrderFormServices
{
    TradePanelServices panels;
    InputOrderPanelWidget::Services orderPanel;
    OrderEntryContext orderEntry;

    std::function<std::optional<InstrumentModel>(const QString &instrumentId)> findInstrument;
    // The keeper of the stored accounts: what it has to tell of a login's
    // accounts (not read yet, rows left out) and when they read at last.
    TradeAccountInfoManager *accountStore = nullptr;
    // The stored accounts of a main account name (by default the store's).
    std::function<QList<AccountModel>(const QString &mainAccountName)> storedAccounts;
    // Emits the local engines' start signals.
    std::function<void()> startEngines;
    // Candidate style sheets, the first readable one is applied.
    QStringList styleSheetPaths;

    std::function<QWidget *(QWidget *parent)> createLogView;
    std::function<QWidget *(QWidget *parent)> createCondOrderList;
    // A new click-price window on the instrument of the order entry (none
    // when the id is empty).
    std::function<void(QWidget *parent, const QString &instrumentId)> openClickPriceWindow;
    std::function<void(const QString &instrumentId)> setClickPriceInstrument;
    std::function<void()> closeClickPriceWindows;
    std::function<void(QWidget *parent)> openRollOverDialog;
    std::function<void(QWidget *parent)> openAutoStopLossDialog;

    static InputOrderFormServices withDefaults(InputOrderFormServices services);
    // The start signals of the price, time, grid, roll-over, strategy and
    // automatic stop engines, in that order.
    static void startLocalEngines();
};
