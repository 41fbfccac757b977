/*
 * Runs database work one piece at a time on its own thread, in the order it was posted. change()
 * wraps a write in post(), which brackets the work with begin() and end(); these keep the counters
 * that mark(), passed() and workWaiting() compare, all under m_mutex. stop() posts a last piece
 * that quits the loop, so work accepted earlier comes first. Once stopping, end() keeps the first
 * refusal and mayRun() then skips the remaining named changes.
 */
#include "db/LocalStore.h"

#include "db/StoreRefusal.h"
#include "util/ExitOrder.h"

#include <easylogging++.h>

#include <QTimer>

#include <atomic>
#include <condition_variable>

LocalStore *LocalStore::instance()
{
    static std::atomic<LocalStore *> holder{nullptr};
    static std::mutex creation;
    LocalStore *store = holder.load(std::memory_order_acquire);
    if (store)
        return store;
    std::lock_guard<std::mutex> lock(creation);
    // Looked at again under the lock, since another thread may have created the store between the
    // first load and here.
    store = holder.load(std::memory_order_acquire);
    if (!store) {
        store = new LocalStore();
        holder.store(store, std::memory_order_release);
        ExitOrder::registerTeardown(
            ExitOrder::LocalStorePlace, [] { delete holder.exchange(nullptr, std::memory_order_acq_rel); },
            [] {
                if (LocalStore *running = holder.load(std::memory_order_acquire))
                    running->stop();
            });
    }
    return store;
}

LocalStore::LocalStore()
{
    m_clock.start();
    m_context = new QObject;
    m_calls = new PostedCalls(m_context);
    // Moved before the thread starts, so that calls posted through m_calls run on the store
    // thread.
    m_context->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("LocalStore"));
    m_thread.start();
    // Its loop runs before the store is handed out: a thread still starting
    // as the program ends would start its loop once the application is gone.
    // Not posted work of the store's: the start waits for none.
    std::mutex mutex;
    std::condition_variable running;
    bool looping = false;
    m_calls->post([&] {
        std::lock_guard<std::mutex> lock(mutex);
        looping = true;
        // Notified under the lock, so the constructor cannot wake and destroy these locals before
        // the call returns.
        running.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    running.wait(lock, [&] { return looping; });
}

LocalStore::~LocalStore()
{
    stop();
    // The thread has ended: its objects may go from here.
    delete m_context;
}

bool LocalStore::post(const QString &what, std::function<void()> work, const QString &which)
{
    // Held over the check and the post, so stop() cannot put its quit in between. begin() needs
    // the same mutex, so m_posted counts the piece before m_done can.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopped)
        return false;
    const bool posted = m_calls->post([this, what, which, work = std::move(work)] {
        if (!mayRun(which))
            return;
        begin(what);
        // Clears what an earlier piece left, so that lastRefused() below speaks of this work.
        StoreRefusal::forget();
        work();
        end(StoreRefusal::lastRefused());
    });
    if (posted)
        ++m_posted;
    return posted;
}

bool LocalStore::change(const Changing &changing, ChangeBody body, PostedCalls::Poster back,
                        std::function<void(const Change &)> answer)
{
    QString words;
    if (changing.list && changing.list->refuses(changing.which, &words)) {
        Change refused;
        refused.words = words;
        return back([answer, refused] { answer(refused); });
    }
    const std::shared_ptr<Action> action = changing.action;
    return post(
        changing.what,
        [this, body = std::move(body), back = std::move(back), answer = std::move(answer), action] {
            Change change;
            // If the first of three changes in an action is refused by the database, the other two
            // get its words without running their bodies, and refusedUntried rises by 2.
            if (action && !action->m_refused.isEmpty()) {
                change.words = action->m_refused;
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_counts.refusedUntried;
            } else {
                change.stored = body(&change.words, &change.id);
                // What held it, unless the owner refused it in words of its own.
                const QString held = StoreRefusal::lastRefused();
                if (!change.stored && change.words.isEmpty())
                    change.words = held;
                // An owner's own refusal leaves held empty, so the action's later changes are
                // still tried.
                if (!change.stored && action && !held.isEmpty())
                    action->m_refused = held;
            }
            back([answer, change] { answer(change); });
        },
        changing.which);
}

StoredReadRetry::Setup LocalStore::retrySetup(StoreRetryPace::Pauses pauses, std::function<qint64()> clockMs)
{
    StoredReadRetry::Setup setup;
    setup.context = m_context;
    setup.clockMs = std::move(clockMs);
    setup.pauses = pauses;
    setup.putOff = [this] { return workWaiting(); };
    return setup;
}

bool LocalStore::mayRun(const QString &which)
{
    // Reads, and the waits of owners that go, run whatever the database
    // said: someone may wait for them.
    if (which.isEmpty())
        return true;
    QString refused;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stopped || m_exitRefused.isEmpty())
            return true;
        refused = m_exitRefused;
        // begin() and end() are not reached for a skipped change, so it is counted as done here.
        ++m_done;
        ++m_counts.refusedUntried;
    }
    LOG(ERROR) << QStringLiteral("退出时未保存%1：%2").arg(which, refused);
    return false;
}

void LocalStore::begin(const QString &what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_doing = what;
    m_since = m_clock.elapsed();
    m_running = true;
}

void LocalStore::end(const QString &refused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_doing.clear();
    m_running = false;
    ++m_done;
    if (refused.isEmpty())
        return;
    ++m_counts.refused;
    // The exit waits out one refusal, not one per change still posted.
    if (m_stopped && m_exitRefused.isEmpty())
        m_exitRefused = refused;
}

bool LocalStore::workWaiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The running piece is not waiting: with 5 posted, 3 done and one running, 5 > 4 is true; with
    // 4 done it is 5 > 5, false. A stopped store answers true, which puts the read retries off.
    return m_stopped || m_posted > m_done + (m_running ? 1 : 0);
}

void LocalStore::runAndWait(std::function<void()> work)
{
    // Waiting here for a piece posted to this same thread would never end.
    if (QThread::currentThread() == &m_thread) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
    // The empty which keeps mayRun() from skipping the piece, which would leave the wait below
    // without its signal.
    const bool posted = post(QString(), [&] {
        work();
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ran.notify_all();
    });
    if (!posted) {
        // The thread's end is awaited first, so the work still follows everything posted before
        // it, now on the caller's thread.
        m_thread.wait();
        work();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    ran.wait(lock, [&] { return done; });
}

LocalStore::Waiting LocalStore::waiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_doing.isEmpty())
        return {};
    return {m_doing, m_clock.elapsed() - m_since};
}

quint64 LocalStore::mark() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_posted;
}

bool LocalStore::passed(quint64 mark) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped || m_done >= mark;
}

LocalStore::Counts LocalStore::counts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

void LocalStore::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        m_stopped = true;
        // Runs after everything posted before it; the tries timed there
        // end on their own thread.
        m_calls->post([this] {
            qDeleteAll(m_context->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly));
            m_thread.quit();
        });
    }
    // Waits with m_mutex released, because the pieces still to run lock it in begin() and end().
    m_thread.wait();
    m_calls->close();
}
