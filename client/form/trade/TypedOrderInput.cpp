/*
 * Turns typed text or a named price into a number with an optional refusal, judged against one
 * market copy taken at construction. A typed price passes the price rule first and then joins the
 * named price in tradable, which tests that there is a price and then the day's limits. A volume
 * passes the volume rule and, if asked for, the maximum per order. The first refusal ends the
 * chain, so callers must look at it before they use the number.
 */
#include "form/trade/TypedOrderInput.h"

#include "form/trade/OrderEntryPlanner.h"
#include "model/OrderPriceRule.h"
#include "model/OrderVolumeRule.h"

#include <utility>

TypedOrderInput::Market TypedOrderInput::marketOf(const InstrumentModel &instrument, double tick, int decimals,
                                                  const InstrumentQuoteModel &quote)
{
    Market market;
    market.instrumentId = instrument.instrumentID;
    market.tick = tick;
    market.decimals = decimals;
    market.combination = instrument.category == InstrumentModel::Combination;
    market.outer = instrument.outer;
    market.maxLimitOrderVolume = instrument.maxLimitOrderVolume;
    market.quote = quote;
    return market;
}

TypedOrderInput::TypedOrderInput(Market market)
    : m_market(std::move(market))
{
}

TypedOrderInput::Price TypedOrderInput::typedPrice(const QString &text) const
{
    const OrderPriceRule::Typed typed = OrderPriceRule::typedPrice(text, m_market.tick, m_market.combination);
    return {typed.price, typed.refusal};
}

TypedOrderInput::Price TypedOrderInput::orderPrice(const QString &typedText) const
{
    const Price typed = typedPrice(typedText);
    // Returned as it is, so the trader sees the price rule's own refusal and not the general one
    // from tradable.
    if (typed.refusal)
        return typed;
    return tradable(typed.price);
}

TypedOrderInput::Price TypedOrderInput::orderPrice(std::optional<double> named) const
{
    return tradable(named);
}

TypedOrderInput::Price TypedOrderInput::tradable(std::optional<double> price) const
{
    // The optional is tested first, so neither planner check reads an empty one. Combinations go
    // by a check of their own.
    const bool present = price && (m_market.combination ? !OrderEntryPlanner::isAbsentPrice(*price)
                                                        : OrderEntryPlanner::isPresentPrice(*price));
    if (!present) {
        return {0.0, OrderInputRefusal{QStringLiteral("价格错误"),
                                       QStringLiteral("合约%1没有有效的委托价格，无法下单").arg(m_market.instrumentId)}};
    }
    // Comes after the presence test because it needs an actual number. A price refused here goes
    // back as 0.0, unlike a refused volume.
    if (auto refusal = limitRefusal(*price))
        return {0.0, refusal};
    return {*price, std::nullopt};
}

std::optional<OrderInputRefusal> TypedOrderInput::limitRefusal(double price) const
{
    if (m_market.outer)
        return std::nullopt;
    return OrderPriceRule::limitRefusal(price, m_market.quote.lowerLimitPrice, m_market.quote.upperLimitPrice,
                                        m_market.tick, m_market.decimals);
}

TypedOrderInput::Volume TypedOrderInput::volume(const QString &text)
{
    const OrderVolumeRule::Typed typed = OrderVolumeRule::typedVolume(text);
    return {typed.volume, typed.refusal};
}

TypedOrderInput::Volume TypedOrderInput::volumeWithinMaximum(const QString &text) const
{
    const Volume typed = volume(text);
    // With a maximum of 100, a typed 150 comes back as 150 with a refusal that quotes it. A text
    // the volume rule refused keeps that refusal.
    if (!typed.refusal && OrderVolumeRule::exceedsMaximum(typed.volume, m_market.maxLimitOrderVolume)) {
        return {typed.volume, OrderInputRefusal{QStringLiteral("委托手数错误"),
                                                QStringLiteral("委托数量%1\n超出单笔最大委托手数！").arg(typed.volume)}};
    }
    return typed;
}
