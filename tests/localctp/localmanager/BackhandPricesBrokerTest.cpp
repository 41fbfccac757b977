#include "localctp/localmanager/BackhandFixture.h"

#include "localctp/localunit/FractionalTickFront.h"

namespace {

// Close-and-reverse of a long lot in instruments of fractional ticks, quoted
// in single precision: the close (ten of the product's ticks through the
// last price, formed in single precision) and the reverse reach the front,
// which takes them on the tick.
class BackhandPricesBrokerTest : public LoggedInAccountFixture
{
protected:
    void SetUp() override
    {
        LoggedInAccountFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QList<InstrumentModel> listed;
        QList<ProductModel> products;
        for (const FractionalTick &t : kFractionalTicks) {
            listed << t.instrumentModel(t.instrument);
            products << t.productModel();
        }
        MarketInstrumentManager::instance()->setInstruments(listed);
        MarketProductManager::instance()->setProducts(products);
        backhand = std::make_unique<LOCComplicatedTradeManager>(
            manager.get(), directory, [](const QString &id, bool, bool) {
                LOCComplicatedTradeManager::Snapshot snapshot;
                snapshot.result = 0;
                for (const FractionalTick &t : kFractionalTicks) {
                    if (id == QLatin1String(t.instrument))
                        snapshot.entries.append({id, t.quote()});
                }
                return snapshot;
            });
    }

    void TearDown() override
    {
        backhand.reset();
        MarketInstrumentManager::instance()->setInstruments({});
        LoggedInAccountFixture::TearDown();
    }

    std::unique_ptr<LOCComplicatedTradeManager> backhand;
    // Outlives TearDown: the units, which signal on their threads into the
    // slots it owns, have stopped by then.
    QObject context;
};

TEST_F(BackhandPricesBrokerTest, CloseAndReverseSendPricesOnTheTick)
{
    directory->follow(*manager, &context);
    QList<LOCInvestorPositionModel> positions;
    int orderRef = 600;
    for (const FractionalTick &t : kFractionalTicks) {
        const QString price = QString::number(t.decimal(t.ask), 'f', t.decimals);
        ASSERT_TRUE(front.control(QString("set-price %1 %2").arg(t.instrument, price)).startsWith("OK"));
        placeBuy(unit, t.instrument, t.decimal(t.ask), 1, ++orderRef);
        positions << position(t.instrument, LOCTradeDirectionType_Buy, 0, 1);
    }
    setPositions(accountId, positions);

    for (const FractionalTick &t : kFractionalTicks) {
        SCOPED_TRACE(t.instrument);
        ASSERT_EQ(backhand->closeAndBackhand(QString::number(accountId), t.instrument, LOCTradeDirectionType_Buy, 10,
                                             20, 30, 3, 5, true),
                  CloseAndBackhandReturnType_Success);
        FractionalTickFront(front).expectTaken(t.instrument, {t.decimal(t.ask, -10), t.decimal(t.ask)}, 1);
    }
}

} // namespace
