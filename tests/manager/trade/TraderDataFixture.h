/*
 * Shared support for the trade data tests: a listener that turns notifications into text, builders
 * for small models, and a fixture that owns a complete manager. A test builds models, passes them
 * to the manager's slots or through the engine's signals, and then compares the recorded lines or
 * the stored record. The fixture registers no listener; a test adds its own and takes it off
 * before the listener is destroyed.
 */
#pragma once

#include "MetaTypeRegistration.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>

// Writes every notification as one line ("order:17:1:k1"), so a test compares
// the whole sequence a listener saw.
class RecordingListener : public ITraderDataSingleAccountListener
{
public:
    // Grows until a test clears it, so tests either clear it after their preparation or compare
    // the part behind a remembered length.
    QStringList calls;

    void traderStatusChanged(TraderData *data, TraderStatus status) override
    {
        // Enums are written as integers, so expected lines depend on their numbering:
        // TraderStatus_Normal reads as 5 and TraderStatus_Disconnected as 8.
        calls << QStringLiteral("status:%1:%2").arg(data->tradeId).arg(static_cast<int>(status));
    }
    void tradingAccountChanged(TraderData *data, const LOCTradingAccountModel &account, bool updated) override
    {
        // The bool is promoted to an integer and reads as 0 or 1; a whole amount such as 100.0
        // reads as 100.
        calls << QStringLiteral("funds:%1:%2:%3").arg(data->tradeId).arg(account.available).arg(updated);
    }
    void positionChanged(TraderData *data, const QList<LOCInvestorPositionModel> &positions,
                         TraderDataManagerTypes::PositionChangeType type) override
    {
        // Only the number of positions is written. What they contain has to be checked on the
        // stored record.
        calls << QStringLiteral("position:%1:%2:%3").arg(data->tradeId).arg(static_cast<int>(type)).arg(positions.size());
    }
    void settlementInfoChanged(TraderData *data, const QString &text) override
    {
        // Passing both strings in one arg() call fills both places in a single pass, so a "%1"
        // inside the settlement text stays as it is.
        calls << QStringLiteral("settlement:%1:%2").arg(data->tradeId, text);
    }
    void settlementInfoConfirmChanged(TraderData *data, const LOCSettlementInfoConfirm &, bool unconfirmed) override
    {
        calls << QStringLiteral("confirm:%1:%2").arg(data->tradeId).arg(unconfirmed);
    }
    void settlementInfoQueried(TraderData *data, const LOCSettlementInfo &) override
    {
        calls << QStringLiteral("queried:%1").arg(data->tradeId);
    }
    void orderChanged(TraderData *data, const QList<LOCOrderModel> &orders,
                      TraderDataManagerTypes::OrderChangeType type) override
    {
        calls << QStringLiteral("order:%1:%2:%3").arg(data->tradeId).arg(static_cast<int>(type)).arg(orders.size());
    }
    void orderError(TraderData *data, TradeOrderErrorSourceType source, int errorId, QString,
                    const LOCOrderModel &order) override
    {
        // The parts are account, source, error id and order key, as in "orderError:1:2:12:kR". The
        // message text is dropped.
        calls << QStringLiteral("orderError:%1:%2:%3:%4")
                     .arg(data->tradeId)
                     .arg(static_cast<int>(source))
                     .arg(errorId)
                     .arg(order.orderKey);
    }
    void orderAction(TraderData *data, const LOCOrderModel &order) override
    {
        calls << QStringLiteral("action:%1:%2").arg(data->tradeId, order.orderKey);
    }
    void tradeChanged(TraderData *data, const QList<LOCTradeModel> &trades,
                      TraderDataManagerTypes::TradeChangeType type) override
    {
        calls << QStringLiteral("trade:%1:%2:%3").arg(data->tradeId).arg(static_cast<int>(type)).arg(trades.size());
    }
    void accountSelectedChanged(TraderData *data, bool selected) override
    {
        calls << QStringLiteral("selected:%1:%2").arg(data->tradeId).arg(selected);
    }
    void currentAccountChanged(TraderData *data, bool current) override
    {
        calls << QStringLiteral("current:%1:%2").arg(data->tradeId).arg(current);
    }
    void tradingDayChanged(TraderData *data, const QString &tradingDay) override
    {
        calls << QStringLiteral("day:%1:%2").arg(data->tradeId, tradingDay);
    }
};

// The account name follows from the id, 31 giving "acc31", so a test can tell which account a
// model was stamped with.
inline AccountModel accountOf(qint64 id)
{
    AccountModel account;
    account.id = id;
    account.accountName = QStringLiteral("acc%1").arg(id);
    account.password = QStringLiteral("secret%1").arg(id);
    return account;
}

// volume and volumeRemaining both take remaining, so a caller that passes 0 for a finished order
// also gets a volume of 0. The account fields are not set here; the manager has to fill them.
inline LOCOrderModel orderOf(const QString &key, const QString &instrument, LOCTradeDirectionType direction,
                             LOCTradeOffsetType offset, int remaining,
                             LOCTradeOrderStatusType status = LOCTradeOrderStatusType_NoTrade)
{
    LOCOrderModel order;
    order.orderKey = key;
    order.instrumentId = instrument;
    order.direction = direction;
    order.offset = offset;
    order.volume = remaining;
    order.volumeRemaining = remaining;
    order.status = status;
    return order;
}

// Keeps position equal to the sum of both parts: 2 today and 3 older give 5.
inline LOCInvestorPositionModel positionOf(const QString &instrument, LOCTradeDirectionType direction, int today,
                                           int older)
{
    LOCInvestorPositionModel position;
    position.instrumentId = instrument;
    position.direction = direction;
    position.todayVolume = today;
    position.yesterdayVolume = older;
    position.position = today + older;
    return position;
}

// A manager of its own over its own engine and risk settings, with a clock
// the test moves and no trading units unless the test says so.
class TraderDataManagerFixture : public ::testing::Test
{
protected:
    TraderDataManagerFixture()
    {
        // The program's own registration, so a type it leaves out fails here
        // as it would in the program.
        registerMetaTypes();
        // Both callbacks are set in the body because they read now, unitTradeId and unitState,
        // which are declared after manager and are built later than it.
        manager.setClock([this] { return now.load(); });
        // A test names one account in unitTradeId and its state in unitState. Other accounts read
        // as noUnit, and so does each account while both members keep their defaults.
        manager.setUnitStateLookup([this](const QString &tradeId) {
            return tradeId == unitTradeId ? unitState : TraderDataManager::noUnit;
        });
    }

    // engine and risk must stay above manager, which takes pointers to both: members are destroyed
    // in reverse order, so the manager goes first.
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    TraderDataManager manager{&engine, &risk};
    // Atomic, so that a clock read on another thread does not race with a test that moves the
    // time.
    std::atomic<qint64> now{1000000};
    QString unitTradeId;
    int unitState = TraderDataManager::noUnit;
};
