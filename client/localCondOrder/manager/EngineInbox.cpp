#include "localCondOrder/manager/EngineInbox.h"

#include <QThread>

EngineInbox::EngineInbox(QObject *owner, const char *runMethod)
    : m_owner(owner)
    , m_runMethod(runMethod)
{
}

bool EngineInbox::queue(Task task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return false;
    const bool wake = m_tasks.empty();
    m_tasks.push_back(std::move(task));
    // One wake-up per batch: run() takes everything queued by then.
    if (wake)
        QMetaObject::invokeMethod(m_owner, m_runMethod, Qt::QueuedConnection);
    return true;
}

void EngineInbox::post(std::function<void()> work)
{
    queue({std::move(work), nullptr});
}

void EngineInbox::postAndWait(std::function<void()> work)
{
    if (QThread::currentThread() == m_owner->thread()) {
        work();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    if (queue({std::move(work), done}))
        finished.wait();
}

void EngineInbox::run()
{
    std::deque<Task> tasks;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tasks.swap(m_tasks);
    }
    for (Task &task : tasks) {
        task.work();
        if (task.done)
            task.done->set_value();
    }
}

void EngineInbox::close()
{
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        dropped.swap(m_tasks);
    }
    for (Task &task : dropped) {
        if (task.done)
            task.done->set_value();
    }
}
