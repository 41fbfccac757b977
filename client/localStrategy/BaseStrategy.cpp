#include "localStrategy/BaseStrategy.h"

#include "localctp/localunit/LOCTradeCommandBase.h"
#include "manager/trade/CancelRefusal.h"
#include "model/PriceText.h"
#include "model/PriceTickRule.h"
#include "model/TickPrice.h"
#include "util/CustomNoUtil.h"
#include "util/LogManager.h"

#include <easylogging++.h>

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr int stepIntervalMs = 1000;
constexpr int shutdownWaitMs = 5000;
} // namespace

BaseStrategy::BaseStrategy(IStrategyContext *context, bool ownThread)
    : context(context),
      randomSource([] { return QRandomGenerator::global()->generate(); }),
      clock([] { return QDateTime::currentDateTime(); }),
      ownThread(ownThread)
{
    connect(this, &BaseStrategy::signalStart, this, &BaseStrategy::doStart);
    // A stop decided inside a step takes effect after the step.
    connect(this, &BaseStrategy::signalStop, this, &BaseStrategy::doStop, Qt::QueuedConnection);
    connect(this, &BaseStrategy::signalPause, this, &BaseStrategy::doPause);
    connect(this, &BaseStrategy::signalQuoteUpdate, this, &BaseStrategy::doQuoteUpdate);
    connect(this, &BaseStrategy::signalOrderUpdate, this, &BaseStrategy::doOrderUpdate);
    connect(this, &BaseStrategy::signalTradeUpdate, this, &BaseStrategy::doTradeUpdate);
    connect(this, &BaseStrategy::signalOrderError, this, &BaseStrategy::doOrderError);
    connect(this, &BaseStrategy::signalTradingDayChanged, this, &BaseStrategy::doTradingDayChanged);
    if (ownThread) {
        exitCalls = new PostedCalls(this);
        moveToThread(&thread);
        connect(
            &thread, &QThread::finished, this,
            [this] { threadEnded.store(true, std::memory_order_release); }, Qt::DirectConnection);
    }
}

BaseStrategy::~BaseStrategy()
{
    if (ownThread) {
        thread.quit();
        thread.wait();
        // The end of the wait orders the thread's work before this delete;
        // the flag says so where the race detector can see it (it sees no
        // lock inside Qt).
        threadEnded.load(std::memory_order_acquire);
    }
}

StrategyModel BaseStrategy::modelCopy() const
{
    std::lock_guard<std::mutex> lock(modelMutex);
    return model;
}

int BaseStrategy::status() const
{
    std::lock_guard<std::mutex> lock(modelMutex);
    return model.status;
}

void BaseStrategy::setModel(const StrategyModel &copy)
{
    std::lock_guard<std::mutex> lock(modelMutex);
    model = copy;
}

void BaseStrategy::setCreateTime(const QTime &time)
{
    std::lock_guard<std::mutex> lock(modelMutex);
    model.createTime = time;
}

void BaseStrategy::setRandomSource(RandomSource source)
{
    randomSource = std::move(source);
}

void BaseStrategy::setClock(Clock source)
{
    clock = std::move(source);
}

void BaseStrategy::launch()
{
    if (ownThread && !thread.isRunning())
        thread.start();
    emit signalStart();
}

LOCTradeCommandCallback BaseStrategy::trackedCallback(const LOCTradeCommandCallback &callback)
{
    ++callbacksInFlight;
    return [this, callback](LOCTradeCommandBase *command) {
        if (callback)
            callback(command);
        --callbacksInFlight;
        quitWhenIdle();
    };
}

bool BaseStrategy::isReleasable() const
{
    return finished.load() && (!ownThread || thread.isFinished());
}

void BaseStrategy::orderNotPlaced(const QString &orderKey)
{
    stopAwaiting(orderKey);
    endFollowingWhenDone();
}

void BaseStrategy::shutdown()
{
    if (ownThread && thread.isRunning()) {
        exitCalls->post([this] {
            if (model.status == StrategyStatus_Running || model.status == StrategyStatus_Paused)
                doStop(QString());
            thread.quit();
        });
        if (!thread.wait(QDeadlineTimer(shutdownWaitMs))) {
            thread.quit();
            thread.wait();
        }
        // The thread's work is ordered before what the caller does next.
        threadEnded.load(std::memory_order_acquire);
        return;
    }
    // A thread that ended by itself (its strategy done) wrote the model
    // last: wait out its finish (it may still be emitting it), so its work
    // is ordered before the reads below.
    if (ownThread)
        thread.wait();
    threadEnded.load(std::memory_order_acquire);
    if (model.status == StrategyStatus_Running || model.status == StrategyStatus_Paused)
        doStop(QString());
}

int BaseStrategy::priceModeOf(const QString &text)
{
    if (text == QStringLiteral("指"))
        return 1;
    if (text == QStringLiteral("最"))
        return 2;
    if (text == QStringLiteral("排"))
        return 3;
    if (text == QStringLiteral("对"))
        return 4;
    return 0;
}

// Quote prices are single precision: each is read as the decimal it stands
// for, so that the cut to whole ticks below sees 3390.2, not the
// 3390.199951171875 that would lose it a tick.
double BaseStrategy::counterPrice(LOCTradeDirectionType direction, const InstrumentQuoteModel &quote)
{
    return TickPrice::decimalOf(direction == LOCTradeDirectionType_Buy ? quote.askPrice1 : quote.bidPrice1);
}

double BaseStrategy::queuePrice(LOCTradeDirectionType direction, const InstrumentQuoteModel &quote)
{
    return TickPrice::decimalOf(direction == LOCTradeDirectionType_Buy ? quote.bidPrice1 : quote.askPrice1);
}

double BaseStrategy::limitPrice(LOCTradeDirectionType direction, const InstrumentQuoteModel &quote)
{
    return TickPrice::decimalOf(direction == LOCTradeDirectionType_Buy ? quote.upperLimitPrice
                                                                       : quote.lowerLimitPrice);
}

double BaseStrategy::basePrice(int mode, const strategyOrder &order, const InstrumentQuoteModel &quote)
{
    switch (mode) {
    case 2:
        return TickPrice::decimalOf(quote.lastPrice);
    case 3:
        return queuePrice(order.direction, quote);
    case 4:
        return counterPrice(order.direction, quote);
    default:
        return order.price;
    }
}

double BaseStrategy::normalisePrice(double price, const InstrumentModel &instrument, const InstrumentQuoteModel &quote)
{
    price = PriceTickRule::cutToTick(price, instrument.priceTick, instrument.tickDecimals);
    if (!instrument.outer) {
        if (quote.upperLimitPrice != InstrumentQuoteModel::absentPrice)
            price = std::min(TickPrice::decimalOf(quote.upperLimitPrice), price);
        if (quote.lowerLimitPrice != InstrumentQuoteModel::absentPrice)
            price = std::max(price, TickPrice::decimalOf(quote.lowerLimitPrice));
    }
    // The limits are on the tick as their decimals; a number no price can be
    // stays, and the manager refuses it.
    return TickPrice::onTick(price, instrument).value_or(price);
}

double BaseStrategy::withTicks(double price, int ticks, LOCTradeDirectionType direction, double tick)
{
    return direction == LOCTradeDirectionType_Sell ? price - ticks * tick : price + ticks * tick;
}

void BaseStrategy::doStart()
{
    if (isOver())
        return;
    orderCounter += 100 * strategyId();
    timerId = startTimer(stepIntervalMs, Qt::CoarseTimer);
    editModel([](StrategyModel &m) {
        m.status = StrategyStatus_Running;
        m.startTime = QTime::currentTime();
    });
    addLog(QStringLiteral("策略开始运行"));
    emit signalStatusChanged(strategyId());
}

void BaseStrategy::doStop(QString reason)
{
    if (isOver())
        return;
    addLog(reason);
    if (timerId >= 0) {
        killTimer(timerId);
        timerId = -1;
    }
    editModel([&reason](StrategyModel &m) {
        m.status = StrategyStatus_Stopped;
        m.stopTime = QTime::currentTime();
        m.stopReason = reason;
    });
    addLog(QStringLiteral("策略已经停止"));
    logStop(reason);
    followAfterStop();
    emit signalStatusChanged(strategyId());
    quitWhenIdle();
}

void BaseStrategy::logStop(const QString &reason) const
{
    const QString progress = QStringLiteral("，进度：%1/%2").arg(model.tradedVolume).arg(model.order.volume);
    const QString text = reason.isEmpty() ? nameForLog() + QStringLiteral("已停止") + progress
                                          : nameForLog() + QStringLiteral("停止：") + reason + progress;
    if (model.tradedVolume < model.order.volume)
        LOG(WARNING) << text;
    else
        LOG(INFO) << text;
}

QString BaseStrategy::nameForLog() const
{
    return QStringLiteral("策略%1（%2 %3 账号%4）")
        .arg(strategyId())
        .arg(model.strategyType, model.order.instrumentId, model.order.accountName);
}

void BaseStrategy::followAfterStop()
{
    // No step reads the account's orders any more: ends missed while paused,
    // or not delivered yet, are taken from its list now. A gone account
    // reports nothing more.
    if (const std::optional<TraderData> account = context->findAccount(model.order.accountKey)) {
        settleResends(newlyEnded(account->orders));
    } else {
        for (const QString &key : followedOrders())
            stopAwaiting(key);
    }
    const int open = followedOrders().size();
    if (open == 0)
        return;
    following = true;
    const QString text = QStringLiteral("策略停止时仍有%1笔委托未结束，委托留在市场中，其成交继续计入进度").arg(open);
    addLog(text);
    LOG(WARNING) << nameForLog() + QStringLiteral("：") + text;
}

void BaseStrategy::endFollowingWhenDone()
{
    if (!following || !followedOrders().isEmpty())
        return;
    following = false;
    const QString text =
        QStringLiteral("策略的委托均已结束，最终进度：%1/%2").arg(model.tradedVolume).arg(model.order.volume);
    addLog(text);
    LOG(INFO) << nameForLog() + QStringLiteral("：") + text;
    quitWhenIdle();
}

void BaseStrategy::doPause()
{
    if (model.status != StrategyStatus_Running)
        return;
    if (timerId >= 0) {
        killTimer(timerId);
        timerId = -1;
    }
    editModel([](StrategyModel &m) { m.status = StrategyStatus_Paused; });
    addLog(QStringLiteral("策略暂停"));
    emit signalStatusChanged(strategyId());
}

void BaseStrategy::doQuoteUpdate(InstrumentQuoteModel)
{
    // Quotes are read through the context during the step.
}

void BaseStrategy::doOrderUpdate(QString, QList<LOCOrderModel> orders)
{
    if (model.status == StrategyStatus_Running) {
        takeOrderEnds(orders);
    } else if (isOver()) {
        settleResends(newlyEnded(orders));
        endFollowingWhenDone();
    }
}

// Stopped too: the fills of its orders that still work count.
void BaseStrategy::doTradeUpdate(QString, QList<LOCTradeModel> trades)
{
    if (model.status == StrategyStatus_NotStarted)
        return;
    for (const LOCTradeModel &trade : trades) {
        if (trade.orderKey.isEmpty() || !countsFill(trade.orderKey))
            continue;
        sentOrders[trade.orderKey].traded += trade.volume;
        editModel([&](StrategyModel &m) { m.tradedVolume += trade.volume; });
        addLog(QStringLiteral("策略收到成交推送，进度： %1/%2").arg(model.tradedVolume).arg(model.order.volume));
    }
    endFollowingWhenDone();
}

void BaseStrategy::doOrderError(LOCOrderModel order, QString errorMsg)
{
    if (!countsFill(order.orderKey))
        return;
    // A refused order trades nothing.
    if (model.status == StrategyStatus_Running) {
        stopAwaiting(order.orderKey);
        doStop(QStringLiteral("%1 报单错误:%2 ,停止策略：").arg(order.orderRef).arg(errorMsg));
    } else if (isOver()) {
        stopAwaiting(order.orderKey);
        endFollowingWhenDone();
    }
}

void BaseStrategy::doTradingDayChanged(QString tradingDay, QStringList dayOrders, bool watchedThrough)
{
    const QSet<QString> ofTheDayBefore(dayOrders.cbegin(), dayOrders.cend());
    if (isOver()) {
        leaveTheDayBefore(tradingDay, ofTheDayBefore, watchedThrough);
        return;
    }
    if (model.status != StrategyStatus_Running && model.status != StrategyStatus_Paused)
        return;
    const QStringList open = openOrders();
    if (open.isEmpty())
        return;
    if (!watchedThrough) {
        const QString reason = QStringLiteral("交易日切换时账户未保持登录，策略委托在上一交易日的成交无法确认，停止策略，"
                                              "请核对账户的委托和持仓");
        LOG(WARNING) << QStringLiteral("策略%1：").arg(strategyId()) + reason;
        LogManager::instance()->addLog(LogLevelError, QStringLiteral("策略%1：").arg(strategyId()) + reason);
        // Nothing more of the day before will be told.
        for (const QString &key : followedOrders())
            stopAwaiting(key);
        doStop(reason);
        return;
    }
    for (const QString &key : open) {
        // An order not reported before the change is of the new day.
        if (ofTheDayBefore.contains(key))
            endWithTheDay(key, tradingDay);
    }
}

void BaseStrategy::endWithTheDay(const QString &orderKey, const QString &tradingDay)
{
    const SentOrder sent = sentOrders.value(orderKey);
    const int untraded = std::max(0, sent.volume - sent.traded);
    // A re-send waiting for this order's cancel has nothing left to wait for.
    pendingResends.remove(orderKey);
    releaseOrder(orderKey);
    replacedOrders.insert(orderKey);
    stopAwaiting(orderKey);
    submittedVolume = std::max(0, submittedVolume - untraded);
    addLog(QStringLiteral("交易日切换至%1：委托%2未成交的%3手随上一交易日失效，将在新交易日重新报单")
               .arg(tradingDay)
               .arg(sent.orderRef)
               .arg(untraded));
}

void BaseStrategy::leaveTheDayBefore(const QString &tradingDay, const QSet<QString> &dayBefore, bool watchedThrough)
{
    for (const QString &key : followedOrders()) {
        // Unwatched, any of them may have been of that day.
        if (watchedThrough && !dayBefore.contains(key))
            continue;
        const int orderRef = sentOrders.value(key).orderRef;
        stopAwaiting(key);
        addLog(watchedThrough ? QStringLiteral("交易日切换至%1：委托%2随上一交易日结束").arg(tradingDay).arg(orderRef)
                              : QStringLiteral("交易日切换时账户未保持登录，委托%1在上一交易日的成交无法确认，不再计入进度")
                                    .arg(orderRef));
    }
    endFollowingWhenDone();
}

bool BaseStrategy::isOver() const
{
    return model.status == StrategyStatus_Stopped || model.status == StrategyStatus_Finished;
}

QStringList BaseStrategy::followedOrders() const
{
    QStringList followed;
    for (auto it = sentOrders.cbegin(); it != sentOrders.cend(); ++it) {
        if (it->awaitsReports())
            followed.append(it.key());
    }
    return followed;
}

void BaseStrategy::stopAwaiting(const QString &orderKey)
{
    auto found = sentOrders.find(orderKey);
    if (found != sentOrders.end())
        found->beyondReach = true;
}

QStringList BaseStrategy::openOrders() const
{
    QStringList open;
    for (auto it = sentOrders.cbegin(); it != sentOrders.cend(); ++it) {
        const bool followed = ownsOrder(it.key()) || pendingResends.contains(it.key());
        if (followed && it->traded < it->volume && !seenOrders.finished(it.key()))
            open.append(it.key());
    }
    return open;
}

void BaseStrategy::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == timerId)
        step();
}

void BaseStrategy::addLog(const QString &text)
{
    const QString line = QStringLiteral("[%1] %2").arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), text);
    editModel([&](StrategyModel &m) { m.logs.append(line); });
    logChanged = true;
}

QDateTime BaseStrategy::now() const
{
    return clock();
}

quint32 BaseStrategy::random()
{
    return randomSource();
}

QStringList BaseStrategy::paramFields(int count) const
{
    if (model.instrument.instrumentID.isEmpty() || model.product.productID.isEmpty())
        return {};
    const QStringList fields = model.param.split(QLatin1Char(';'));
    return fields.size() == count ? fields : QStringList();
}

QString BaseStrategy::priceBaseText(int mode) const
{
    switch (mode) {
    case 1:
        return PriceText::of(model.order.instrumentId, model.order.price);
    case 2:
        return QStringLiteral("最新价");
    case 3:
        return QStringLiteral("排队价");
    default:
        return QStringLiteral("对手价");
    }
}

int BaseStrategy::nextOrderNo()
{
    ++orderCounter;
    const QDateTime current = QDateTime::currentDateTime();
    const QTime time = current.time();
    return CustomNoUtil::getCustomNo(CustomNoNormal, time.hour(), time.minute(), time.second(),
                                     static_cast<signed char>(current.date().dayOfWeek()),
                                     static_cast<signed char>(orderCounter), false);
}

std::optional<strategyOrder> BaseStrategy::sendRequest(double price, int volume, LOCTradeOrderPriceType priceType)
{
    if (volume < 1) {
        LOG(WARNING) << QStringLiteral("策略%1不发送数量为%2的报单").arg(strategyId()).arg(volume);
        return std::nullopt;
    }
    strategyOrder request = model.order;
    request.orderNo = nextOrderNo();
    request.price = price;
    request.volume = volume;
    request.priceType = priceType;
    request.orderKey = context->placeOrder(strategyId(), request);
    if (request.orderKey.isEmpty())
        return std::nullopt;
    SentOrder &sent = sentOrders[request.orderKey];
    sent.orderRef = request.orderNo;
    sent.volume = request.volume;
    return request;
}

std::optional<strategyOrder> BaseStrategy::sendSlice(double price, int volume)
{
    if (model.instrument.maxLimitOrderVolume > 0)
        volume = std::min(volume, model.instrument.maxLimitOrderVolume);
    std::optional<strategyOrder> request = sendRequest(price, volume, model.order.priceType);
    if (request)
        addLog(QStringLiteral("策略提交报单：") + request->description());
    return request;
}

bool BaseStrategy::reachedChaseLimit(int &sendCount, int maxChases, const QString &orderKey)
{
    if (sendCount <= maxChases)
        return false;
    if (sendCount != standingMark) {
        sendCount = standingMark;
        addLog(QStringLiteral("策略追单达到上限：%1，保持挂单").arg(orderKey));
    }
    return true;
}

void BaseStrategy::logResend(int oldRef, const strategyOrder &request, const QString &suffix)
{
    addLog(QStringLiteral("策略提交委托：%1的撤单追单：%2").arg(oldRef).arg(request.description()) + suffix);
}

bool BaseStrategy::finishIfDone(int totalVolume)
{
    if (totalVolume - model.tradedVolume > 0)
        return false;
    doStop(QStringLiteral("策略已经完成，停止运行"));
    editModel([](StrategyModel &m) { m.status = StrategyStatus_Finished; });
    logChanged = true;
    return true;
}

bool BaseStrategy::stepPrologue(int totalVolume, TraderData &account, InstrumentQuoteModel &quote)
{
    if (finishIfDone(totalVolume))
        return false;
    std::optional<TraderData> found = context->findAccount(model.order.accountKey);
    if (!found) {
        doStop(QStringLiteral("策略交易账户不存在，停止运行"));
        return false;
    }
    account = std::move(*found);
    // Updates missed while paused, or not delivered yet, end a re-send or
    // the strategy here: the order signal that follows finds them seen.
    if (takeOrderEnds(account.orders))
        return false;
    quote = context->getLatestQuote(model.order.instrumentId);
    return !quote.instrumentID.isEmpty();
}

QList<LOCOrderModel> BaseStrategy::workingOwnOrders(const TraderData &account) const
{
    QList<LOCOrderModel> working;
    for (const LOCOrderModel &order : account.orders) {
        // An order seen ended stays ended, whatever an older return replayed
        // into the account's list says.
        if (isWorking(order.status) && ownsOrder(order.orderKey) && !seenOrders.finished(order.orderKey))
            working.append(order);
    }
    return working;
}

void BaseStrategy::resendOrder(const LOCOrderModel &order, double price, LOCTradeOrderPriceType priceType,
                               std::function<void(const strategyOrder &)> sent)
{
    const QString key = order.orderKey;
    PendingResend pending;
    pending.price = price;
    pending.priceType = priceType;
    pending.sent = std::move(sent);
    pending.restore = releaseOrder(key);
    pendingResends.insert(key, std::move(pending));
    const QString accountName = order.accountName;
    auto refused = [this, key, accountName](LOCTradeCommandBase *command) {
        const QString refusal = CancelRefusal::text(accountName, command);
        if (refusal.isEmpty())
            return;
        LogManager::instance()->addLog(LogLevelError, refusal);
        // The order still works: it is own again and may be re-sent later.
        auto found = pendingResends.find(key);
        if (found == pendingResends.end())
            return;
        const std::function<void()> restore = found->restore;
        pendingResends.erase(found);
        restore();
    };
    context->cancelOrder(order.tradeId, order.orderKey, trackedCallback(refused));
}

QList<LOCOrderModel> BaseStrategy::newlyEnded(const QList<LOCOrderModel> &orders)
{
    QList<LOCOrderModel> ended;
    for (const LOCOrderModel &order : orders) {
        if (!countsFill(order.orderKey) || !seenOrders.note(order.orderKey, order).final)
            continue;
        auto sent = sentOrders.find(order.orderKey);
        if (sent != sentOrders.end())
            sent->finalTraded = order.volumeTraded;
        ended.append(order);
    }
    return ended;
}

bool BaseStrategy::takeOrderEnds(const QList<LOCOrderModel> &orders)
{
    const QList<LOCOrderModel> ended = newlyEnded(orders);
    settleResends(ended);
    // An own order cancelled that the strategy is not replacing was
    // cancelled by hand.
    for (const LOCOrderModel &order : ended) {
        if (order.status == LOCTradeOrderStatusType_Canceled && ownsOrder(order.orderKey)) {
            doStop(QStringLiteral("策略收到手动撤单指令，停止运行 :") + QString::number(order.orderRef));
            return true;
        }
    }
    return false;
}

void BaseStrategy::settleResends(const QList<LOCOrderModel> &ended)
{
    for (const LOCOrderModel &order : ended) {
        auto found = pendingResends.find(order.orderKey);
        if (found == pendingResends.end())
            continue;
        const PendingResend pending = *found;
        pendingResends.erase(found);
        replacedOrders.insert(order.orderKey);
        if (order.status == LOCTradeOrderStatusType_AllTraded || model.status != StrategyStatus_Running)
            continue;
        int untraded = order.volumeRemaining;
        if (order.volume > 0)
            untraded = std::min(untraded, order.volume - order.volumeTraded);
        if (const std::optional<strategyOrder> request = sendRequest(pending.price, untraded, pending.priceType))
            pending.sent(*request);
    }
}

bool BaseStrategy::countsFill(const QString &orderKey) const
{
    return ownsOrder(orderKey) || pendingResends.contains(orderKey) || replacedOrders.contains(orderKey);
}

void BaseStrategy::quitWhenIdle()
{
    if (!isOver() || callbacksInFlight > 0 || !followedOrders().isEmpty())
        return;
    finished = true;
    if (ownThread)
        thread.quit();
}
