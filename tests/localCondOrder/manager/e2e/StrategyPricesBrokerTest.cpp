#include "FractionalTickBrokerFixture.h"

#include "localStrategy/LocalStrategyManager.h"

// A strategy's first child order, priced from a quote of single-precision
// prices, at the simulated broker front with fractional ticks: the front
// takes it at the decimal price on the tick.
struct StrategyPriceCase
{
    const char *type;
    const char *param;
    // Whether the child goes at the queue price (the bid of a buy), not the
    // counter price (the ask).
    bool atQueue;
};

void PrintTo(const StrategyPriceCase &c, std::ostream *out)
{
    *out << c.type << " " << c.param;
}

class StrategyPricesBrokerTest : public WithFractionalTicks<DemoAccountBrokerFixture>,
                                 public ::testing::WithParamInterface<StrategyPriceCase>
{
protected:
    void TearDown() override
    {
        strategies.reset();
        WithFractionalTicks::TearDown();
    }

    void startManager()
    {
        LocalStrategyManager::Services services;
        services.traderData = traderData.get();
        services.engine = manager.get();
        MarketInstrumentManager *table = &instruments;
        services.findInstrument = [table](const QString &id) -> std::optional<InstrumentModel> {
            bool found = false;
            const InstrumentModel instrument = table->getInstrument(id, &found);
            return found ? std::optional<InstrumentModel>(instrument) : std::nullopt;
        };
        MarketProductManager *productTable = &products;
        services.findProduct = [productTable](const InstrumentModel &instrument) -> std::optional<ProductModel> {
            bool found = false;
            ProductModel product = productTable->getProductModel(instrument, &found);
            return found ? std::optional<ProductModel>(product) : std::nullopt;
        };
        services.registerQuotes = [](IQuoteDataListener *, const QStringList &, const QStringList &,
                                     const QStringList &) {};
        strategies = std::make_unique<LocalStrategyManager>(services);
        strategies->init();
    }

    // A buy of one lot of the instrument through a strategy of the case's
    // type, quoted with the instrument's floats and a day's volume.
    void startBuy(const FractionalTick &t)
    {
        StrategyModel model;
        model.strategyType = QString::fromUtf8(GetParam().type);
        model.param = QString::fromUtf8(GetParam().param);
        model.order.instrumentId = QString::fromLatin1(t.instrument);
        model.order.accountKey = QStringLiteral("1");
        model.order.accountName = account.accountName;
        model.order.volume = 1;
        strategies->addStrategy(model);
        ASSERT_TRUE(waitFor([&] { return strategies->heldQuoteIds().contains(QLatin1String(t.instrument)); }));
        InstrumentQuoteModel quote = t.quote();
        quote.volume = 100;
        strategies->onSimpleQuotePushed(quote);
    }

    std::unique_ptr<LocalStrategyManager> strategies;
};

TEST_P(StrategyPricesBrokerTest, FirstChildOrderIsOnTheTick)
{
    loginDemo();
    startManager();
    for (const FractionalTick &t : kFractionalTicks) {
        SCOPED_TRACE(t.instrument);
        ASSERT_NO_FATAL_FAILURE(startBuy(t));
        expectTakenAtFront(t.instrument, {t.decimal(GetParam().atQueue ? t.bid : t.ask)});
    }
}

namespace {

std::string strategyName(const ::testing::TestParamInfo<StrategyPriceCase> &info)
{
    static const char *const names[] = {"Iceberg", "SplitByTime", "Twap", "Vwap"};
    return names[info.index];
}

} // namespace

INSTANTIATE_TEST_SUITE_P(EveryStrategy, StrategyPricesBrokerTest,
                         ::testing::Values(StrategyPriceCase{"随机冰山", "1;1;对", false},
                                           StrategyPriceCase{"定时拆单", "1;1;对;0;不追;0", false},
                                           StrategyPriceCase{"TWAP", "60;30;1;1;对", true},
                                           StrategyPriceCase{"VWAP", "0;1;30;1;3", false}),
                         strategyName);
