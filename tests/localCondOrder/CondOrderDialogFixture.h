#pragma once

#include "db/LocalDbTest.h"
#include "localCondOrder/CondOrderDialogServices.h"
#include "localCondOrder/manager/LocalGridCondManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "model/LocalPriceCondOrderModel.h"
#include "model/LocalTimeCondOrderModel.h"
#include "support/StoreSettle.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// The dialog's widget of that type and object name; a test failure when it
// has none.
template <class T>
T *child(QWidget &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The world of a conditional-order dialog: reference data of its own (rb on
// SHFE, m on DCE, a combination, instruments with ticks of 0.2, 2, 0.005,
// 0.05 and none), a stored quote per instrument, a fixed trading day and clock, the
// engines the dialog hands its records to (the price and time engines not
// started: what they are handed, and the words to say once it is stored,
// are caught from their request signals; the
// grid engine over a temporary client.sqlite) and the message boxes shown,
// recorded instead of shown.
class CondOrderDialogTest : public StartedDbTest
{
protected:
    void SetUp() override
    {
        StartedDbTest::SetUp();
        instruments.setInstruments({instrument("rb2405", "rb", "SHFE", 1.0, 0, 10),
                                    instrument("m2405", "m", "DCE", 1.0, 0, 10),
                                    instrument("IF2501", "IF", "CFFEX", 0.2, 1, 300),
                                    instrument("sc2503", "sc", "INE", 2.0, 0, 1000),
                                    instrument("T2503", "T", "CFFEX", 0.005, 3, 10),
                                    instrument("ag2412", "ag", "SHFE", 0.05, 2, 15),
                                    instrument("x2501", "x", "DCE", 0.0, 0, 10),
                                    instrument("SP m2405&m2409", "m", "DCE", 1.0, 0, 10, InstrumentModel::Combination)});
        products.setProducts({product("rb", 1.0f, 0), product("m", 1.0f, 0), product("IF", 0.2f, 1),
                              product("sc", 2.0f, 0), product("T", 0.005f, 3), product("ag", 0.05f, 2)});
        price = std::make_unique<LocalPriceCondOrderManager>(LocalPriceCondOrderManager::Services());
        QObject::connect(price.get(), &LocalPriceCondOrderManager::signalAddLocalPriceCondOrderModels, price.get(),
                         [this](QList<LocalPriceCondOrderModel> orders) {
                             priceAdded.insert(priceAdded.end(), orders.begin(), orders.end());
                         },
                         Qt::DirectConnection);
        QObject::connect(price.get(), &LocalPriceCondOrderManager::signalAddAnnouncedPriceCondOrderModel, price.get(),
                         [this](LocalPriceCondOrderModel order, QString announced) {
                             priceAdded.push_back(order);
                             priceAnnounced << announced;
                         },
                         Qt::DirectConnection);
        QObject::connect(price.get(), &LocalPriceCondOrderManager::signalUpdateLocalPriceCondOrderModel, price.get(),
                         [this](LocalPriceCondOrderModel order) { priceUpdated.push_back(order); },
                         Qt::DirectConnection);
        time = std::make_unique<LocalTimeCondOrderManager>(LocalTimeCondOrderManager::Services());
        QObject::connect(time.get(), &LocalTimeCondOrderManager::signalAddLocalTimeCondOrderModels, time.get(),
                         [this](QList<LocalTimeCondOrderModel> orders) {
                             timeAdded.insert(timeAdded.end(), orders.begin(), orders.end());
                         },
                         Qt::DirectConnection);
        QObject::connect(time.get(), &LocalTimeCondOrderManager::signalUpdateLocalTimeCondOrderModel, time.get(),
                         [this](LocalTimeCondOrderModel order) { timeUpdated.push_back(order); },
                         Qt::DirectConnection);
        LocalGridCondManager::Services gridServices;
        gridServices.traderData = &traders;
        gridServices.tradeEngine = &tradeEngine;
        gridServices.instruments = &instruments;
        gridServices.products = &products;
        grid = std::make_unique<LocalGridCondManager>(gridServices);
        grid->init();
        settleStore();
    }

    void TearDown() override
    {
        traders.removeSingleAccountListener(grid.get());
        grid.reset();
        time.reset();
        price.reset();
        StartedDbTest::TearDown();
    }

    static InstrumentModel instrument(const char *id, const char *productId, const char *exchange, double tick,
                                      int decimals, int multiple, qint32 category = InstrumentModel::Futures)
    {
        InstrumentModel model;
        model.instrumentID = QString::fromLatin1(id);
        model.productID = QString::fromLatin1(productId);
        model.exchange = QString::fromLatin1(exchange);
        model.productClass = category == InstrumentModel::Combination ? QStringLiteral("3") : QStringLiteral("1");
        model.priceTick = tick;
        model.tickDecimals = static_cast<quint8>(decimals);
        model.volumeMultiple = multiple;
        model.maxLimitOrderVolume = 500;
        model.category = category;
        return model;
    }

    static ProductModel product(const char *id, float tick, int decimals)
    {
        ProductModel model;
        model.productID = QString::fromLatin1(id);
        model.tick = tick;
        model.tickDecimals = static_cast<quint8>(decimals);
        model.valid = true;
        return model;
    }

    CondOrderDialogServices services()
    {
        CondOrderDialogServices given;
        given.priceEngine = price.get();
        given.timeEngine = time.get();
        given.gridEngine = grid.get();
        given.instruments = &instruments;
        given.products = &products;
        given.storedQuote = [this](const QString &id) {
            InstrumentQuoteModel quote;
            if (quotes.contains(id) && !snapshotOnly)
                quote = quotes.value(id);
            return quote;
        };
        given.tradingDay = [] { return QStringLiteral("20261214"); };
        given.requestSnapshot = [this](const QString &id, bool, bool backup,
                                       const CondOrderDialogServices::SnapshotDone &done) {
            ++(backup ? backupFetches : fetches);
            LocalTimeCondOrderManager::SnapshotReply reply;
            if (quotes.contains(id) && (backup || !failFirstSnapshot)) {
                reply.result = 0;
                reply.quotes.append({id, quotes.value(id)});
            }
            // Held, the answer comes when the test releases it.
            if (holdSnapshots)
                heldSnapshots.append([done, reply] { done(reply); });
            else
                done(reply);
        };
        given.clock = [] { return QDateTime(QDate(2026, 12, 14), QTime(10, 15, 30)); };
        given.showMessage = [this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
            messages << title + QLatin1Char('|') + text;
        };
        return given;
    }

    void setQuote(const QString &id, float last, float bid, float ask)
    {
        InstrumentQuoteModel quote;
        quote.instrumentID = id;
        quote.lastPrice = last;
        quote.bidPrice1 = bid;
        quote.askPrice1 = ask;
        quotes.insert(id, quote);
    }

    // Runs the dialog, lets act do its part once it shows, and returns what
    // exec() returned; a dialog still open afterwards is rejected.
    static int run(QDialog &dialog, const std::function<void()> &act)
    {
        QTimer::singleShot(0, &dialog, [&dialog, act] {
            act();
            // The store's answers to what the action stored.
            settleStore();
            if (dialog.isVisible())
                dialog.reject();
        });
        return dialog.exec();
    }

    // Answers the next modal dialog of that form (its object name) once it
    // shows.
    static void answerNextModal(const QString &form, const std::function<void(QDialog &)> &answer)
    {
        auto *watcher = new QTimer;
        QObject::connect(watcher, &QTimer::timeout, watcher, [watcher, form, answer] {
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (modal && modal->objectName() == form) {
                watcher->deleteLater();
                watcher->stop();
                answer(*modal);
            }
        });
        watcher->start(0);
    }

    MarketInstrumentManager instruments;
    MarketProductManager products;
    LOCTradeProcessManager tradeEngine;
    RiskSettingManager risk;
    TraderDataManager traders{&tradeEngine, &risk};
    std::unique_ptr<LocalPriceCondOrderManager> price;
    std::unique_ptr<LocalTimeCondOrderManager> time;
    std::unique_ptr<LocalGridCondManager> grid;
    QMap<QString, InstrumentQuoteModel> quotes;
    bool failFirstSnapshot = false;
    bool holdSnapshots = false;
    // The quotes come only from the snapshot service, none from the
    // market-data manager.
    bool snapshotOnly = false;
    QList<std::function<void()>> heldSnapshots;
    int fetches = 0;
    int backupFetches = 0;
    std::vector<LocalPriceCondOrderModel> priceAdded;
    // What the engine is to say of each order handed with words, once it
    // stored it.
    QStringList priceAnnounced;
    std::vector<LocalPriceCondOrderModel> priceUpdated;
    std::vector<LocalTimeCondOrderModel> timeAdded;
    std::vector<LocalTimeCondOrderModel> timeUpdated;
    QStringList messages;
};
