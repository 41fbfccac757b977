#include "util/LogManager.h"

#include "util/ExitOrder.h"
#include "util/GuiThreadAffinity.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {
std::atomic<LogManager *> g_logManager{nullptr};

// Serialises the first creation only; later calls read the holder lock-free.
QMutex &creationMutex()
{
    static QMutex mutex;
    return mutex;
}
} // namespace

LogManager *LogManager::instance()
{
    LogManager *manager = g_logManager.load(std::memory_order_acquire);
    if (manager)
        return manager;
    QMutexLocker lock(&creationMutex());
    manager = g_logManager.load(std::memory_order_acquire);
    if (!manager) {
        manager = new LogManager;
        GuiThreadAffinity::adopt(manager);
        g_logManager.store(manager, std::memory_order_release);
        manager->start(QThread::InheritPriority);
        ExitOrder::registerTeardown(ExitOrder::LogManagerPlace, &LogManager::releaseInstance, [] {
            if (LogManager *log = g_logManager.load(std::memory_order_acquire))
                log->stopLogThread();
        });
    }
    return manager;
}

void LogManager::releaseInstance()
{
    QMutexLocker lock(&creationMutex());
    delete g_logManager.exchange(nullptr, std::memory_order_acq_rel);
}

LogManager::LogManager(QObject *parent)
    : QThread(parent)
{
    // Registered here too, so that the records reach queued receivers even in
    // a process that never ran the start-up registration.
    qRegisterMetaType<LogDataLevel>("LogDataLevel");
    qRegisterMetaType<LogManagerData>("LogManagerData");
}

LogManager::~LogManager()
{
    stopLogThread();
}

void LogManager::stopLogThread()
{
    // The thread has no event loop, so quit() would not end it; only the stop
    // record does. A client that stopped during start-up never sent one.
    if (isRunning()) {
        requestStop();
        wait();
    }
    // Qt joins the thread under its own lock; this read of what run() stored
    // last orders the teardown after it where the race detector can see it.
    m_runReturned.load(std::memory_order_acquire);
}

void LogManager::requestStop()
{
    LogManagerData stopRecord;
    stopRecord.stop = true;
    addLogData(stopRecord);
}

void LogManager::addLog(int level, const QString &text)
{
    LogManagerData data;
    data.level = static_cast<LogDataLevel>(level);
    data.text = text;
    addLogData(data);
}

void LogManager::addLogData(const LogManagerData &data)
{
    // The blocking queue wakes the log thread itself when the enqueue succeeds.
    m_queue.enqueue(QueuedRecord{m_nextSequence.fetch_add(1, std::memory_order_relaxed), data});
}

void LogManager::run()
{
    QueuedRecord record;
    for (;;) {
        m_queue.wait_dequeue(record);
        if (record.data.stop)
            break;
        emit logReceived(record.data);
    }
    // Records of other threads queued before the stop record may still wait
    // behind it; those queued after it stay unread.
    QueuedRecord rest;
    while (m_queue.try_dequeue(rest)) {
        if (rest.sequence < record.sequence && !rest.data.stop)
            emit logReceived(rest.data);
    }
    m_runReturned.store(true, std::memory_order_release);
}
