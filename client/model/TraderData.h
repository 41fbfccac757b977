#pragma once

#include "model/AccountModel.h"
#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCNewDayBook.h"
#include "model/LOCOrderModel.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradingAccountModel.h"
#include "model/OrderDuplicationRecord.h"
#include "model/OrderDuplicationResult.h"
#include "model/TraderStatus.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QString>

// The user-interface side's state of one trading account, known to the rest
// of the client as TraderDataManager::TraderData. The trader-data manager
// owns one per added account and changes it only under its own mutex; the
// lists and maps are implicitly shared, so a copy handed to another thread
// costs nothing until the manager next changes the record.
class TraderData
{
public:
    // Back to a freshly created record (no account, status 0, no data).
    void clear();
    // Recounts orderCount, tradeCount and cancelCount from the lists and
    // rebuilds the order index; called after the lists were replaced or
    // filled directly.
    void refreshCounts();
    // Index of the first order with that key, or -1; O(1) while the orders
    // change only through the operations below.
    int indexOfOrder(const QString &orderKey) const;
    // Add one order at the end or in front, keeping the index and counters.
    void appendOrder(const LOCOrderModel &order);
    void prependOrder(const LOCOrderModel &order);
    // Sets the order's status, keeping cancelCount.
    void setOrderStatus(int index, LOCTradeOrderStatusType status);
    // Puts a live fill in front, keeping tradeCount. The trade engine tells
    // each fill once (AccountLedger).
    void prependFill(const LOCTradeModel &fill);
    // The account on a later trading day: its positions, orders and fills
    // are the book's as the trade engine handed them over with the day (no
    // rule of the books is applied here), the funds' day, the counters, the
    // duplicate guards and the count alarms anew.
    void takeNewDay(const QString &tradingDay, const LOCNewDayBook &book);
    // Forgets everything of the trading day when the account goes offline.
    // Keeps tradeId, account, status, exchangeRates, settlementInfoConfirm,
    // settlementUnconfirmed and outer, and the funds' accountId.
    void clearTradeData();
    // (currency, rate) of the first exchange rate of that instrument;
    // ("", 1.0) without one.
    QPair<QString, double> getExchangeRate(QString instrumentId) const;
    // Records the order in the duplicate guard and tells whether it repeats
    // an identical one within the window of its offset (opening orders use
    // openWindowMs, closes closeWindowMs; other offsets are never repeats).
    // The window runs from the first order of a run. The clock and the
    // windows come from the caller, which owns the risk settings.
    OrderDuplicationResult checkOrderDuplication(const QString &instrumentId, LOCTradeDirectionType direction,
                                                 LOCTradeOffsetType offset, double price, int volume,
                                                 qint64 nowMs, int openWindowMs, int closeWindowMs);
    // What the account's row says of figures that are not the broker's of
    // the account's day ("资金自10:31:05起非最新"); empty while both are.
    QString notCurrentText() const;
    // The guard's key of an order: instrument, direction and offset codes as
    // numbers, the price x 10000 rounded to an int, volume.
    static QString orderSignature(const QString &instrumentId, LOCTradeDirectionType direction,
                                  LOCTradeOffsetType offset, double price, int volume);

    // AccountModel::id as decimal text; the trading unit's id and the tradeId
    // of the account's orders, trades and positions.
    QString tradeId;
    AccountModel account;
    TraderStatus status = TraderStatus_NotConnected;
    LOCTradingAccountModel tradingAccount;
    QList<LOCInvestorPositionModel> positions;
    // Currency rates of the overseas adapter.
    QList<LOCInstrumentExchangeRate> exchangeRates;
    // Orders of the day: the login list in the engine's order, later ones
    // appended (rejected inserts in front).
    QList<LOCOrderModel> orders;
    // Fills of the day: live fills in front of the login list, newest first.
    QList<LOCTradeModel> trades;
    QString settlementInfo;
    LOCSettlementInfoConfirm settlementInfoConfirm;
    // The statement of the day still awaits the user's confirmation; order
    // entry and the engines refuse to order meanwhile.
    bool settlementUnconfirmed = false;
    // Since when the funds, resp. positions, are not the broker's figures of
    // the account's day (an answer the engine could not take); invalid
    // while they are.
    QDateTime fundsNotCurrentSince;
    QDateTime positionsNotCurrentSince;
    // 1 for an account at an overseas broker.
    qint32 outer = 0;
    // Each alarm fires once per login (see TraderDataManager::checkCountAlarm).
    bool orderCountAlarmed = false;
    qint32 orderCount = 0;
    bool tradeCountAlarmed = false;
    qint32 tradeCount = 0;
    bool cancelCountAlarmed = false;
    // Orders whose status is cancelled.
    qint32 cancelCount = 0;
    // Keyed by orderSignature.
    QMap<QString, OrderDuplicationRecord> orderDuplicates;
    // Keyed by LOCOrderModel::orderKey.
    QMap<QString, OrderDuplicationRecord> cancelDuplicates;

    // Position of each order key's first order, counted from where the list
    // began before orderIndexShift orders were put in front of it (real index
    // = stored value + orderIndexShift), so a front insertion moves nothing.
    QHash<QString, int> orderIndex;
    int orderIndexShift = 0;
};

Q_DECLARE_METATYPE(TraderData)
