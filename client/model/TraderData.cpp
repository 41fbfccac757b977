#include "model/TraderData.h"

#include <algorithm>

void TraderData::refreshCounts()
{
    orderCount = orders.size();
    tradeCount = trades.size();
    cancelCount = static_cast<qint32>(std::count_if(orders.cbegin(), orders.cend(), [](const LOCOrderModel &order) {
        return order.status == LOCTradeOrderStatusType_Canceled;
    }));
}

void TraderData::clearTradeData()
{
    positions.clear();
    orders.clear();
    trades.clear();
    settlementContent.clear();
    const QString accountId = tradingAccount.accountId;
    tradingAccount = LOCTradingAccountModel();
    tradingAccount.accountId = accountId;
    orderDuplicationGuard.clear();
    cancelDuplicationGuard.clear();
    orderCount = 0;
    tradeCount = 0;
    cancelCount = 0;
    orderCountAlarmRaised = false;
    tradeCountAlarmRaised = false;
    cancelCountAlarmRaised = false;
}
