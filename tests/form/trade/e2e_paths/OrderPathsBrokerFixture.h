#pragma once

#include "localCondOrder/manager/e2e/CondOrderBrokerFixture.h"

#include "form/trade/ClickPriceInputForm.h"
#include "form/trade/MiniInputWidget.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/panel/PositionPanelWidget.h"
#include "localCondOrder/CondOrderDialogServices.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "localStrategy/LocalStrategyManager.h"
#include "localStrategy/widgets/LocalStrategyWidget.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "support/ClientInput.h"
#include "support/ThreadCall.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStringList>

#include <memory>

// Every order path of the client at the simulated broker front, for three
// accounts ticked in the account table at once: 9999/880001 (three rebar
// lots long from yesterday), 9999/880002 and 8888/880001, each with its
// ratio, ratio ordering ("倍率") on or off. The market simulator's live walk
// of rb2405 quotes the widgets and the engines, and its broker front trades
// at the walk's price. The engines are the test's own: the price and time
// conditional-order engines (stops go through the price engine) and the
// strategy manager; the widgets are built by the paths themselves.
class OrderPathsBrokerFixture : public CondOrderBrokerFixture
{
protected:
    struct Account
    {
        AccountModel model;
        QString brokerCode;
        QString user;
    };

    OrderPathsBrokerFixture() { demoMarket = true; }

    void TearDown() override
    {
        strategies.reset();
        timeEngine.reset();
        if (traders) {
            QList<AccountModel> models;
            for (const Account &a : accounts)
                models << a.model;
            manager->stopTrading(models, {});
        }
        CondOrderBrokerFixture::TearDown();
    }

    // The market, the three accounts logged in and confirmed with these
    // ratios and the switch, and the engines.
    void startAccounts(const QList<double> &ratios, bool ratioOrdering)
    {
        startMarket();
        if (HasFatalFailure())
            return;
        accounts = {{demoAccount(1, 1), "9999", "880001"},
                    {TradeEngineFixture::account(2, 1, "880002"), "9999", "880002"},
                    {TradeEngineFixture::account(3, 8, "880001"), "8888", "880001"}};
        for (int i = 0; i < accounts.size(); ++i) {
            AccountModel &model = accounts[i].model;
            model.selected = true;
            model.ratio = ratios.value(i, 1.0);
            ASSERT_TRUE(traders->addAccount(model));
            const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(model);
            ASSERT_TRUE(unit);
            confirmSettlement(unit);
        }
        ASSERT_TRUE(waitFor([&] {
            for (const Account &a : accounts) {
                const TraderData *data = traders->getAccount(QString::number(a.model.id));
                if (!data || data->status != TraderStatus_Normal || data->settlementUnconfirmed)
                    return false;
            }
            return heldLots("rb2405") == 3;
        }, kLimitMs));
        traders->ratioOrderEnabled = ratioOrdering;
        emit traders->tradeRatioChanged();
        startEngine();
        startTimeEngine();
        startStrategies();
    }

    // The time engine, its clock at 14:56 of the test's day, after the
    // dialog's 14:55 of an order the dialogs make at 14:50 (dialogServices),
    // whatever the hour the test runs; its snapshots the market's stored
    // quote; a check runs only when the test asks (checkTimeOrders).
    void startTimeEngine()
    {
        LocalTimeCondOrderManager::Services services;
        services.traderData = traders.get();
        services.tradeEngine = manager.get();
        const QDate day = today;
        services.clock = [day] { return QDateTime(day, QTime(14, 56)); };
        services.loggedIn = [] { return true; };
        MarketManager *quotes = market.get();
        services.tradingDay = [quotes] { return quotes->getTradingDay(); };
        services.fetchSnapshot = snapshotOfMarket();
        timeEngine = std::make_unique<LocalTimeCondOrderManager>(services);
        timeEngine->init();
        emit timeEngine->signalStartTimeCondOrder();
    }

    void checkTimeOrders()
    {
        QObject *engine = timeEngine.get();
        ThreadCall::run(engine, [engine] { QMetaObject::invokeMethod(engine, "checkTimeCondOrders"); });
    }

    // The strategy manager on its own thread, its quotes handed over by the
    // test (handQuote) from the market's stored one.
    void startStrategies()
    {
        LocalStrategyManager::Services services;
        services.traderData = traders.get();
        services.engine = manager.get();
        services.findInstrument = [](const QString &id) -> std::optional<InstrumentModel> {
            bool found = false;
            const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(id, &found);
            return found ? std::optional<InstrumentModel>(instrument) : std::nullopt;
        };
        services.findProduct = [](const InstrumentModel &instrument) -> std::optional<ProductModel> {
            bool found = false;
            ProductModel product = MarketProductManager::instance()->getProductModel(instrument, &found);
            product.tradeStatus = 2;
            return found ? std::optional<ProductModel>(product) : std::nullopt;
        };
        services.registerQuotes = [](IQuoteDataListener *, const QStringList &, const QStringList &,
                                     const QStringList &) {};
        strategies = std::make_unique<LocalStrategyManager>(services);
        strategies->init();
    }

    LocalTimeCondOrderManager::SnapshotFetch snapshotOfMarket() const
    {
        MarketManager *quotes = market.get();
        return [quotes](const QString &id, bool, bool) {
            LocalTimeCondOrderManager::SnapshotReply reply;
            reply.result = 0;
            reply.quotes.append({id, quotes->getInstrumentQuoteSnapshot(id)});
            return reply;
        };
    }

    // What the conditional-order dialogs use: the test's engines and the
    // market, and their boxes recorded.
    CondOrderDialogServices dialogServices()
    {
        CondOrderDialogServices services;
        services.priceEngine = engine.get();
        services.timeEngine = timeEngine.get();
        MarketManager *quotes = market.get();
        services.storedQuote = [quotes](const QString &id) { return quotes->getInstrumentQuoteSnapshot(id); };
        services.tradingDay = [quotes] { return quotes->getTradingDay(); };
        const LocalTimeCondOrderManager::SnapshotFetch fetch = snapshotOfMarket();
        services.requestSnapshot = [fetch](const QString &id, bool outer, bool backup,
                                           const CondOrderDialogServices::SnapshotDone &done) {
            done(fetch(id, outer, backup));
        };
        const QDate day = today;
        services.clock = [day] { return QDateTime(day, QTime(14, 50)); };
        services.showMessage = [this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
            boxes << title + QLatin1Char('|') + text;
        };
        return services;
    }

    OrderEntryContext entryContext()
    {
        return OrderEntryContext{market.get(), MarketInstrumentManager::instance(), MarketProductManager::instance(),
                                 MarketCombinationManager::instance(), traders.get(), manager.get(), {}, {}};
    }

    // The standard entry on rebar with the lots typed, its boxes recorded.
    std::unique_ptr<NormalInputWidget> openEntry(int lots)
    {
        auto entry = std::make_unique<NormalInputWidget>(nullptr, entryContext());
        entry->showMessage = [this](QMessageBox::Icon, const QString &title, const QString &text) {
            boxes << title + QLatin1Char('|') + text;
        };
        entry->slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus_Ready);
        entry->resize(420, 360);
        entry->show();
        emit traders->tradeRatioChanged();
        QSignalSpy finished(entry.get(), &NormalInputWidget::quoteJobFinished);
        EXPECT_TRUE(entry->setCurrentInstrument("rb2405", -1));
        EXPECT_TRUE(waitFor([&] { return finished.count() == 2 && !entry->waitingForQuote(); }, kLimitMs));
        ClientInput::typeInto(entry->findChild<QSpinBox *>("spnVolumeInput"), QString::number(lots));
        return entry;
    }

    InstrumentQuoteModel quote() const { return market->getInstrumentQuoteSnapshot("rb2405"); }

    // The orders the front received since the mark, as
    // "broker/user volume" per order, and whether any had no lot.
    QStringList insertsSince(int mark) const
    {
        QStringList out;
        const QList<QJsonObject> received = sim.received(QStringLiteral("ReqOrderInsert"));
        for (int i = mark; i < received.size(); ++i) {
            const QJsonObject record = received.at(i).value(QStringLiteral("record")).toObject();
            out << QStringLiteral("%1/%2 %3")
                       .arg(record.value(QStringLiteral("BrokerID")).toString(),
                            record.value(QStringLiteral("InvestorID")).toString())
                       .arg(record.value(QStringLiteral("VolumeTotalOriginal")).toInt());
        }
        out.sort();
        return out;
    }

    int inserts() const { return sim.received(QStringLiteral("ReqOrderInsert")).size(); }

    QJsonObject frontBooks(const Account &a)
    {
        const QString answer = sim.brokerControl(QStringLiteral("books %1 %2").arg(a.brokerCode, a.user));
        return QJsonDocument::fromJson(answer.mid(answer.indexOf('{')).toUtf8()).object();
    }

    // The orders the front holds working for the account.
    int frontWorking(const Account &a)
    {
        int working = 0;
        for (const QJsonValue &value : frontBooks(a).value(QStringLiteral("orders")).toArray())
            working += value.toObject().value(QStringLiteral("OrderStatus")).toString() == QLatin1String("3");
        return working;
    }

    // The rb2405 contracts the front holds for an account on a side ("2"
    // long, "3" short).
    int frontHeld(const Account &a, const QString &side) { return heldIn(frontBooks(a), side); }

    static int heldIn(const QJsonObject &books, const QString &side)
    {
        int volume = 0;
        for (const QJsonValue &value : books.value(QStringLiteral("positions")).toArray()) {
            const QJsonObject p = value.toObject();
            if (p.value(QStringLiteral("InstrumentID")).toString() == QLatin1String("rb2405")
                && p.value(QStringLiteral("PosiDirection")).toString() == side)
                volume += p.value(QStringLiteral("Position")).toInt();
        }
        return volume;
    }

    // Whether the client has heard every fill the front made for the account
    // and shows the long rebar the front holds. The front books an order when
    // it receives it, its returns reach the client later: with a buy and a
    // sell both on their way the client's lots equal the front's all the
    // same, so the lots alone do not tell that the client has caught up.
    bool clientCaughtUp(const Account &a)
    {
        const QJsonObject books = frontBooks(a);
        const TraderData *data = traders->getAccount(QString::number(a.model.id));
        if (!data || data->trades.size() != books.value(QStringLiteral("trades")).toArray().size())
            return false;
        int held = 0;
        for (const LOCInvestorPositionModel &p : data->positions) {
            if (p.instrumentId == QLatin1String("rb2405") && p.direction == LOCTradeDirectionType_Buy)
                held += p.position;
        }
        return held == heldIn(books, QStringLiteral("2"));
    }

    const QDate today = QDate::currentDate();
    QList<Account> accounts;
    std::unique_ptr<LocalTimeCondOrderManager> timeEngine;
    std::unique_ptr<LocalStrategyManager> strategies;
    // The boxes the widgets and dialogs showed: "title|text".
    QStringList boxes;
};
