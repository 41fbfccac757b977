/*
 * Cuts the total into a random timetable and plays it, counting one second per step. parseParam
 * builds sliceSchedule and must succeed before the first step. Each step advances elapsedSeconds
 * and, once past the prologue, takes one of two paths: on a slice tick convertToStanding re-prices
 * earlier orders and releaseSlice sends what is due, otherwise checkQueuePrices moves stale orders
 * back to the queue price. Both paths share ownOrders, whose mark is a second of sending or
 * standingMark; submittedVolume set against dueVolume tells what is still owed.
 */
#include "localStrategy/straTWap.h"

#include "localStrategy/StrategyPricing.h"
#include "model/PriceText.h"
#include "model/ProductModel.h"

#include <easylogging++.h>

#include <QDebug>

bool straTWap::parseParam()
{
    const QStringList fields = paramFields(5);
    if (fields.isEmpty())
        return false;
    durationSeconds = fields[0].toInt();
    checkIntervalSeconds = fields[1].toInt();
    upperVolume = fields[2].toInt();
    lowerVolume = fields[3].toInt();
    if (fields[4] == QStringLiteral("对"))
        finalPriceMode = 1;
    else if (fields[4] == QStringLiteral("市"))
        finalPriceMode = 2;
    else if (fields[4] == QStringLiteral("涨"))
        finalPriceMode = 3;
    // Mode 3 is refused for an outer instrument, before the schedule is built and without a log
    // line.
    if (model.instrument.outer && finalPriceMode == 3)
        return false;
    totalVolume = model.order.volume;
    // The draw needs a lower bound of at least 1 not above the upper one, and
    // the schedule at least one slice.
    if (lowerVolume < 1 || upperVolume < lowerVolume || totalVolume < 1) {
        LOG(WARNING) << QStringLiteral("TWAP参数无效：%1，总数量%2").arg(model.param).arg(totalVolume);
        return false;
    }

    QList<int> slices;
    const quint32 span = static_cast<quint32>(upperVolume - lowerVolume + 1);
    // The lower bound checked above makes each draw at least 1, so the loop ends. The last slice
    // is cut to what is left: a total of 10 with both bounds at 3 gives 3, 3, 3 and 1.
    for (int sum = 0; sum < totalVolume;) {
        const int volume = std::min(lowerVolume + static_cast<int>(random() % span), totalVolume - sum);
        slices.append(volume);
        sum += volume;
    }
    // Four slices over 60 seconds are 15 apart, at seconds 0, 15, 30 and 45. With more slices than
    // seconds the division gives 0; without the floor of 1 all slices would get key 0 and
    // overwrite one another in the map.
    const int stepSeconds = std::max(1, durationSeconds / static_cast<int>(slices.size()));
    sliceSchedule.clear();
    for (int i = 0; i < slices.size(); ++i)
        sliceSchedule.insert(i * stepSeconds, slices[i]);
    qDebug() << QStringLiteral("测试日志：") << sliceSchedule;

    const QString finalPrice = finalPriceMode == 1   ? QStringLiteral("对手价")
                               : finalPriceMode == 2 ? QStringLiteral("市价")
                                                     : QStringLiteral("涨跌停价");
    const QString description =
        QStringLiteral("在总时间：%1 秒内，每次报单：(%2 - %3)手，%4 秒检查挂单价格撤单重报，下一轮后以 %5 价格持续挂单")
            .arg(durationSeconds)
            .arg(lowerVolume)
            .arg(upperVolume)
            .arg(checkIntervalSeconds)
            .arg(finalPrice);
    editModel([&](StrategyModel &m) { m.description = description; });
    return true;
}

int straTWap::dueVolume() const
{
    int due = 0;
    // The map is walked in key order, so the loop can stop at the first future second. With 3 lots
    // at 0, 3 at 15, 3 at 30 and 1 at 45, second 20 gives 6.
    for (auto it = sliceSchedule.cbegin(); it != sliceSchedule.cend() && it.key() <= elapsedSeconds; ++it)
        due += it.value();
    return due;
}

bool straTWap::isSliceTick() const
{
    // No slice was tried yet, so the first step past the prologue is a slice tick, even if earlier
    // steps had to return.
    if (lastSliceSecond == -1)
        return true;
    // Once the time is up and all is submitted, each step is a slice tick, so the last slice
    // becomes a standing order too. With its send at 45 and a duration of 60, it is still checked
    // against the queue price up to second 59.
    if (elapsedSeconds >= durationSeconds && submittedVolume == totalVolume)
        return true;
    // A scheduled second passed since the last slice (also one that passed
    // in a step without a quote).
    auto next = sliceSchedule.upperBound(lastSliceSecond);
    // With the last slice at 15 and steps 30 to 32 lost, second 33 still finds key 30 and sends.
    if (next != sliceSchedule.cend() && next.key() <= elapsedSeconds)
        return true;
    // Volume left after the last scheduled second goes out step by step.
    return !sliceSchedule.isEmpty() && elapsedSeconds > sliceSchedule.lastKey() && submittedVolume < totalVolume;
}

void straTWap::step()
{
    // Counted before the prologue can return, so the timetable runs on through steps that do
    // nothing else.
    ++elapsedSeconds;
    TraderData account;
    InstrumentQuoteModel quote;
    if (!stepPrologue(totalVolume, account, quote))
        return;
    if (isSliceTick()) {
        // Works on the orders of earlier slices; the new slice goes out afterwards at the queue
        // price and stays there until a later slice tick.
        convertToStanding(account, quote);
        releaseSlice(quote);
    } else {
        checkQueuePrices(account, quote);
    }
}

void straTWap::convertToStanding(const TraderData &account, const InstrumentQuoteModel &quote)
{
    for (const LOCOrderModel &order : workingOwnOrders(account)) {
        const int mark = ownOrders.value(order.orderKey);
        if (mark == standingMark) {
            // A standing order is left alone in the modes whose price does not follow the counter
            // price. In mode 1 it is re-sent whenever the counter price has moved away from its
            // limit.
            if (finalPriceMode != 1)
                continue;
            if (priceText(order.limitPrice) == priceText(StrategyPricing::counterPrice(order.direction, quote)))
                continue;
        }
        double price = model.order.price;
        LOCTradeOrderPriceType priceType = model.order.priceType;
        switch (finalPriceMode) {
        case 1:
            price = StrategyPricing::counterPrice(order.direction, quote);
            break;
        case 2:
            price = 0;
            priceType = LOCTradeOrderPriceType_AnyPrice;
            break;
        case 3:
            price = StrategyPricing::limitPrice(order.direction, quote);
            break;
        default:
            break;
        }
        // The price of 0 that goes with a market order must stay as it is, so it is not
        // normalised.
        if (priceType != LOCTradeOrderPriceType_AnyPrice)
            price = StrategyPricing::normalisePrice(price, model.instrument, quote);
        const int oldRef = order.orderRef;
        resendOrder(order, price, priceType, [this, oldRef](const strategyOrder &request) {
            ownOrders.insert(request.orderKey, standingMark);
            requests().logResend(oldRef, request, QStringLiteral(" 新一轮追单"));
        });
    }
}

void straTWap::releaseSlice(const InstrumentQuoteModel &quote)
{
    const int remaining = totalVolume - submittedVolume;
    if (remaining <= 0)
        return;
    // Noted even if no request results; the volume is not lost, because the next slice tick asks
    // for everything due but not submitted.
    lastSliceSecond = elapsedSeconds;
    const double price = StrategyPricing::normalisePrice(StrategyPricing::queuePrice(model.order.direction, quote),
                                                         model.instrument, quote);
    // If 6 are due and only 2 went out so far, this asks for 4, so a shortfall is made up in one
    // order.
    const int volume = std::min(remaining, dueVolume() - submittedVolume);
    if (const std::optional<strategyOrder> request = requests().sendSlice(price, volume)) {
        ownOrders.insert(request->orderKey, elapsedSeconds);
        submittedVolume += request->volume;
    }
}

void straTWap::checkQueuePrices(const TraderData &account, const InstrumentQuoteModel &quote)
{
    for (const LOCOrderModel &order : workingOwnOrders(account)) {
        const int sentAt = ownOrders.value(order.orderKey);
        // The age must exceed the interval: sent at 10 with an interval of 5, an order is first
        // checked at 16. Standing orders are left to convertToStanding.
        if (sentAt == standingMark || elapsedSeconds - sentAt <= checkIntervalSeconds)
            continue;
        const double queue = StrategyPricing::normalisePrice(StrategyPricing::queuePrice(order.direction, quote),
                                                             model.instrument, quote);
        if (priceText(order.limitPrice) == priceText(queue))
            continue;
        const int oldRef = order.orderRef;
        // Taken now and captured, so the replacement's age counts from this step, whenever the
        // callback runs.
        const int resentAt = elapsedSeconds;
        resendOrder(order, queue, model.order.priceType, [this, oldRef, resentAt](const strategyOrder &request) {
            ownOrders.insert(request.orderKey, resentAt);
            requests().logResend(oldRef, request, QString());
        });
    }
}

QString straTWap::priceText(double price) const
{
    // Prices are compared as text with the instrument's decimals, so a difference in the last bits
    // of a double does not cause a needless re-send.
    return PriceText::fixed(price, PriceText::decimals(model.instrument, ProductModel()));
}

bool straTWap::ownsOrder(const QString &orderKey) const
{
    return ownOrders.contains(orderKey);
}

std::function<void()> straTWap::releaseOrder(const QString &orderKey)
{
    return takeOrder(ownOrders, orderKey);
}
