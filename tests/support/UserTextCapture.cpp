#include "support/UserTextCapture.h"

#include "support/WaitFor.h"
#include "util/LogManager.h"
#include "util/PopupManage.h"

#include <QStringList>

#include <atomic>
#include <mutex>

namespace {

struct Captured {
    std::mutex mutex;
    QStringList shown;
    QStringList notices;
};

// Never freed: the log thread may still be taking a text while the process
// ends, and static destruction would free the lists under it.
Captured &captured()
{
    static Captured *const texts = new Captured;
    return *texts;
}

std::atomic<bool> capturing{false};

void take(QStringList Captured::*list, const QString &text)
{
    if (!capturing.load())
        return;
    std::lock_guard<std::mutex> lock(captured().mutex);
    (captured().*list) << text;
}

// Connects the process's log and notice channel once each; again only when
// one was made anew (a test that ran the exit teardowns).
void installOnce()
{
    static std::mutex mutex;
    static LogManager *connectedLog = nullptr;
    static PopupManage *connectedPopups = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    qRegisterMetaType<LogManagerData>("LogManagerData");
    LogManager *log = LogManager::instance();
    if (log != connectedLog) {
        QObject::connect(log, &LogManager::logReceived, log,
                         [](LogManagerData data) { take(&Captured::shown, data.text); }, Qt::DirectConnection);
        connectedLog = log;
    }
    PopupManage *popups = PopupManage::instance();
    if (popups != connectedPopups) {
        QObject::connect(popups, &PopupManage::ShowInfomation, popups,
                         [](QString, QString text) { take(&Captured::notices, text); }, Qt::DirectConnection);
        connectedPopups = popups;
    }
}

int countIn(QStringList Captured::*list, const QString &text, int atLeast)
{
    const auto count = [&] {
        std::lock_guard<std::mutex> lock(captured().mutex);
        return (captured().*list).filter(text).size();
    };
    waitFor([&] { return count() >= atLeast; });
    return count();
}

} // namespace

UserTextCapture::UserTextCapture()
{
    installOnce();
    clear();
    capturing.store(true);
}

UserTextCapture::~UserTextCapture()
{
    capturing.store(false);
}

int UserTextCapture::shown(const QString &text, int atLeast) const
{
    return countIn(&Captured::shown, text, atLeast);
}

int UserTextCapture::notices(const QString &text, int atLeast) const
{
    return countIn(&Captured::notices, text, atLeast);
}

void UserTextCapture::clear()
{
    std::lock_guard<std::mutex> lock(captured().mutex);
    captured().shown.clear();
    captured().notices.clear();
}
