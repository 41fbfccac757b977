/*
 * Builds order requests from the strategy's template, has the context place them and books those
 * that got a key. sendSlice and re-sends share send(), so numbering and booking happen in one
 * place. The counter only grows, across starts as well as orders.
 */
#include "localStrategy/StrategyRequests.h"

#include "util/CustomNoUtil.h"

#include <easylogging++.h>

#include <QDateTime>

#include <algorithm>

StrategyRequests::StrategyRequests(const StrategyModel &model, IStrategyContext &context, StrategyOrders &orders,
                                   std::function<void(const QString &)> log)
    : model(model),
      context(context),
      orders(orders),
      log(std::move(log))
{
}

void StrategyRequests::raiseForStart()
{
    // Adds to the current count: for id 3 the first start gives 50300, and the next adds 300 to
    // whatever was reached.
    counter += 100 * strategyId();
}

int StrategyRequests::nextOrderNo()
{
    ++counter;
    // The clock is read once, so time and weekday belong to the same moment.
    const QDateTime current = QDateTime::currentDateTime();
    const QTime time = current.time();
    return CustomNoUtil::getCustomNo(CustomNoNormal, time.hour(), time.minute(), time.second(),
                                     static_cast<signed char>(current.date().dayOfWeek()),
                                     static_cast<signed char>(counter), false);
}

std::optional<strategyOrder> StrategyRequests::send(double price, int volume, LOCTradeOrderPriceType priceType,
                                                   IStrategyContext::Send kind)
{
    // Checked before nextOrderNo, so a refused volume uses up no number.
    if (volume < 1) {
        LOG(WARNING) << QStringLiteral("策略%1不发送数量为%2的报单").arg(strategyId()).arg(volume);
        return std::nullopt;
    }
    strategyOrder request = model.order;
    request.orderNo = nextOrderNo();
    request.price = price;
    request.volume = volume;
    request.priceType = priceType;
    request.orderKey = context.placeOrder(strategyId(), request, kind);
    // An empty key means not placed: nothing is booked, though the number is spent.
    if (request.orderKey.isEmpty())
        return std::nullopt;
    orders.noteSent(request.orderKey, request.orderNo, request.price, request.volume);
    return request;
}

std::optional<strategyOrder> StrategyRequests::sendSlice(double price, int volume)
{
    // A maximum of 0 or less means no cap. Asked for 500 with a maximum of 200, it sends 200; the
    // caller must read the volume from the request returned.
    if (model.instrument.maxLimitOrderVolume > 0)
        volume = std::min(volume, model.instrument.maxLimitOrderVolume);
    std::optional<strategyOrder> request =
        send(price, volume, model.order.priceType, IStrategyContext::Send::NewLots);
    if (request)
        log(QStringLiteral("策略提交报单：") + request->description());
    return request;
}

bool StrategyRequests::reachedChaseLimit(int &sendCount, int maxChases, const QString &orderKey)
{
    // With maxChases 3, counts up to 3 pass and 4 reaches the limit. The caller's count then
    // becomes standingMark, so later calls still give true but log nothing.
    if (sendCount <= maxChases)
        return false;
    if (sendCount != standingMark) {
        sendCount = standingMark;
        log(QStringLiteral("策略追单达到上限：%1，保持挂单").arg(orderKey));
    }
    return true;
}

void StrategyRequests::logResend(int oldRef, const strategyOrder &request, const QString &suffix)
{
    // The suffix is joined after the arg() calls, so a percent sign in it stays plain text.
    log(QStringLiteral("策略提交委托：%1的撤单追单：%2").arg(oldRef).arg(request.description()) + suffix);
}
