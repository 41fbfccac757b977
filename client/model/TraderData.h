#pragma once

#include "model/AccountModel.h"
#include "model/DuplicationCounter.h"
#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"
#include "model/TraderStatus.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

// The user-interface side's state of one trading account, known to the rest
// of the client as TraderDataManager::TraderData. The trader-data manager
// owns one per added account and changes it on the GUI thread under its own
// mutex; copies share the lists and maps by reference counting.
class TraderData
{
public:
    // Recounts orderCount, tradeCount and cancelCount from the lists; called
    // whenever the order or fill list is replaced.
    void refreshCounts();
    // Forgets everything of the trading day when the account goes offline.
    // Keeps key, account, status, exchangeRates, settlementInfoConfirm,
    // settlementConfirmed and outer, and the funds' accountId.
    void clearTradeData();

    // AccountModel::id as decimal text; the tradeId of the trading records.
    QString key;
    AccountModel account;
    TraderStatus status = TraderStatus_NotConnected;
    LOCTradingAccountModel tradingAccount;
    QList<LOCInvestorPositionModel> positions;
    // Currency rates of the overseas adapter.
    QList<LOCInstrumentExchangeRate> exchangeRates;
    // Orders of the day, in arrival order.
    QList<LOCOrderModel> orders;
    // Fills of the day, in arrival order.
    QList<LOCTradeModel> trades;
    QString settlementContent;
    LOCSettlementInfoConfirm settlementInfoConfirm;
    // The statement of the day is confirmed.
    bool settlementConfirmed = false;
    // Logged in through an overseas ("outersim") broker; order entry refuses
    // instruments of the other market.
    bool outer = false;
    // Set once the alarm has been raised for the current count limit.
    bool orderCountAlarmRaised = false;
    qint32 orderCount = 0;
    bool tradeCountAlarmRaised = false;
    qint32 tradeCount = 0;
    bool cancelCountAlarmRaised = false;
    // Orders whose status is cancelled.
    qint32 cancelCount = 0;
    // Keyed "%1-%2-%3-%4-%5": instrument, direction and offset codes, the
    // price x 10000 as an integer, volume.
    QMap<QString, DuplicationCounter> orderDuplicationGuard;
    // Keyed by LOCOrderModel::orderKey.
    QMap<QString, DuplicationCounter> cancelDuplicationGuard;
};

Q_DECLARE_METATYPE(TraderData)
