#pragma once

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "manager/trade/TraderDataManager.h"
#include "model/AccountModel.h"
#include "support/BrokerFrontProcess.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// An account loses its link to the simulated broker front and logs in again:
// the front (commanded through brokerControl, its control port) closes the
// account's connections, whileDown runs once the trader data shows the
// account offline (orders may fill at the front meanwhile), login logs the
// account in again through the trade engine. True once the trader data
// shows it normal again, with the lists of that login.
inline bool reconnectAccount(const std::function<QString(const QString &)> &brokerControl,
                             LOCTradeProcessManager &manager, const TraderDataManager &traders,
                             const AccountModel &account, const std::function<void()> &whileDown,
                             const std::function<std::shared_ptr<LOCTradeProcessUnit>()> &login)
{
    const QString tradeId = QString::number(account.id);
    const std::shared_ptr<LOCTradeProcessUnit> unit = manager.findUnit(tradeId);
    if (!unit || !brokerControl(QStringLiteral("drop %1").arg(account.accountName)).startsWith(QLatin1String("OK")))
        return false;
    const auto status = [&] {
        const std::optional<TraderData> data = traders.findTraderDataByID(tradeId);
        return data ? data->status : TraderStatus_NotConnected;
    };
    if (!waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; })
        || !waitFor([&] { return status() != TraderStatus_Normal; }))
        return false;
    whileDown();
    if (::testing::Test::HasFatalFailure() || !login())
        return false;
    return waitFor([&] {
        const std::optional<TraderData> data = traders.findTraderDataByID(tradeId);
        return data && data->status == TraderStatus_Normal && !data->positions.isEmpty();
    });
}

// The same at the broker front of its own process.
inline bool reconnectAccount(const BrokerFrontProcess &front, LOCTradeProcessManager &manager,
                             const TraderDataManager &traders, const AccountModel &account,
                             const std::function<void()> &whileDown,
                             const std::function<std::shared_ptr<LOCTradeProcessUnit>()> &login)
{
    return reconnectAccount([&front](const QString &command) { return front.control(command); }, manager, traders,
                            account, whileDown, login);
}
