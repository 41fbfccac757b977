#pragma once

#include "localctp/localunit/LOCCallbackWrapper.h"
#include "localctp/localunit/LOCUnitOutside.h"
#include "model/AccountLedger.h"
#include "model/AccountModel.h"
#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestor.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCNewDayBook.h"
#include "model/LOCOrderModel.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/LOCSettlementInfo.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"
#include "model/LOCTradingAccountModel.h"
#include "model/OrderModelChangeType.h"
#include "model/QuoteServerStatusModel.h"
#include "model/PositionModelChangeType.h"
#include "model/TraderStatus.h"
#include "util/WatchedMutex.h"

#include <QDateTime>

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class LOCTradeProcessUnit;
class QTimer;

// The trade engine's one entry point: one trading unit per started account,
// started and stopped for lists of accounts; every request for an account
// goes to its unit and ends in a completion callback on the requesting
// thread. Every broker event leaves the engine as one of its signals.
//
// Threads: lives on the GUI thread, where units are created, started,
// stopped and deleted. Requests may come from any thread that runs an event
// loop (the GUI thread, the delayed-order thread). Units are held by shared
// pointers: findUnit hands one out, so a unit is never freed while another
// thread still uses it; the last holder frees it on the GUI thread.
// Signals are raised on the unit threads (and on the GUI thread for the
// stop steps) only while signalsEnabled is set.
class LOCTradeProcessManager : public QObject
{
    Q_OBJECT

public:
    // Created on first use; the exit-time teardown deletes it.
    static LOCTradeProcessManager *instance();

    // Tests build their own; the client uses instance().
    LOCTradeProcessManager();
    ~LOCTradeProcessManager() override;

    std::shared_ptr<LOCTradeProcessUnit> findUnit(const QString &tradeID);
    // Whether the account is to come back: paused for the servers'
    // maintenance, its restart failed and is tried again at the unit check,
    // or its unit is being made again. Any thread.
    bool comesBack(const QString &tradeID) const;
    // Whether the account has logged out: it is not to come back, and it
    // has no unit (outside the trading hours the unit check drops every
    // disconnected unit, reconnecting or not; the account was deleted) or
    // its unit was stopped by the trader (stopped, not to be made again). A
    // unit that lost its broker is not: during the trading hours the unit
    // check makes it again. One look at the units and the marks
    // together, so an account whose unit is made again meanwhile reads as
    // logged in either way. Any thread.
    bool loggedOut(const QString &tradeID) const;
    // Copies of the unit pointers, in list order.
    QList<std::shared_ptr<LOCTradeProcessUnit>> unitsSnapshot();
    // The account's ledger, made at its first use and kept as long as the
    // manager: every unit of the account books through it, so a fill is
    // new once whichever login brings it. Any thread.
    std::shared_ptr<AccountLedger> ledgerOf(const QString &tradeID);
    // The account's trading day (yyyyMMdd) as its broker last gave it: the
    // one day by which the engines date what they send and the lists they
    // get. The market's day is not it (an overseas account's day may lag the
    // market server's, and the market may have no day yet). 0 before the
    // account's first login. Any thread.
    int tradingDayOf(const QString &tradeID);
    // The market-data side's latest trading day (yyyyMMdd as a number; 0
    // before its first heartbeat): a unit that starts running takes it, as
    // it may have moved before. Any thread.
    int marketTradingDay() const { return latestMarketDay.load(); }

    // Starts the accounts one after the other, spaced with events running;
    // one removed meanwhile (removeAccount) is not started, and the
    // callback's accounts are those that were.
    void startTrading(const QList<AccountModel> &accounts, LOCTradeCommandCallback callback);
    void stopTrading(const QList<AccountModel> &accounts, LOCTradeCommandCallback callback);
    // Program exit: stops every unit, a login in progress included, and
    // removes it; nothing is to come back any more. True when no unit is
    // left.
    bool stopAllUnits();
    // The account was deleted: its unit leaves the list and the account
    // leaves every list of accounts to come back and of accounts a running
    // startTrading has yet to start, so nothing logs it in again but a new
    // start. False (nothing changed) while its unit is connecting, logging
    // in or running. GUI thread.
    bool removeAccount(const QString &tradeID);

    // The order's key (session, front and reference) as its returns will
    // carry it: engines own their orders by it, as other terminals and
    // sessions may use the same reference. Empty when the order was refused
    // at once (the callback then ran).
    QString reqOrderInsert(const QString &tradeID, const QString &instrumentID,
                           LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price,
                           int volume, int orderRef, LOCTradeOrderPriceType priceType,
                           LOCTradeHedgeType hedge, LOCTradeCommandCallback callback);
    void reqOrderAction(const QString &tradeID, const QString &orderKey, LOCTradeCommandCallback callback);
    void settlementInfoConfirm(const QString &tradeID, LOCTradeCommandCallback callback);
    void reqQryDayOrMonthSettlementInfo(const QString &tradeID, const QString &date,
                                        LOCTradeCommandCallback callback);
    void reqQryInstrumentMarginRate(const QString &tradeID, const QString &instrumentID,
                                    LOCTradeHedgeType hedge, LOCTradeCommandCallback callback);
    void reqQryInstrumentCommissionRate(const QString &tradeID, const QString &instrumentID,
                                        LOCTradeCommandCallback callback);

    void notifyTraderStatusChanged(QString tradeID, TraderStatus status);
    void notifyTraderAccountChanged(QString tradeID, LOCTradingAccountModel account, bool init);
    void notifySettlementInfoConfirmInit(QString tradeID, LOCSettlementInfoConfirm confirm, bool required);
    void notifyTraderOrderUpdate(QString tradeID, LOCOrderModel order, OrderModelChangeType changeType);
    void notifyTraderOrderError(QString tradeID, LOCRtnErrOrderType errType, int errorId,
                                QString errorMsg, LOCOrderModel order);
    void notifyLoginErrorId(QString tradeID, int errorId);

    // Cleared by the main window when the program closes; read by every
    // thread before each emission.
    std::atomic<bool> signalsEnabled{true};

    // What the units reach beyond the trade engine (the user's log view,
    // the market-data side), handed to each as it is made; tests set their
    // own before they make a unit.
    LOCUnitOutside unitOutside;

    // The local wall clock the unit check reads; tests set their own.
    std::function<QDateTime()> wallClock = [] { return QDateTime::currentDateTime(); };
    // Tests watch the lock of the unit list (and of the accounts to come
    // back): each release is a moment another thread may read them.
    void watchUnitsLock(WatchedMutex::Watch watch) { unitsMutex.watch(std::move(watch)); }

    // Maintenance windows of the servers behind the domestic trading API,
    // both ends included.
    enum MaintenanceWindow {
        MaintenanceWindow_None = 0,
        MaintenanceWindow_Morning = 1,
        MaintenanceWindow_Night = 2,
    };
    static MaintenanceWindow maintenanceWindowOf(int hhmmss);

public slots:
    void slotQuoteServerStatus(QuoteServerStatusModel status);
    // Every unitCheckIntervalMs: replaces, deletes or pauses units that lost
    // their broker, by the market server's period and clock.
    void clearUnitTimerEvent();

signals:
    void signalLOCTraderLogined(QString tradeID, int sessionId, int frontId, int maxOrderRef);
    void signalLOCTraderStatusChanged(QString tradeID, TraderStatus status);
    void signalLOCTraderAccountChanged(QString tradeID, LOCTradingAccountModel account, bool init);
    void signalLOCTraderPositionInit(QString tradeID, QList<LOCInvestorPositionModel> positions);
    void signalLOCTraderOrderInit(QString tradeID, QList<LOCOrderModel> orders);
    void signalLOCTraderTradeInit(QString tradeID, QList<LOCTradeModel> trades);
    void signalLOCTraderExchangeRateInit(QString tradeID, QList<LOCInstrumentExchangeRate> rates);
    void signalLOCTraderSettlementInit(QString tradeID, QString content);
    void signalLOCTraderSettlementInfoConfirmInit(QString tradeID, LOCSettlementInfoConfirm confirm,
                                                  bool required);
    void signalLOCTraderInvestorsInit(QString tradeID, QList<LOCInvestor> investors);
    void signalLOCTraderOrderUpdate(QString tradeID, LOCOrderModel order, OrderModelChangeType changeType);
    void signalLOCTraderOrderError(QString tradeID, LOCRtnErrOrderType errType, int errorId,
                                   QString errorMsg, LOCOrderModel order);
    void signalLOCTraderOrderAction(QString tradeID, LOCOrderModel order);
    void signalLOCTraderTrade(QString tradeID, LOCTradeModel trade);
    void signalLOCTraderPositionChanged(QString tradeID, QList<LOCInvestorPositionModel> positions,
                                        PositionModelChangeType changeType);
    // The account's trading day moved on (yyyyMMdd), once per day, whatever
    // brought it: while the account stayed logged in (a return, or the funds
    // or a position answer of the new day; the unit rolled its book as a
    // login of the new day would list it, and book is what the roll left),
    // or with a login of the new day, its day changed while its lists came
    // or not (before its lists, which its own signals bring; book is
    // empty). The unit's thread.
    void signalLOCTraderTradingDayChanged(QString tradeID, QString tradingDay, LOCNewDayBook book);
    // A new trading day's statement (its day yyyyMMdd) awaits the trader's
    // confirmation, the day's statement in: the trader is asked as at a
    // login. Once per account and day, after the statement's own signals.
    // The unit's thread.
    void signalLOCTraderNewDayStatementToConfirm(QString tradeID, QString tradingDay);
    // The account's funds (funds true) or positions are not the broker's
    // figures of its day since that moment (an answer could not be taken),
    // or are again (since invalid). The unit's thread.
    void signalLOCTraderFiguresNotCurrent(QString tradeID, bool funds, QDateTime since);
    void signalLOCSettlementInfoQuery(QString tradeID, LOCSettlementInfo info);
    void signalLOCLoginErrorId(QString tradeID, int errorId);
    // The broker refused the account's authentication or login, in these
    // words (its ErrorMsg).
    void signalLOCTraderLoginRefused(QString tradeID, QString refusal);
    void signalLOCTraderLog(QString tradeID, QString text);
    // A unit that dropped during trading could not be started again; the
    // unit check keeps trying. Raised once per failed account, on the GUI
    // thread, for the shell to tell the user.
    void signalLOCTraderRestartFailed(QString tradeID, QString accountName);

private:
    // Starts above this many milliseconds apart; logins settle within
    // startSettleLimitMs; a running unit is given stopPolls x stopPollMs.
    static constexpr int startSpacingMs = 500;
    static constexpr int startSettleLimitMs = 60000;
    static constexpr int stopPolls = 5;
    static constexpr int stopPollMs = 200;
    static constexpr int unitCheckIntervalMs = 20000;

    // Processes the calling thread's events for ms milliseconds of the
    // steady clock (slices of at most 20 ms); never called under a lock.
    static void waitWithEvents(int ms);
    // Shared ownership whose last release frees the unit on its own (GUI)
    // thread.
    static std::shared_ptr<LOCTradeProcessUnit> adopt(LOCTradeProcessUnit *unit);

    void stopUnit(LOCTradeProcessUnit &unit);
    // A new unit for the account, started, with the login history given;
    // null (after the stop steps) when it did not start.
    std::shared_ptr<LOCTradeProcessUnit> createAndStartUnit(const AccountModel &account,
                                                            bool wasReconnecting = false);
    void removeUnit(const std::shared_ptr<LOCTradeProcessUnit> &unit);
    // Takes the stopped unit out of the list and runs make, which makes the
    // account's new unit (and keeps it, or notes it for a retry): the
    // account is to come back from before the old unit leaves until make
    // has returned. make's result.
    bool remakeUnit(std::shared_ptr<LOCTradeProcessUnit> stopped, const std::function<bool()> &make);
    // Starts the account's unit: a new one, the idle one again, or a fresh
    // one in place of one that is stopping or stopped (a unit still
    // connecting or logged in is left as it is). False when it did not start,
    // or when the same account is served under another trade id.
    bool startAccount(const AccountModel &account);
    // The trade id under which the same account (its broker and its number
    // there) is served already: a unit of another row of it that connects,
    // runs or drops, one that is to be made again, or an account to come
    // back. Empty when there is none. GUI thread.
    QString servedUnderAnotherId(const AccountModel &account);
    // Waits, running events, until no unit of the trade ids is connecting,
    // logging in or disconnecting, at most startSettleLimitMs.
    void waitForStarts(QStringList awaited);
    // The market server's clock now, as hhmmss: the wall clock moved by the
    // offset seen at the last server status.
    int serverTimeNow();
    void checkOutsideTrading();
    void checkDuringTrading();
    void pauseForMaintenance();
    // Starts the paused accounts again, paced as startTrading paces them;
    // each is to come back until its unit is kept. One the trader stopped
    // or deleted meanwhile has left the list and is not started.
    void resumePausedAccounts();
    // The account leaves the paused accounts and the failed restarts (the
    // caller publishes).
    void forgetComingBack(const QString &tradeID);
    // Starts a unit for each account whose restart failed before; those that
    // fail again stay for the next check.
    void retryFailedRestarts();
    // A dropped unit's account again, with its login history; false (after
    // logging) when it did not start.
    bool restartAccount(const AccountModel &account, bool wasReconnecting);
    // The unit of the trade id when it is running; otherwise logs, refuses
    // through the callback with the command class's code and gives null.
    template <class Command>
    std::shared_ptr<LOCTradeProcessUnit> runningUnitOr(const QString &tradeID,
                                                       const LOCTradeCommandCallback &callback);

    // Held only for list operations, never while a unit is stopped or events
    // are processed.
    mutable WatchedMutex unitsMutex;
    QList<std::shared_ptr<LOCTradeProcessUnit>> units;
    // Guarded by unitsMutex too.
    QHash<QString, std::shared_ptr<AccountLedger>> ledgers;
    // The ids of the accounts to come back (pausedAccounts, failedRestarts,
    // remaking), for other threads (comesBack, loggedOut); guarded by
    // unitsMutex, so they are read together with the units. Set after
    // every change of those lists (publishComingBack).
    QSet<QString> comingBack;

    // GUI thread only, from here on.
    QTimer *unitCheckTimer = nullptr;
    bool unitCheckRunning = false;
    QuoteServerStatusModel lastQuoteServerStatus;
    // Its trading day, for the units' threads too; written before the
    // running units are told, so a unit that starts meanwhile takes it
    // either way.
    std::atomic<int> latestMarketDay{0};
    // Server clock minus wall clock, in milliseconds of the day, at the last
    // status: the status only comes when the period changes, so its own time
    // soon lies far behind the server's clock.
    int serverOffsetMs = 0;
    int maintenancePaused = 0;
    QList<AccountModel> pausedAccounts;
    // Accounts whose restart during trading failed, with their login history.
    QList<QPair<AccountModel, bool>> failedRestarts;
    // The accounts whose unit is being made again (remakeUnit).
    QSet<QString> remaking;
    // The accounts each running startTrading has yet to start (a start may
    // run inside another's wait).
    QList<QList<AccountModel> *> pendingStarts;
    // Sets comingBack from the lists above; the unit leaving, if one is
    // given, leaves the unit list in the same step.
    void publishComingBack(const std::shared_ptr<LOCTradeProcessUnit> &leaving = nullptr);
};
