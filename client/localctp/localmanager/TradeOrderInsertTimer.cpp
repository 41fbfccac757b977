/*
 * Holds delayed orders and delayed close-and-reverse requests until their countdown, kept in
 * ticks, runs out, then sends them. Requests are queued from the callers' threads under a mutex;
 * each tick runs on the object's own thread, takes the due entries under that mutex and sends them
 * after releasing it. The account is looked up again at sending time, so a request whose account
 * is no longer ready is dropped, not kept for a later tick. The object must be started before the
 * timer can drive it, which instance() does on each call.
 */
#include "localctp/localmanager/TradeOrderInsertTimer.h"

#include "model/PriceText.h"
#include "localctp/localmanager/LOCComplicatedTradeManager.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "util/CodeText.h"
#include "util/LogManager.h"
#include "util/SingletonHolder.h"

#include <QTimer>

#include <easylogging++.h>

namespace {

// Splits one clock reading into its parts, so hour, minute, second and weekday belong to the same
// moment. Qt counts weekdays from 1 for Monday to 7 for Sunday, so Sunday arrives as 7, not 0.
int closeAndBackhandNow(const QString &accountId, const QString &instrumentId, LOCTradeDirectionType direction,
                        const QDateTime &now, signed char source)
{
    return LOCComplicatedTradeManager::instance()->closeAndBackhand(
        accountId, instrumentId, direction, now.time().hour(), now.time().minute(), now.time().second(),
        static_cast<signed char>(now.date().dayOfWeek()), source, true);
}

// Takes the entries whose countdown ran out, in the order they were queued.
template <class Task>
QList<Task> takeDue(QList<Task> &tasks)
{
    // The countdown is lowered before the test, so an entry at 1, 0 or below is due on this very
    // tick. Countdowns 1, 3, 2 give the first entry now and leave 2, 1; the next tick takes the
    // last one. erase returns the following entry, hence no increment on that branch.
    QList<Task> due;
    for (auto it = tasks.begin(); it != tasks.end();) {
        if (--it->countdown < 1) {
            due.append(*it);
            it = tasks.erase(it);
        } else {
            ++it;
        }
    }
    return due;
}

} // namespace

TradeOrderInsertTimer *TradeOrderInsertTimer::instance()
{
    // Created here on the GUI thread, where it registers for the trader
    // data's notifications, before the tick's thread may ask for it.
    LOCComplicatedTradeManager::instance();
    TradeOrderInsertTimer *timer =
        SingletonHolder<TradeOrderInsertTimer>::get(ExitOrder::TradeOrderInsertTimerPlace);
    // Harmless on later calls: start returns at once when the object has already moved to its own
    // thread.
    timer->start();
    return timer;
}

// An empty argument selects the default collaborator, so a caller can replace just the ones it
// needs. A null engine stays null here and is resolved at each use by engine().
TradeOrderInsertTimer::TradeOrderInsertTimer(LOCTradeProcessManager *engine,
                                             std::shared_ptr<LOCAccountDirectory> accounts, Backhand backhand,
                                             std::function<QDateTime()> clock)
    : m_engine(engine)
    , m_accounts(accounts ? std::move(accounts) : LOCAccountDirectory::installed())
    , m_backhand(backhand ? std::move(backhand) : Backhand(&closeAndBackhandNow))
    , m_clock(clock ? std::move(clock) : std::function<QDateTime()>(&QDateTime::currentDateTime))
{
}

TradeOrderInsertTimer::~TradeOrderInsertTimer()
{
    // The timer belongs to the thread that started it, which runs the
    // exit-time teardown too.
    delete timer;
    stopOwnThread();
    // Orders the finished ticks before the members go, explicitly: the thread
    // stop waits inside Qt, where a race detector cannot see.
    ticksDone.load(std::memory_order_acquire);
}

void TradeOrderInsertTimer::start(int tickMs)
{
    // Started before (the object lives on its own thread), or called from a
    // thread that could not move it.
    if (thread() != QThread::currentThread() || isRunningOnOwnThread())
        return;
    // Connected before the thread starts, which orders the connection ahead
    // of the first tick in a form a race detector follows: the ticks come
    // through Qt's event queue, out of its sight.
    if (tickMs > 0) {
        // Has no parent, so moving this object leaves the timer on the calling thread; the
        // destructor deletes it explicitly. With a tickMs of 0 or less no timer exists and the
        // thread runs without periodic ticks.
        timer = new QTimer();
        connect(timer, &QTimer::timeout, this, &TradeOrderInsertTimer::timerTriggered, Qt::QueuedConnection);
    }
    moveToOwnThread();
    if (timer)
        timer->start(tickMs);
}

LOCTradeProcessManager *TradeOrderInsertTimer::engine() const
{
    return m_engine ? m_engine : LOCTradeProcessManager::instance();
}

// Turns a delay in seconds into ticks; the caller must hold the mutex, as the random generator is
// shared. At 10 ticks a second, type 1 with value 3 gives exactly 30, and type 2 with value 3
// gives anything from 1 to 30, both included. Other types give -1, which is due on the next tick.
// As a request may be queued between two ticks, the real wait can be up to one tick shorter.
bool TradeOrderInsertTimer::countdownFor(int delayType, int delayValue, int &countdown)
{
    const int ticksPerSecond = 1000 / tickIntervalMs;
    if (delayType == 1) {
        countdown = ticksPerSecond * delayValue;
    } else if (delayType == 2) {
        // The distribution needs its lower bound of 1 not to exceed the upper one, so a value
        // below 1 is refused before it is built.
        if (delayValue < 1)
            return false;
        countdown = std::uniform_int_distribution<int>(1, ticksPerSecond * delayValue)(random);
    } else {
        countdown = -1;
    }
    return true;
}

bool TradeOrderInsertTimer::addDelayedOrderInsert(const QString &accountId, const QString &accountName,
                                                  const QString &instrumentId, int direction, int offset,
                                                  double price, int volume, int customNo, int priceType, int hedge,
                                                  int delayType, int delayValue, const AccountModel &account)
{
    // The closing 0 only fills the countdown until countdownFor sets it, before the task is
    // queued.
    DelayOrderInsertTask task{accountId, accountName, instrumentId, direction, offset, price, volume, customNo,
                              priceType, hedge, delayType, delayValue, account, 0};
    // Covers both the draw from the random generator and the append, so a tick sees either no task
    // or one with its countdown set.
    std::lock_guard<std::mutex> lock(mutex);
    if (!countdownFor(delayType, delayValue, task.countdown)) {
        LOG(ERROR) << QStringLiteral("账户%1的随机延迟下单没有延迟范围，已拒绝").arg(accountName);
        return false;
    }
    orderInsertTasks.append(task);
    return true;
}

bool TradeOrderInsertTimer::addDelayedBackhand(DelayBackhandTask task)
{
    // The task was passed by value, so the countdown is written to this copy and the caller's own
    // is untouched.
    std::lock_guard<std::mutex> lock(mutex);
    if (!countdownFor(task.delayType, task.delayValue, task.countdown)) {
        LOG(ERROR) << QStringLiteral("账户%1的随机延迟反手没有延迟范围，已拒绝").arg(task.accountName);
        return false;
    }
    backhandTasks.append(task);
    return true;
}

// Both lists are counted under one lock, so a tick cannot take entries between the two sizes.
// Requests already taken by a tick no longer count, even if they are still being sent.
int TradeOrderInsertTimer::pendingCount()
{
    std::lock_guard<std::mutex> lock(mutex);
    return orderInsertTasks.size() + backhandTasks.size();
}

void TradeOrderInsertTimer::timerTriggered()
{
    QList<DelayOrderInsertTask> dueOrders;
    QList<DelayBackhandTask> dueBackhands;
    {
        // Held only while the due entries are moved out. Sending under it would make callers wait
        // for the engine, and would deadlock if a send led back to queueing a new request on this
        // thread.
        std::lock_guard<std::mutex> lock(mutex);
        dueOrders = takeDue(orderInsertTasks);
        dueBackhands = takeDue(backhandTasks);
    }
    for (const DelayOrderInsertTask &task : dueOrders)
        sendOrder(task);
    // The source part of the references keeps the closing orders of the
    // same tick apart.
    for (int i = 0; i < dueBackhands.size(); ++i)
        sendBackhand(dueBackhands.at(i), i);
    // Counted after the sends: the release pairs with the destructor's acquire load, which makes
    // this tick's work visible there.
    ticksDone.fetch_add(1, std::memory_order_release);
}

// Gives the account only when it may trade now; its state can have changed while the countdown
// ran. An id that is not a number or is not found gives nothing silently, while an unconfirmed
// settlement or a status other than normal is also logged.
std::optional<TraderData> TradeOrderInsertTimer::accountReady(const QString &accountId, const QString &accountName)
{
    bool numeric = false;
    const qint64 id = accountId.toLongLong(&numeric);
    std::optional<TraderData> account = numeric && m_accounts ? m_accounts->findAccount(id) : std::nullopt;
    if (!account)
        return std::nullopt;
    if (account->settlementUnconfirmed) {
        LogManager::instance()->addLog(LogLevelError,
                                       QStringLiteral("账户%1还未确认核算单，无法下单").arg(accountName));
        return std::nullopt;
    }
    if (account->status != TraderStatus_Normal) {
        LogManager::instance()->addLog(
            LogLevelError,
            QStringLiteral("账户%1当前状态为%2，无法下单").arg(accountName, connectionStateText(account->status)));
        return std::nullopt;
    }
    return account;
}

void TradeOrderInsertTimer::sendOrder(const DelayOrderInsertTask &task)
{
    if (!accountReady(task.accountId, task.accountName))
        return;
    // The log names every direction but buy as a sell and every offset but open as a close; the
    // engine gets the task's own values.
    LogManager::instance()->addLog(
        LogLevelInfo, QStringLiteral("账号%1开始(延迟)下单。%2 %3 %4 %5 %6")
                          .arg(task.accountName, task.instrumentId,
                               task.direction == LOCTradeDirectionType_Buy ? QStringLiteral("买")
                                                                           : QStringLiteral("卖"),
                               task.offset == LOCTradeOffsetType_Open ? QStringLiteral("开仓")
                                                                      : QStringLiteral("平仓"),
                               PriceText::of(task.instrumentId, task.price), QString::number(task.volume)));
    // Copied for the callback, which may run after the tick's list, and the task with it, is gone.
    const QString accountName = task.accountName;
    engine()->reqOrderInsert(task.accountId, task.instrumentId, LOCTradeDirectionType(task.direction),
                             LOCTradeOffsetType(task.offset), task.price, task.volume, task.customNo,
                             LOCTradeOrderPriceType(task.priceType), LOCTradeHedgeType(task.hedge),
                             [accountName](LOCTradeCommandBase *command) {
                                 // A missing command or a result of 0 is not reported; other
                                 // results are logged as text.
                                 if (!command || command->result == 0)
                                     return;
                                 LogManager::instance()->addLog(
                                     LogLevelError, QStringLiteral("用户%1下单时返回了错误，%2")
                                                        .arg(accountName, tradeCommandResultText(command->result)));
                             });
}

void TradeOrderInsertTimer::sendBackhand(const DelayBackhandTask &task, int source)
{
    if (!accountReady(task.accountId, task.accountName))
        return;
    // The direction is that of the position being closed: buy means a long position is closed, and
    // any other value is treated as short.
    const bool closingLong = task.direction == LOCTradeDirectionType_Buy;
    LogManager::instance()->addLog(LogLevelInfo, QStringLiteral("账号%1开始平%3仓反手下单。%2")
                                                     .arg(task.accountName, task.instrumentId,
                                                          closingLong ? QStringLiteral("多") : QStringLiteral("空")));
    // The clock is read here, at sending, so the time passed on is that of the tick and not of the
    // queueing. The result comes back directly, unlike an order's, which arrives through a
    // callback.
    const int result =
        m_backhand(task.accountId, task.instrumentId,
                   closingLong ? LOCTradeDirectionType_Buy : LOCTradeDirectionType_Sell, m_clock(),
                   static_cast<signed char>(source));
    if (result != CloseAndBackhandReturnType_Success)
        LogManager::instance()->addLog(LogLevelError, QStringLiteral("用户%1反手下单时返回了错误，%2")
                                                          .arg(task.accountName,
                                                               LOCComplicatedTradeManager::returnTypeText(result)));
}
