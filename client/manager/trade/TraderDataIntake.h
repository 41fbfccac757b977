#pragma once

#include "manager/trade/PositionBook.h"
#include "manager/trade/TraderDataRiskGuards.h"
#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestor.h"
#include "model/LOCNewDayBook.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/LOCSettlementInfo.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/OrderModelChangeType.h"
#include "model/PositionModelChangeType.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class TraderDataListeners;
class TraderDataRecords;

// How the trade engine's signals become TraderDataManager's records: each
// takes the account's record under the records' lock, mirrors what the
// account's book announced (a login's lists, a live order, refusal, cancel
// or fill, a position change, a new trading day), checks the count alarms
// and, after the lock is let go, raises the alarms and tells the listeners.
// The manager's intake slots forward here; its signals of the same names
// are forwarded from these.
//
// Threads: GUI thread only.
class TraderDataIntake : public QObject
{
    Q_OBJECT

public:
    TraderDataIntake(TraderDataRecords &records, const TraderDataListeners &listeners,
                     TraderDataRiskGuards &guards);

    // A login's lists and the account's state.
    void statusChanged(const QString &tradeId, TraderStatus status);
    void loginRefused(const QString &tradeId, const QString &refusal);
    void accountChanged(const QString &tradeId, const LOCTradingAccountModel &account, bool init);
    void positionInit(const QString &tradeId, QList<LOCInvestorPositionModel> positions);
    void exchangeRateInit(const QString &tradeId, const QList<LOCInstrumentExchangeRate> &rates);
    void orderInit(const QString &tradeId, QList<LOCOrderModel> orders);
    void tradeInit(const QString &tradeId, QList<LOCTradeModel> trades);
    void settlementInit(const QString &tradeId, const QString &content);
    void settlementInfoConfirmInit(const QString &tradeId, const LOCSettlementInfoConfirm &confirm,
                                   bool unconfirmed);
    void investorsInit(const QString &tradeId, const QList<LOCInvestor> &investors);

    // The live events.
    void orderUpdate(const QString &tradeId, LOCOrderModel order, OrderModelChangeType changeType);
    void orderError(const QString &tradeId, LOCRtnErrOrderType errType, int errorId, const QString &errorMsg,
                    const LOCOrderModel &order);
    void orderAction(const QString &tradeId, const LOCOrderModel &order);
    void fill(const QString &tradeId, LOCTradeModel trade);
    void positionChanged(const QString &tradeId, const QList<LOCInvestorPositionModel> &positions,
                         PositionModelChangeType changeType);
    void settlementInfoQuery(const QString &tradeId, const LOCSettlementInfo &info);
    void tradingDayChanged(const QString &tradeId, const QString &tradingDay, LOCNewDayBook book);
    void figuresNotCurrent(const QString &tradeId, bool funds, const QDateTime &since);
    void newDayStatementToConfirm(const QString &tradeId, const QString &tradingDay);

signals:
    void tradeNumChanged();
    void openSoundRequested();
    void closeSoundRequested();
    void tradingDayNotice(QString accountName, QString tradingDay);

private:
    static void stamp(const TraderData &data, LOCOrderModel &order);
    static void stamp(const TraderData &data, LOCTradeModel &trade);
    static PositionBook::Owner ownerOf(const TraderData &data);
    // Takes the state of an order as the unit's book announced it into the
    // stored order at index. The book decided already whether a report was
    // newer and announces only what it took: the record mirrors it.
    static void mirrorOrder(TraderData &data, int index, const LOCOrderModel &booked);

    TraderDataRecords &m_records;
    const TraderDataListeners &m_listeners;
    TraderDataRiskGuards &m_guards;
};
