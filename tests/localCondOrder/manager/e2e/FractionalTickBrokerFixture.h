#pragma once

#include "DemoAccountBrokerFixture.h"
#include "localctp/localunit/FractionalTickFront.h"

// An engine's world at the simulated broker front (a DemoAccountBrokerFixture
// or one built on it) with instruments of fractional ticks beside the demo
// account's rb contracts (kFractionalTicks: au, IF and bb, two contracts
// each), every product trading, as the fixture's reference data and the
// process-wide one.
template <class Fixture>
class WithFractionalTicks : public Fixture
{
protected:
    static constexpr int kLimitMs = 15000;

    void SetUp() override
    {
        Fixture::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        QList<InstrumentModel> listed = this->instruments.instruments().values();
        QList<ProductModel> added;
        for (const FractionalTick &t : kFractionalTicks) {
            listed << t.instrumentModel(t.instrument) << t.instrumentModel(t.next);
            added << t.productModel();
        }
        this->instruments.setInstruments(listed);
        MarketInstrumentManager::instance()->setInstruments(listed);
        this->products.setProducts(added);
        for (const ProductModel &product : added)
            this->products.setProductTradeStatus(product.productID, 2);
    }

    // The account buys lots of the instrument at its ask, where the front
    // then matches it: filled, they are held today.
    void buyAtFront(const FractionalTick &t, int lots)
    {
        const QString price = QString::number(t.decimal(t.ask), 'f', t.decimals);
        ASSERT_TRUE(this->front.control(QStringLiteral("set-price %1 %2").arg(QString::fromLatin1(t.instrument), price))
                        .startsWith("OK"));
        const int held = heldLong(t.instrument);
        this->manager->reqOrderInsert(QStringLiteral("1"), QString::fromLatin1(t.instrument), LOCTradeDirectionType_Buy,
                                      LOCTradeOffsetType_Open, t.decimal(t.ask), lots, ++userOrderRef,
                                      LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
        ASSERT_TRUE(waitFor([&] { return heldLong(t.instrument) == held + lots; }, kLimitMs))
            << t.instrument << " held " << heldLong(t.instrument);
    }

    int heldLong(const char *instrument)
    {
        int lots = 0;
        for (const LOCInvestorPositionModel &position : this->view().positions) {
            if (position.instrumentId == QLatin1String(instrument) && position.direction == LOCTradeDirectionType_Buy)
                lots += position.position;
        }
        return lots;
    }

    void expectTakenAtFront(const char *instrument, const QList<double> &prices, int skipped = 0)
    {
        FractionalTickFront(this->front).expectTaken(instrument, prices, skipped, kLimitMs);
    }

    // The user's own order references, far below the engines'.
    int userOrderRef = 900;
};
