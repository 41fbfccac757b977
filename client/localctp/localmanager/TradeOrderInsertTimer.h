#pragma once

#include "localctp/localmanager/DelayBackhandTask.h"
#include "localctp/localmanager/DelayOrderInsertTask.h"
#include "localctp/localmanager/LOCAccountDirectory.h"
#include "model/AccountModel.h"
#include "model/LOCTradeDirectionType.h"
#include "util/ThreadedManager.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

class LOCTradeProcessManager;
class QTimer;

// Orders and close-and-reverse requests sent after a delay (fixed, or random
// within a number of seconds), counted down in ticks of 500 ms. When an entry
// falls due the account is checked once more and the entry is sent (or
// dropped with a log line); nothing is retried.
//
// Threads: the object lives on its own thread, where timerTriggered runs and
// sends; the timer belongs to the thread that called start() (the GUI thread),
// so ticks come only while that thread's event loop runs. Producers (the GUI
// thread) add entries under the object's std::mutex, which the tick holds
// only while it counts down and takes out due entries. Account data is read
// through LOCAccountDirectory's copies, never from the trader data's records.
class TradeOrderInsertTimer : public ThreadedManager
{
    Q_OBJECT

public:
    // Sends a due close-and-reverse; returns a CloseAndBackhandReturnType.
    // now: the local time whose parts go into the closing orders' references.
    using Backhand = std::function<int(const QString &accountId, const QString &instrumentId,
                                       LOCTradeDirectionType direction, const QDateTime &now, signed char source)>;

    static constexpr int tickIntervalMs = 500;

    // Created and started on first use (GUI thread only); the exit-time
    // teardown stops the timer and the thread and deletes it.
    static TradeOrderInsertTimer *instance();

    // Null engine and directory stand for the process-wide engine and the
    // installed directory; an empty backhand uses the process-wide
    // close-and-reverse manager; an empty clock the local time.
    explicit TradeOrderInsertTimer(LOCTradeProcessManager *engine = nullptr,
                                   std::shared_ptr<LOCAccountDirectory> accounts = nullptr, Backhand backhand = {},
                                   std::function<QDateTime()> clock = {});
    ~TradeOrderInsertTimer() override;

    // Moves the object onto its thread and starts it; with tickMs above 0 a
    // timer owned by the calling thread ticks every tickMs (tests tick by
    // hand with 0). Once.
    void start(int tickMs = tickIntervalMs);

    // False (logged) for a random delay without a range, which could never
    // be drawn.
    bool addDelayedOrderInsert(const QString &accountId, const QString &accountName, const QString &instrumentId,
                               int direction, int offset, double price, int volume, int customNo, int priceType,
                               int hedge, int delayType, int delayValue, const AccountModel &account);
    // The task's countdown is set here by its delay, as for orders.
    bool addDelayedBackhand(DelayBackhandTask task);

    // Entries still waiting.
    int pendingCount();

public slots:
    // One tick: counts every entry down and sends those that fell due.
    void timerTriggered();

private:
    // The caller holds mutex; -1 when the delay cannot be drawn.
    bool countdownFor(int delayType, int delayValue, int &countdown);
    // The account's copy when it may order now; logs why not otherwise.
    std::optional<TraderData> accountReady(const QString &accountId, const QString &accountName);
    void sendOrder(const DelayOrderInsertTask &task);
    void sendBackhand(const DelayBackhandTask &task, int source);
    LOCTradeProcessManager *engine() const;

    LOCTradeProcessManager *const m_engine;
    const std::shared_ptr<LOCAccountDirectory> m_accounts;
    const Backhand m_backhand;
    const std::function<QDateTime()> m_clock;
    QTimer *timer = nullptr;
    std::atomic<quint64> ticksDone{0};

    // Guards the lists and the generator.
    std::mutex mutex;
    // Seeded once: two random delays drawn in the same second differ.
    std::mt19937 random{std::random_device{}()};
    QList<DelayOrderInsertTask> orderInsertTasks;
    QList<DelayBackhandTask> backhandTasks;
};
