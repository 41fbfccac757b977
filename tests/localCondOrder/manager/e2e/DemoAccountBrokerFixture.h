#pragma once

#include "db/LocalDBManager.h"
#include "localctp/localunit/BrokerLinkDrop.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/DataDirectory.h"

#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// An engine's world at the simulated broker front: client.sqlite in a
// temporary folder, the demo account "1" (which holds 3 long rb2405 from
// earlier days) logged in through the trade engine with the trader data as in
// the client, and rb2405 and rb2409 (SHFE, trading) as reference data, in the
// fixture's tables and in the process-wide one the trade engine books fills
// with. The engine itself is the test's.
class DemoAccountBrokerFixture : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        DataDirectory::setPath(dir.path());
        LocalDBManager::instance()->init();
        QList<InstrumentModel> listed;
        for (const char *id : {"rb2405", "rb2409"}) {
            InstrumentModel rb;
            rb.instrumentID = QString::fromLatin1(id);
            rb.productID = QStringLiteral("rb");
            rb.exchange = QStringLiteral("SHFE");
            rb.priceTick = 1.0;
            rb.productClass = QStringLiteral("1");
            rb.volumeMultiple = 10;
            listed.append(rb);
        }
        instruments.setInstruments(listed);
        MarketInstrumentManager::instance()->setInstruments(listed);
        ProductModel product;
        product.productID = QStringLiteral("rb");
        product.tick = 1.0f;
        product.valid = true;
        products.setProducts({product});
        products.setProductTradeStatus(QStringLiteral("rb"), 2);
        traderData = std::make_unique<TraderDataManager>(manager.get(), &risk);
        traderData->init();
    }

    void TearDown() override
    {
        if (traderData) {
            manager->stopTrading(manager->unitsSnapshot().isEmpty() ? QList<AccountModel>() : accounts, {});
            traderData.reset();
        }
        MarketInstrumentManager::instance()->setInstruments({});
        DataDirectory::setPath(QString());
        TradeEngineFixture::TearDown();
    }

    // Logs the demo account in (offered to the dialogs) and confirms its
    // statement.
    void loginDemo()
    {
        account = demoAccount(1, 1);
        account.selected = true;
        accounts = {account};
        ASSERT_TRUE(traderData->addAccount(account));
        const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
        ASSERT_TRUE(unit);
        confirmSettlement(unit);
        ASSERT_TRUE(waitFor([&] {
            const std::optional<TraderData> data = traderData->findTraderDataByID(QStringLiteral("1"));
            return data && data->status == TraderStatus_Normal && !data->settlementUnconfirmed
                && !data->positions.isEmpty();
        }));
    }

    // The account's link drops and it logs in again (whileDown runs in
    // between); then its statement is confirmed again, as the user does after
    // each login.
    void reconnectAfter(const std::function<void()> &whileDown)
    {
        ASSERT_TRUE(reconnectAccount(front, *manager, *traderData, account, whileDown,
                                     [this] { return loggedIn(account); }));
        confirmSettlement(manager->findUnit(QStringLiteral("1")));
    }

    // As reconnectAfter, the front replaying the whole trading day to the
    // next login only after that login's order list was answered, as a real
    // front still streaming a long day does.
    void reconnectWithLateReplay()
    {
        reconnectAfter([&] {
            ASSERT_TRUE(front.control(QStringLiteral("replay")).startsWith("OK"));
            ASSERT_TRUE(front.control(QStringLiteral("replay-late after-orders 300")).startsWith("OK"));
        });
    }

    // Waits until everything the front sent before now has been handled: an
    // order of the user's own (a buy of rb2409 at 3750, within the day's
    // limits, which rests) comes back behind it, and the trader data hands
    // returns to its listeners, which take them in turn, one after the other.
    void waitForWhatTheFrontSent(int orderRef)
    {
        manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2409"), LOCTradeDirectionType_Buy,
                                LOCTradeOffsetType_Open, 3750, 1, orderRef, LOCTradeOrderPriceType_LimitPrice,
                                LOCTradeHedgeType_Speculation, {});
        ASSERT_TRUE(waitFor([&] {
            for (const LOCOrderModel &order : view().orders) {
                if (order.orderRef == orderRef && !order.orderSysId.trimmed().isEmpty())
                    return true;
            }
            return false;
        }, 15000));
    }

    // "instrument direction offset volume price" of every insert the front got.
    QStringList frontInserts() const
    {
        QStringList lines;
        for (const QJsonObject &request : front.received(QStringLiteral("ReqOrderInsert"))) {
            const QJsonObject r = request.value(QStringLiteral("record")).toObject();
            lines << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(r.value(QStringLiteral("InstrumentID")).toString(),
                              r.value(QStringLiteral("Direction")).toString(),
                              r.value(QStringLiteral("CombOffsetFlag")).toString())
                         .arg(r.value(QStringLiteral("VolumeTotalOriginal")).toInt())
                         .arg(r.value(QStringLiteral("LimitPrice")).toDouble());
        }
        return lines;
    }

    TraderData view() const { return *traderData->findTraderDataByID(QStringLiteral("1")); }

    QTemporaryDir dir;
    MarketInstrumentManager instruments;
    MarketProductManager products;
    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traderData;
    AccountModel account;
    QList<AccountModel> accounts;
};
