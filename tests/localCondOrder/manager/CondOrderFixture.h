#pragma once

#include "db/LocalDBManager.h"
#include "localCondOrder/manager/CondOrderManagers.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "model/GridCondModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LocalTimeCondOrderModel.h"
#include "support/LogCapture.h"
#include "support/SqliteTool.h"
#include "util/DataDirectory.h"

#include <QDir>
#include <QMetaType>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

// The world of a conditional-order engine: a database in a temporary folder,
// its own reference data (rb on SHFE, m on DCE, CL on NYMEX), its own trader
// data with the logged-in accounts "1" (acc1) and "2" (acc2), and a trade
// engine without units, so every order the engines send ends in the engine's
// "no such account" answer. What was sent shows in the log and in the
// accounts' duplicate guards, which record every order asked about.
class CondOrderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qRegisterMetaType<LocalTimeCondOrderModel>("LocalTimeCondOrderModel");
        qRegisterMetaType<QList<LocalTimeCondOrderModel>>("QList<LocalTimeCondOrderModel>");
        qRegisterMetaType<LocalCondOrderState>("LocalCondOrderState");
        qRegisterMetaType<InstrumentQuoteModel>("InstrumentQuoteModel");
        qRegisterMetaType<GridCondModel>("GridCondModel");
        qRegisterMetaType<TraderStatus>("TraderStatus");
        qRegisterMetaType<LOCOrderModel>("LOCOrderModel");
        qRegisterMetaType<LOCTradeModel>("LOCTradeModel");
        ASSERT_TRUE(dir.isValid());
        DataDirectory::setPath(dir.path());
        LocalDBManager::instance()->init();

        instruments.setInstruments({instrument("rb2405", "rb", "SHFE", 1.0), instrument("m2405", "m", "DCE", 1.0),
                                    instrument("CL2406.NYMEX", "CL", "NYMEX", 0.01)});
        products.setProducts({product("rb", 1.0f), product("m", 1.0f), product("CL", 0.01f)});
        for (const char *id : {"rb", "m", "CL"})
            products.setProductTradeStatus(QString::fromLatin1(id), 2);

        traderData.setClock([this] { return guardClockMs.load(); });
        for (qint64 id : {1, 2}) {
            AccountModel account;
            account.id = id;
            account.accountName = QStringLiteral("acc%1").arg(id);
            ASSERT_TRUE(traderData.addAccount(account));
            traderData.slotLOCTraderStatusChanged(QString::number(id), TraderStatus_Normal);
        }
    }

    void TearDown() override { DataDirectory::setPath(QString()); }

    static InstrumentModel instrument(const char *id, const char *productId, const char *exchange, double tick)
    {
        InstrumentModel model;
        model.instrumentID = QString::fromLatin1(id);
        model.productID = QString::fromLatin1(productId);
        model.exchange = QString::fromLatin1(exchange);
        model.priceTick = tick;
        model.productClass = QStringLiteral("1");
        model.outer = model.instrumentID.contains(QLatin1Char('.'));
        return model;
    }

    static ProductModel product(const char *id, float tick)
    {
        ProductModel model;
        model.productID = QString::fromLatin1(id);
        model.tick = tick;
        model.valid = true;
        return model;
    }

    // The fixture's managers, for an engine's services.
    CondOrderManagers managers()
    {
        CondOrderManagers given;
        given.traderData = &traderData;
        given.tradeEngine = &engine;
        given.instruments = &instruments;
        given.products = &products;
        return given;
    }

    // The orders the account's duplicate guard was asked about, each as
    // "instrument,direction,offset,price x 10000,volume".
    QStringList guardedOrders(const QString &tradeId) const
    {
        const std::optional<TraderData> data = traderData.findTraderDataByID(tradeId);
        return data ? data->orderDuplicates.keys() : QStringList();
    }

    static QString guardKey(const char *instrument, char direction, char offset, double price, int volume)
    {
        return TraderData::orderSignature(QString::fromLatin1(instrument), LOCTradeDirectionType(direction),
                                          LOCTradeOffsetType(offset), price, volume);
    }

    // Rows of the database file as the sqlite3 program reads them.
    QStringList sqlite(const QString &sql) const
    {
        return SqliteTool::output(QDir(dir.path()).filePath(QStringLiteral("client.sqlite")), sql)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    LogCapture log;
    MarketInstrumentManager instruments;
    MarketProductManager products;
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    TraderDataManager traderData{&engine, &risk};
    std::atomic<qint64> guardClockMs{1000000};
};
