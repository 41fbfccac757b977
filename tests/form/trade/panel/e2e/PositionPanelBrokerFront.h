/*
 * Builds a position panel on a live trading engine and lets a test look at both ends of it.
 * Account changes flow from the engine into traderData and through the feed to the panel; the
 * panel's orders go back out through the engine to the front, whose books are then read over its
 * text control channel. Log lines, questions and boxes are answered or recorded in place, so no
 * step waits for a person. The panel's quotes and the front's prices are separate: a test sets the
 * front with "set-price" and keeps price or prices in step with it.
 */
#pragma once

#include "form/trade/panel/PanelFeed.h"
#include "form/trade/panel/PositionPanelWidget.h"
#include "localctp/localunit/FractionalTickFront.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>

#include <memory>

// An account logs in at the simulated broker front through a real trading
// unit; its position shows in the panel and "一键清仓" closes it at the
// front.
class PositionPanelBrokerFrontTest : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        // A return here leaves only SetUp. GoogleTest still runs TearDown afterwards, which is why
        // that checks traderData before using it.
        if (IsSkipped() || HasFatalFailure())
            return;
        QList<InstrumentModel> listed = frontInstruments();
        for (const FractionalTick &t : kFractionalTicks)
            listed << t.instrumentModel(t.instrument);
        // One instrument of every other exchange, each with its product, so
        // the books know where the close-today rule holds.
        QList<ProductModel> products;
        for (const char *id : {"sc2405", "SR405"}) {
            // A copy of the first listed instrument: whatever is not overwritten below keeps that
            // instrument's values.
            InstrumentModel instrument = listed.front();
            instrument.instrumentID = id;
            instrument.productID = QString(id).left(2);
            instrument.exchange = exchangeOf(id);
            listed << instrument;
        }
        // One product entry per instrument, so instruments that share a product add it more than
        // once.
        for (const InstrumentModel &instrument : listed) {
            ProductModel product;
            product.productID = instrument.productID;
            product.exchange = instrument.exchange;
            product.valid = true;
            products << product;
        }
        MarketInstrumentManager::instance()->setInstruments(listed);
        MarketProductManager::instance()->setProducts(products);
        traderData = std::make_unique<TraderDataManager>(manager.get(), &risk);
        traderData->init();
        AccountModel selected = account;
        selected.selected = true;
        ASSERT_TRUE(traderData->addAccount(selected));

        // Filled in the member, not in a local, so a test can copy the set, change an entry such
        // as clearAnswerLimitMs and build a second panel from it. The copied callbacks still point
        // at this fixture, so both panels write to the same logs and boxes.
        TradePanelServices &services = panelServices;
        services.traderData = traderData.get();
        services.engine = manager.get();
        // Prices are looked up at each call, so a test may change them after SetUp. Fractional
        // instruments answer with their own quote and ignore prices; another id takes its entry in
        // prices, or else price. At 3900 that gives bid 3900, ask 3901 and limits 3600 and 4200.
        services.quote = [this](const QString &id) {
            for (const FractionalTick &t : kFractionalTicks) {
                if (id == QLatin1String(t.instrument))
                    return t.quote();
            }
            const float at = prices.value(id, price);
            InstrumentQuoteModel quote;
            quote.instrumentID = id;
            quote.bidPrice1 = at;
            quote.askPrice1 = at + 1;
            quote.lowerLimitPrice = at - 300;
            quote.upperLimitPrice = at + 300;
            return quote;
        };
        // Answers for any id, never with an empty optional. Fractional instruments must be matched
        // first, since exchangeOf does not know them and would put IF2402 on DCE.
        services.reference = [](const QString &id) -> std::optional<PositionTableBuilder::Reference> {
            PositionTableBuilder::Reference ref;
            for (const FractionalTick &t : kFractionalTicks) {
                if (id == QLatin1String(t.instrument)) {
                    ref.instrument = t.instrumentModel(t.instrument);
                    ref.product = t.productModel();
                    ref.instrument.expireDate = "0";
                    return ref;
                }
            }
            ref.instrument.instrumentID = id;
            ref.instrument.expireDate = "0";
            ref.product.productID = id.left(2);
            ref.product.name = id.left(2);
            ref.product.exchange = exchangeOf(id);
            return ref;
        };
        // The level leads the text, so a test matches whole entries such as "1 用户执行了一键清仓".
        services.addLog = [this](int level, const QString &text) { logs.append(QString("%1 %2").arg(level).arg(text)); };
        services.ask = [](QWidget *, const QString &, const QString &) { return true; };
        // Boxes are recorded, never shown: a modal box would wait for a click.
        services.message = [this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
            boxes << title + "|" + text;
        };
        // Shorter than the 15000 ms the tests wait for a clear to end, so a clear that runs into
        // this limit still finishes within the wait.
        services.clearAnswerLimitMs = 10000;
        panel = std::make_unique<PositionPanelWidget>(nullptr, services);
        panel->resize(900, 400);
        panel->show();
        feed = std::make_unique<PanelFeed>(panel.get());
        traderData->addSingleAccountListener(feed.get());
    }

    void TearDown() override
    {
        // The feed is unregistered before the panel it serves is destroyed, and the panel goes
        // before traderData, to which its services hold a plain pointer.
        if (traderData) {
            traderData->removeSingleAccountListener(feed.get());
            manager->stopTrading({account}, {});
        }
        panel.reset();
        traderData.reset();
        // These managers are shared by the whole process; emptying them keeps this test's lists
        // out of the next one.
        MarketInstrumentManager::instance()->setInstruments({});
        MarketProductManager::instance()->setProducts({});
        TradeEngineFixture::TearDown();
    }

    // Goes by a case-sensitive prefix, and whatever matches none counts as DCE, as m2405 does.
    static QString exchangeOf(const QString &id)
    {
        if (id.startsWith("rb"))
            return "SHFE";
        if (id.startsWith("sc"))
            return "INE";
        if (id.startsWith("SR"))
            return "CZCE";
        return "DCE";
    }

    // An account's books at the front, by default the fixture's account's.
    QJsonObject frontBooks(const QString &broker = "9999", const QString &user = "880001")
    {
        // The JSON starts at the first brace; the text before it is dropped. An answer that does
        // not parse yields an empty object, and the counts below are then 0, the same as for a
        // flat account.
        const QString answer = front.control(QString("books %1 %2").arg(broker, user));
        return QJsonDocument::fromJson(answer.mid(answer.indexOf('{')).toUtf8()).object();
    }

    // The contracts the front holds for the account of that instrument and
    // side ("2" long, "3" short).
    int frontHeld(const QString &instrumentId, const QString &side, const QString &broker = "9999",
                  const QString &user = "880001")
    {
        // Added up over the matching records, so lots the front keeps in several entries count
        // together.
        int volume = 0;
        for (const QJsonValue &value : frontBooks(broker, user).value("positions").toArray()) {
            const QJsonObject p = value.toObject();
            if (p.value("InstrumentID").toString() == instrumentId && p.value("PosiDirection").toString() == side)
                volume += p.value("Position").toInt();
        }
        return volume;
    }

    // The long rb2405 contracts the front holds for the account.
    int frontLongRb() { return frontHeld("rb2405", "2"); }

    // The front's working orders of the account ("3": in the book).
    int frontWorking(const QString &broker = "9999", const QString &user = "880001")
    {
        int working = 0;
        // Each comparison adds 1 or 0; an order in any status but "3" is left out.
        for (const QJsonValue &value : frontBooks(broker, user).value("orders").toArray())
            working += value.toObject().value("OrderStatus").toString() == "3";
        return working;
    }

    // An order through the engine, accepted by the front.
    void place(const std::shared_ptr<LOCTradeProcessUnit> &unit, const QString &instrumentId,
               LOCTradeDirectionType direction, LOCTradeOffsetType offset, double at, int volume)
    {
        // Starts at -1 so that only the engine's callback can make it 0. That 0 means the request
        // was taken, not filled: callers wait on frontHeld or frontWorking for the effect. A
        // failed assertion leaves only this function, so a test that must stop wraps the call in
        // ASSERT_NO_FATAL_FAILURE.
        int result = -1;
        manager->reqOrderInsert(unit->loginTexts().tradeID(), instrumentId, direction, offset, at, volume, ++orderRef,
                                LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                                [&](LOCTradeCommandBase *c) { result = c->result; });
        ASSERT_TRUE(waitFor([&] { return result == 0; }));
    }

    // Goes by "1" in traderData, but by broker 9999 and user 880001 at the front.
    const AccountModel account = demoAccount(1, 1);
    TradePanelServices panelServices;
    // Declared before traderData, which is given its address, so it is destroyed after it.
    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traderData;
    std::unique_ptr<PositionPanelWidget> panel;
    std::unique_ptr<PanelFeed> feed;
    QStringList logs;
    // The boxes the panel showed, "title|text".
    QStringList boxes;
    float price = 3900;
    // Prices of instruments other than rebar, where the front trades them.
    QMap<QString, float> prices;
    // Raised before use, so the first order placed carries 701; tests that number their own orders
    // begin at 301 and 501.
    int orderRef = 700;
};
