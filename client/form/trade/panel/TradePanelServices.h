#pragma once

#include "form/trade/panel/PositionTableBuilder.h"
#include "model/AccountModel.h"
#include "model/BrokerModel.h"
#include "model/CombinationInstrumentModel.h"
#include "model/GridCondModel.h"
#include "model/InstrumentQuoteModel.h"

#include <QDateTime>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class LOCTradeProcessManager;
class QWidget;
class TraderDataManager;

// What the account, position and combination-position panels use of the
// rest of the client. Everything is replaceable, so tests run the panels
// against their own trader data, engine, quotes and boxes; withDefaults fills
// what is left empty with the client's process-wide services. The dialogs of
// other parts of the trading window (account, settlement, ratio, roll-over,
// stop-loss) are installed by the trading window; a panel whose dialog is
// not installed logs that and does nothing. GUI thread.
class TradePanelServices
{
public:
    using TraderData = TraderDataManagerTypes::TraderData;

    TraderDataManager *traderData = nullptr;
    LOCTradeProcessManager *engine = nullptr;

    std::function<InstrumentQuoteModel(const QString &instrumentId)> quote;
    PositionTableBuilder::ReferenceLookup reference;
    std::function<QList<CombinationInstrumentModel>()> combinations;

    // A line for the log view (1 information, 2 warning, 3 error).
    std::function<void(int level, const QString &text)> addLog;
    // A modal question with "确定" and "取消"; true for "确定".
    std::function<bool(QWidget *parent, const QString &title, const QString &text)> ask;
    // A modal box with one OK button.
    std::function<void(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)> message;
    // The delete question of the account panel (Yes and No), with a line
    // under the question naming what it is about; true for Yes.
    std::function<bool(QWidget *parent, const QString &title, const QString &text, const QString &informativeText)>
        askYesNo;
    // How long the clear-all action waits for the broker's answers to its
    // cancels before it closes what can be closed then (PositionClearRun).
    int clearAnswerLimitMs = 10000;
    // How long it then waits for the answers to its closes before it names
    // what it could not close (PositionClearCloses).
    int clearCloseAnswerLimitMs = 10000;
    // The grid orders, and the stop of one for the clear-all action, which
    // stops the running grids of the accounts it clears (the grid engine's
    // StopGridCondWithItsOrders: a counter-order on its way is cancelled when
    // reported).
    std::function<QList<GridCondModel>()> grids;
    std::function<bool(qint64 id)> stopGrid;

    // Local wall clock, and whether a user is logged in to the client.
    std::function<QDateTime()> clock;
    std::function<bool()> userLoggedIn;

    // Stored accounts and brokers. A save or a deletion of a stored account
    // is answered later on the GUI thread (the store thread writes it):
    // whether it was stored, and the trader's words when it was refused
    // (empty for a failed write). A save writes the fields of account that
    // fields names (TradeAccountInfoManager::Field), the others as stored.
    using StoreAnswer = std::function<void(bool stored, const QString &words)>;
    std::function<void(const AccountModel &account, unsigned fields, StoreAnswer answer)> saveAccount;
    std::function<void(qint64 id, StoreAnswer answer)> deleteStoredAccount;
    std::function<BrokerModel(qint64 brokerId)> broker;
    // The analysis report's address (http or https only) and its opening.
    // reportUrl blocks on the report service: the panel calls it from a pool
    // task, never on the GUI thread.
    std::function<QString(const QString &accountName)> reportUrl;
    std::function<void(const QUrl &url)> openUrl;

    // Dialogs. Add returns the record of the account it added (null when
    // cancelled); modify and ratio return whether they were accepted; the
    // settlement confirmation returns empty when rejected, else its
    // "当月无需确认" box.
    std::function<TraderData *(QWidget *parent)> addAccountDialog;
    std::function<bool(QWidget *parent, TraderData *account)> modifyAccountDialog;
    std::function<bool(QWidget *parent, TraderData *account)> ratioDialog;
    std::function<std::optional<bool>(QWidget *parent, const QString &settlementText)> confirmSettlementDialog;
    std::function<void(QWidget *parent)> batchConfirmDialog;
    std::function<void(QWidget *parent, const QString &tradeId)> settlementHistoryDialog;
    std::function<void(QWidget *parent, const LOCInvestorPositionModel &position)> rollOverDialog;
    std::function<void(QWidget *parent, const LOCInvestorPositionModel &position)> manualStopLossDialog;

    // The services with every empty entry set to the client's own.
    static TradePanelServices withDefaults(TradePanelServices services);
};
