#pragma once

#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "manager/trade/TraderDataIntake.h"
#include "manager/trade/TraderDataListeners.h"
#include "manager/trade/TraderDataPositionQuery.h"
#include "manager/trade/TraderDataRecords.h"
#include "manager/trade/TraderDataRiskGuards.h"
#include "model/AccountModel.h"
#include "model/InstrumentModel.h"
#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestor.h"
#include "model/LOCNewDayBook.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/OrderModelChangeType.h"
#include "model/PositionModelChangeType.h"
#include "model/TraderDataManagerTypes.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class LOCTradeProcessManager;
class RiskSettingManager;

// The user-interface side's copy of every account added to the trading
// window. The manager keeps the registry of TraderData records (add,
// delete, look up, edit, select) and its published operations, and hands
// each concern behind them to a part of its own, given at construction only
// what it calls: the records and their lock (TraderDataRecords), the
// listener fan-out (TraderDataListeners), the intake of the trade engine's
// signals (TraderDataIntake, which the intake slots forward to), the count
// limits, count alarms and duplicate guards (TraderDataRiskGuards) and the
// closable-position query (TraderDataPositionQuery). The parts' signals are
// forwarded as the manager's own.
//
// Threads: the manager lives on the GUI thread; the account operations
// (addAccount, deleteAccount, editAccount, getAccount, getSelectedTraderData,
// setCurrentAccount), the listener registration and the intake slots run
// there. The conditional-order, roll-over and strategy engines call
// findTraderDataByID, getAllTraderData, orderTest, checkOrderDuplication,
// checkOrderCancelDuplication and getAccountPositionInfo from their own
// threads. Every record and the record list are guarded by the records'
// one std::mutex; those operations take it and hand out copies, never a
// pointer into a record. Only the GUI thread frees records, so the record
// pointers that GUI-thread callers and listeners receive stay valid until
// deleteAccount. The lock is never held while a listener is called, a
// signal is emitted or another manager (trade engine, market reference
// data) is asked.
//
// Sounds are the openSoundRequested and closeSoundRequested signals, which
// the shell plays; this library links no multimedia.
class TraderDataManager : public QObject, public TraderDataManagerTypes
{
    Q_OBJECT

public:
    // The state of the account's trading unit in the trade engine, or
    // noUnit when the engine has none.
    using UnitStateLookup = std::function<int(const QString &tradeId)>;
    static constexpr int noUnit = -1;
    // Milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    // Created on first use; the exit-time teardown deletes it.
    static TraderDataManager *instance();

    // Tests build their own manager with their own engine and risk settings;
    // null stands for the process-wide instance, looked up when first needed.
    explicit TraderDataManager(LOCTradeProcessManager *engine = nullptr, RiskSettingManager *risk = nullptr);
    ~TraderDataManager() override;

    // Connects the trade engine's signals to the intake slots; once.
    void init();
    bool isInitialised() const;

    // Replaces the engine lookup of deleteAccount and the clock of the
    // guards; set before other threads use the manager.
    void setUnitStateLookup(UnitStateLookup lookup);
    void setClock(Clock clock);

    // Registration replays every account's status, positions, orders and
    // trades to the new listener.
    bool addSingleAccountListener(ITraderDataSingleAccountListener *listener);
    bool removeSingleAccountListener(ITraderDataSingleAccountListener *listener);

    // Null when an account with that id exists. Both change the account
    // list, so both emit tradeRatioChanged.
    TraderData *addAccount(const AccountModel &account);
    // Refused (false) while the account's unit is connecting, logging in
    // or running. The engine lets the account go with it
    // (LOCTradeProcessManager::removeAccount): its unit, and any pause or
    // failed restart that would log it in again.
    bool deleteAccount(const AccountModel &account);
    TraderData *getAccount(QString tradeId);
    TraderData *getAccount(qint64 accountId);
    bool editAccount(const AccountModel &account);
    // Marks the account as one at an overseas broker (or not); false when
    // no account has that id.
    bool setAccountOuter(const QString &tradeId, bool outer);
    void setCurrentAccount(QString tradeId, bool current);
    QList<TraderData> getAllTraderData() const;
    QList<TraderData *> getSelectedTraderData() const;
    // A copy of the record that shares nothing with it (O(size of the
    // lists)); empty (logged) when the account is not added.
    std::optional<TraderData> findTraderDataByID(const QString &tradeId) const;
    // Whether the account is added, without a copy and without a log line.
    bool hasTraderData(const QString &tradeId) const;

    OrderTestProcessingResult orderTest(const QString &tradeId);
    // A duplicate gives, when asked, when the order it repeats was tested
    // (milliseconds since the epoch).
    bool checkOrderDuplication(const QString &tradeId, const QString &instrumentId,
                               LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price,
                               int volume, qint64 *repeatedSince = nullptr);
    bool checkOrderCancelDuplication(const QString &tradeId, const QString &orderKey);

    QPair<AccountPositionDataDetail, bool> getAccountPositionInfo(qint64 accountId, const QString &instrumentId);
    // The account's connection state as its row says it: the broker's words
    // of its last refused login until it connects again ("CTP:客户端认证失败"
    // rather than "已断开"), otherwise the state's own text.
    QString statusText(const QString &tradeId) const;
    QList<InstrumentModel> getTradingInstrumentList() const;

    // Order entry multiplies entered volumes by each account's ratio while set.
    std::atomic<bool> ratioOrderEnabled{true};

signals:
    void tradeRatioChanged();
    void tradeNumChanged();
    // The account copies carry no password.
    void accountOrderCountAlarm(QString tradeId, AccountModel account, int limit, int count);
    void accountTradeCountAlarm(QString tradeId, AccountModel account, int limit, int count);
    void accountCancelCountAlarm(QString tradeId, AccountModel account, int limit, int count);
    void accountOrderJudgement(QString tradeId, AccountModel account,
                               TraderDataManagerTypes::OrderTestThresholdResult threshold,
                               TraderDataManagerTypes::OrderTestProcessingResult result);
    void accountOrderDuplication(QString tradeId, AccountModel account, QString instrumentId,
                                 LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price,
                                 int volume, int reserved, int count);
    void accountOrderCancelDuplication(QString tradeId, AccountModel account, QString orderKey, int count);
    // A live fill: opening fills ask for the open sound, all others for the
    // close sound.
    void openSoundRequested();
    void closeSoundRequested();
    // The account (its broker account number) entered that trading day
    // (yyyyMMdd): live, or found at a login; the shell says it in its
    // status bar.
    void tradingDayNotice(QString accountName, QString tradingDay);

public slots:
    void slotLOCTraderStatusChanged(QString tradeId, TraderStatus status);
    void slotLOCTraderAccountChanged(QString tradeId, LOCTradingAccountModel account, bool init);
    void slotLOCTraderPositionInit(QString tradeId, QList<LOCInvestorPositionModel> positions);
    void slotLOCTraderExchangeRateInit(QString tradeId, QList<LOCInstrumentExchangeRate> rates);
    void slotLOCTraderOrderInit(QString tradeId, QList<LOCOrderModel> orders);
    void slotLOCTraderTradeInit(QString tradeId, QList<LOCTradeModel> trades);
    void slotLOCTraderSettlementInit(QString tradeId, QString content);
    void slotLOCTraderSettlementInfoConfirmInit(QString tradeId, LOCSettlementInfoConfirm confirm, bool unconfirmed);
    void slotLOCTraderInvestorsInit(QString tradeId, QList<LOCInvestor> investors);
    void slotLOCTraderOrderUpdate(QString tradeId, LOCOrderModel order, OrderModelChangeType changeType);
    void slotLOCTraderOrderError(QString tradeId, LOCRtnErrOrderType errType, int errorId, QString errorMsg,
                                 LOCOrderModel order);
    void slotLOCTraderOrderAction(QString tradeId, LOCOrderModel order);
    void slotLOCTraderTrade(QString tradeId, LOCTradeModel trade);
    void slotLOCTraderPositionChanged(QString tradeId, QList<LOCInvestorPositionModel> positions,
                                      PositionModelChangeType changeType);
    void slotLOCSettlementInfoQuery(const QString &tradeId, const LOCSettlementInfo &info);
    // The account's broker moved on to a later trading day: the record takes
    // the account's book as the trade engine rolled it (TraderData::takeNewDay),
    // and the listeners hear it once.
    void slotLOCTraderTradingDayChanged(QString tradeId, QString tradingDay, LOCNewDayBook book);
    // The account's funds or positions are not current since then (invalid:
    // current again): the account's row says so.
    void slotLOCTraderFiguresNotCurrent(QString tradeId, bool funds, QDateTime since);
    // A new day's statement awaits the trader's confirmation: the listeners
    // ask the trader.
    void slotLOCTraderNewDayStatementToConfirm(QString tradeId, QString tradingDay);
    // The broker refused the account's login in these words; its row says
    // them (statusText) until the account connects again.
    void slotLOCTraderLoginRefused(QString tradeId, QString refusal);

private:
    // Connects the parts' signals to the manager's own of the same names.
    void forwardSignals();

    LOCTradeProcessManager *m_engine = nullptr;
    UnitStateLookup m_unitStateLookup;
    bool m_initialised = false;

    TraderDataRecords m_records;
    TraderDataListeners m_listeners{m_records};
    TraderDataRiskGuards m_guards;
    TraderDataIntake m_intake{m_records, m_listeners, m_guards};
    TraderDataPositionQuery m_positions{m_records};
};
