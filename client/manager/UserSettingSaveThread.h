#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The thread the user's settings are saved on (UserSettingManager): a save
// may wait seconds for another process's locks, which no window may wait
// for. The works run one after the other in the order posted; the thread is
// started by the first post.
//
// Threads: post and stop from any thread but the save thread itself; the
// works run on the save thread.
class UserSettingSaveThread
{
public:
    UserSettingSaveThread() = default;
    // Stops.
    ~UserSettingSaveThread();
    UserSettingSaveThread(const UserSettingSaveThread &) = delete;
    UserSettingSaveThread &operator=(const UserSettingSaveThread &) = delete;

    // False once stopped (the work is dropped).
    bool post(std::function<void()> work);
    // Runs what was posted, then ends the thread and waits for it; later
    // posts are dropped.
    void stop();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_works;
    bool m_stopping = false;
    std::thread m_thread;
};
