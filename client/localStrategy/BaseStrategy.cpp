#include "localStrategy/BaseStrategy.h"

#include "localctp/localunit/LOCTradeCommandBase.h"
#include "manager/trade/CancelRefusal.h"
#include "model/PriceText.h"
#include "util/LogManager.h"

#include <easylogging++.h>

#include <QRandomGenerator>
#include <QTimerEvent>

#include <algorithm>

namespace {
constexpr int stepIntervalMs = 1000;
} // namespace

BaseStrategy::BaseStrategy(IStrategyContext *context, bool ownThread)
    : context(context),
      randomSource([] { return QRandomGenerator::global()->generate(); }),
      clock([] { return QDateTime::currentDateTime(); }),
      orders([this](const QString &orderKey) { return ownsOrder(orderKey); }),
      sender(model, *context, orders, [this](const QString &text) { addLog(text); }),
      thread(this, ownThread)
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
    connect(this, &BaseStrategy::signalOrdersUnlisted, this, &BaseStrategy::doOrdersUnlisted);
    connect(this, &BaseStrategy::signalAccountLeft, this, &BaseStrategy::doAccountLeft);
}

BaseStrategy::~BaseStrategy()
{
    // Nothing runs on the thread while the parts go.
    thread.join();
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
    thread.start();
    emit signalStart();
}

LOCTradeCommandCallback BaseStrategy::trackedCallback(const LOCTradeCommandCallback &callback)
{
    return thread.track(callback, [this] { quitWhenIdle(); });
}

bool BaseStrategy::isReleasable() const
{
    return finished.load() && thread.ended();
}

void BaseStrategy::orderNotPlaced(const QString &orderKey, const QString &refusal)
{
    if (!refusal.isEmpty())
        addLog(QStringLiteral("策略报单%1未发出，%2").arg(orders.sent(orderKey).orderRef).arg(refusal));
    orders.stopAwaiting(orderKey);
    endFollowingWhenDone();
}

void BaseStrategy::shutdown()
{
    thread.shutdown([this] {
        if (model.status == StrategyStatus_Running || model.status == StrategyStatus_Paused)
            doStop(QString());
    });
}

void BaseStrategy::explainStop(const QString &text)
{
    // Queued behind the stop, which runs after the step.
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            addLog(text);
            LOG(WARNING) << nameForLog() + QStringLiteral("：") + text;
        },
        Qt::QueuedConnection);
}

void BaseStrategy::doStart()
{
    if (isOver())
        return;
    sender.raiseForStart();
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
    // A stop of the user's, or at the exit, gives no reason: the stop's
    // own line says it, without a line of the time alone.
    if (!reason.isEmpty())
        addLog(reason);
    if (timerId >= 0) {
        killTimer(timerId);
        timerId = -1;
    }
    // In the log file before the stopped state is published: whoever sees
    // the strategy stopped finds its reason there already.
    logStop(reason);
    editModel([&reason](StrategyModel &m) {
        m.status = StrategyStatus_Stopped;
        m.stopTime = QTime::currentTime();
        m.stopReason = reason;
    });
    addLog(QStringLiteral("策略已经停止"));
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
    // Nothing of its own awaits a report (a strategy that completed, or whose
    // account is gone with the trader's logout): nothing to follow or look up.
    if (orders.followedOrders().isEmpty())
        return;
    // No step reads the account's orders any more: ends missed while paused,
    // or not delivered yet, are taken from its list now. A gone account
    // reports nothing more: its orders are left to the market, and said to
    // be, as at the account's removal.
    if (const std::optional<TraderData> account = context->findAccount(model.order.accountKey))
        takeEndsAfterStop(account->orders);
    else
        leaveToTheMarket(QStringLiteral("交易账户已删除"));
    const int open = orders.followedOrders().size();
    if (open == 0)
        return;
    following = true;
    const QString text = QStringLiteral("策略停止时仍有%1笔委托未结束，委托留在市场中，其成交继续计入进度").arg(open);
    addLog(text);
    LOG(WARNING) << nameForLog() + QStringLiteral("：") + text;
}

void BaseStrategy::endFollowingWhenDone()
{
    if (!following || !orders.followedOrders().isEmpty())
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

void BaseStrategy::doOrderUpdate(QString, QList<LOCOrderModel> reported)
{
    if (model.status == StrategyStatus_Running) {
        takeOrderEnds(reported);
    } else if (isOver()) {
        takeEndsAfterStop(reported);
        endFollowingWhenDone();
    }
}

void BaseStrategy::takeEndsAfterStop(const QList<LOCOrderModel> &reported)
{
    const QString inferred = settleResends(newEnds(reported));
    if (!inferred.isEmpty())
        addLog(QStringLiteral("委托%1已不在柜台的报单列表中，未见柜台撤单，可能仍在市场中，其成交继续计入进度").arg(inferred));
}

QList<LOCOrderModel> BaseStrategy::newEnds(const QList<LOCOrderModel> &reported)
{
    QList<LOCOrderModel> resumed;
    const QList<LOCOrderModel> ended = orders.newlyEnded(reported, &resumed);
    for (const LOCOrderModel &order : resumed) {
        addLog(QStringLiteral("委托%1曾不在柜台的报单列表中，柜台现又报告其状态：%2，已成交%3手")
                   .arg(order.orderRef)
                   .arg(order.statusMessage)
                   .arg(order.volumeTraded));
    }
    return ended;
}

// Stopped too: the fills of its orders that still work count.
void BaseStrategy::doTradeUpdate(QString, QList<LOCTradeModel> trades)
{
    if (model.status == StrategyStatus_NotStarted)
        return;
    for (const LOCTradeModel &trade : trades) {
        if (!orders.countFill(trade.orderKey, trade.volume))
            continue;
        editModel([&](StrategyModel &m) { m.tradedVolume += trade.volume; });
        addLog(QStringLiteral("策略收到成交推送，进度： %1/%2").arg(model.tradedVolume).arg(model.order.volume));
    }
    endFollowingWhenDone();
}

void BaseStrategy::doOrderError(LOCOrderModel order, QString errorMsg)
{
    if (!orders.counts(order.orderKey))
        return;
    // A refused order trades nothing.
    if (model.status == StrategyStatus_Running) {
        orders.stopAwaiting(order.orderKey);
        doStop(QStringLiteral("%1 报单错误:%2 ,停止策略：").arg(order.orderRef).arg(errorMsg));
    } else if (isOver()) {
        orders.stopAwaiting(order.orderKey);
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
    const QStringList open = orders.openOrders();
    if (open.isEmpty())
        return;
    if (!watchedThrough) {
        // Nothing more of the day before will be told.
        for (const QString &key : orders.followedOrders())
            orders.stopAwaiting(key);
        stopWithWarning(QStringLiteral("交易日切换时账户未保持登录，策略委托在上一交易日的成交无法确认，停止策略，"
                                       "请核对账户的委托和持仓"));
        return;
    }
    for (const QString &key : open) {
        // An order not reported before the change is of the new day.
        if (ofTheDayBefore.contains(key))
            endWithTheDay(key, tradingDay);
    }
}

void BaseStrategy::stopWithWarning(const QString &reason)
{
    LOG(WARNING) << QStringLiteral("策略%1：").arg(strategyId()) + reason;
    LogManager::instance()->addLog(LogLevelError, QStringLiteral("策略%1：").arg(strategyId()) + reason);
    doStop(reason);
}

void BaseStrategy::doOrdersUnlisted(QStringList orderKeys)
{
    if (model.status == StrategyStatus_NotStarted)
        return;
    QStringList lost;
    for (const QString &key : orders.followedOrders()) {
        if (orderKeys.contains(key)) {
            lost.append(key);
            orders.stopAwaiting(key);
        }
    }
    if (lost.isEmpty())
        return;
    const QString refs = orderRefs(lost);
    if (isOver()) {
        addLog(QStringLiteral("委托%1不在账户登录后柜台的报单列表中，其成交无法确认，不再计入进度").arg(refs));
        endFollowingWhenDone();
        return;
    }
    stopWithWarning(QStringLiteral("策略委托%1不在账户登录后柜台的报单列表中，其成交无法确认，停止策略，"
                                   "请核对账户的委托和持仓")
                        .arg(refs));
}

void BaseStrategy::doAccountLeft(QString why)
{
    if (model.status == StrategyStatus_NotStarted || (isOver() && !following))
        return;
    // Let go of before the stop, which would otherwise follow them; said
    // after it, so that the row's last line names what stays in the market.
    const QStringList left = letGoOfFollowed();
    following = false;
    if (!isOver())
        doStop(why + QStringLiteral("，停止策略"));
    sayLeftInTheMarket(why, left);
    quitWhenIdle();
}

void BaseStrategy::leaveToTheMarket(const QString &why)
{
    sayLeftInTheMarket(why, letGoOfFollowed());
}

QStringList BaseStrategy::letGoOfFollowed()
{
    const QStringList left = orders.followedOrders();
    for (const QString &key : left)
        orders.stopAwaiting(key);
    return left;
}

void BaseStrategy::sayLeftInTheMarket(const QString &why, const QStringList &orderKeys)
{
    if (orderKeys.isEmpty())
        return;
    // Each by its number, price and untraded lots: the trader finds them in
    // the order list, to cancel or keep.
    QStringList each;
    for (const QString &key : orderKeys) {
        const StrategyOrders::Sent sent = orders.sent(key);
        each.append(QStringLiteral("委托%1（价格%2，未成交%3手）")
                        .arg(sent.orderRef)
                        .arg(PriceText::of(model.order.instrumentId, sent.price))
                        .arg(std::max(0, sent.volume - sent.traded)));
    }
    const QString text =
        QStringLiteral("%1：策略的%2笔委托仍未结束，留在市场中：%3，其成交不再计入进度，最终进度：%4/%5")
            .arg(why)
            .arg(orderKeys.size())
            .arg(each.join(QStringLiteral("、")))
            .arg(model.tradedVolume)
            .arg(model.order.volume);
    addLog(text);
    LOG(WARNING) << nameForLog() + QStringLiteral("：") + text;
}

QString BaseStrategy::orderRefs(const QStringList &orderKeys) const
{
    QStringList refs;
    for (const QString &key : orderKeys)
        refs.append(QString::number(orders.sent(key).orderRef));
    return refs.join(QStringLiteral("、"));
}

void BaseStrategy::endWithTheDay(const QString &orderKey, const QString &tradingDay)
{
    const StrategyOrders::Sent sent = orders.sent(orderKey);
    const int untraded = std::max(0, sent.volume - sent.traded);
    // A re-send waiting for this order's cancel has nothing left to wait for.
    orders.takeResend(orderKey);
    releaseOrder(orderKey);
    orders.markReplaced(orderKey);
    orders.stopAwaiting(orderKey);
    submittedVolume = std::max(0, submittedVolume - untraded);
    addLog(QStringLiteral("交易日切换至%1：委托%2未成交的%3手随上一交易日失效，将在新交易日重新报单")
               .arg(tradingDay)
               .arg(sent.orderRef)
               .arg(untraded));
}

void BaseStrategy::leaveTheDayBefore(const QString &tradingDay, const QSet<QString> &dayBefore, bool watchedThrough)
{
    for (const QString &key : orders.followedOrders()) {
        // Unwatched, any of them may have been of that day.
        if (watchedThrough && !dayBefore.contains(key))
            continue;
        const int orderRef = orders.sent(key).orderRef;
        orders.stopAwaiting(key);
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
        if (isWorking(order.status) && ownsOrder(order.orderKey) && !orders.seenEnded(order.orderKey))
            working.append(order);
    }
    return working;
}

void BaseStrategy::resendOrder(const LOCOrderModel &order, double price, LOCTradeOrderPriceType priceType,
                               std::function<void(const strategyOrder &)> sent)
{
    const QString key = order.orderKey;
    StrategyOrders::PendingResend pending;
    pending.price = price;
    pending.priceType = priceType;
    pending.sent = std::move(sent);
    pending.restore = releaseOrder(key);
    orders.awaitCancel(key, std::move(pending));
    const QString accountName = order.accountName;
    auto refused = [this, key, accountName](LOCTradeCommandBase *command) {
        const QString refusal = CancelRefusal::text(accountName, command);
        if (refusal.isEmpty())
            return;
        LogManager::instance()->addLog(LogLevelError, refusal);
        // The order still works: it is own again and may be re-sent later.
        if (const std::optional<StrategyOrders::PendingResend> pending = orders.takeResend(key))
            pending->restore();
    };
    context->cancelOrder(order.tradeId, order.orderKey, trackedCallback(refused));
}

bool BaseStrategy::takeOrderEnds(const QList<LOCOrderModel> &reported)
{
    const QList<LOCOrderModel> ended = newEnds(reported);
    const QString inferred = settleResends(ended);
    if (!inferred.isEmpty()) {
        stopWithWarning(QStringLiteral("策略委托%1已不在柜台的报单列表中，未见柜台撤单，可能仍在市场中，不再重新报单，"
                                       "停止策略，请核对账户的委托和持仓")
                            .arg(inferred));
        return true;
    }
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

QString BaseStrategy::settleResends(const QList<LOCOrderModel> &ended)
{
    QStringList inferred;
    for (const LOCOrderModel &order : ended) {
        // Only an end the broker told has taken the lots out of the market:
        // one the client inferred from a list that lacked the order may be a
        // list that was behind, and a re-send would double the lots.
        if (order.endInferred)
            inferred.append(QStringLiteral("%1（未成交%2手）").arg(order.orderRef).arg(untradedLots(order)));
        const std::optional<StrategyOrders::PendingResend> pending = orders.takeResend(order.orderKey);
        if (!pending)
            continue;
        orders.markReplaced(order.orderKey);
        if (order.status == LOCTradeOrderStatusType_AllTraded || order.endInferred
            || model.status != StrategyStatus_Running)
            continue;
        const std::optional<strategyOrder> request =
            sender.send(pending->price, untradedLots(order), pending->priceType, IStrategyContext::Send::Replacement);
        if (request)
            pending->sent(*request);
    }
    return inferred.join(QStringLiteral("、"));
}

int BaseStrategy::untradedLots(const LOCOrderModel &order)
{
    int untraded = order.volumeRemaining;
    if (order.volume > 0)
        untraded = std::min(untraded, order.volume - order.volumeTraded);
    return std::max(0, untraded);
}

void BaseStrategy::quitWhenIdle()
{
    if (!isOver() || !thread.idle() || !orders.followedOrders().isEmpty())
        return;
    finished = true;
    thread.quit();
}
