/*
 * Runs a stored list's first read on the owner's thread and, when it yields no Apply, repeats it
 * on pool threads until one succeeds. A single-shot timer paces the tries, and each result is
 * posted back to the owner's thread, where tried applies it or arms the timer again. m_unread and
 * m_generation are touched on the owner's thread alone, so they need no lock.
 */
#include "manager/trade/StoredListRead.h"

#include "util/LogManager.h"
#include "util/PooledTask.h"
#include "util/PopupManage.h"
#include "util/PostedCalls.h"

#include <easylogging++.h>

StoredListRead::StoredListRead(Words words, Read read, QObject *parent)
    : QObject(parent)
    , m_words(std::move(words))
    , m_read(std::move(read))
    , m_calls(new PostedCalls(this))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &StoredListRead::tryOnPool);
}

StoredListRead::~StoredListRead() = default;

void StoredListRead::setPauses(StoreRetryPace::Pauses pauses)
{
    m_pace = StoreRetryPace(pauses);
}

bool StoredListRead::start()
{
    ++m_generation;
    m_timer.stop();
    const Apply apply = m_read();
    if (!apply) {
        // Told only on the change to unread: a second start that fails while still unread stays
        // silent and just arms the timer.
        if (!m_unread) {
            m_unread = true;
            tell(LogLevelError, tr("%1未能从本地数据库读出（数据库可能被其他程序占用）：%2；程序将自动重试")
                                    .arg(m_words.what, m_words.meanwhile));
        }
        refusedNow();
        return false;
    }
    m_pace.taken(m_clock.elapsed());
    m_unread = false;
    apply();
    return true;
}

QString StoredListRead::refusal(const QString &refused) const
{
    return tr("%1尚未从本地数据库读出（正在自动重试），%2").arg(m_words.what, refused);
}

void StoredListRead::refusedNow()
{
    m_pace.refused(m_clock.elapsed());
    m_timer.start(int(m_pace.pauseMs()));
}

void StoredListRead::tryOnPool()
{
    const PostedCalls::Poster back = m_calls->poster();
    const Read read = m_read;
    const int generation = m_generation;
    // The answer runs only while the calls are open, so while this lives.
    PooledTask::start([this, read, back, generation] {
        const Apply apply = read();
        back([this, apply, generation] { tried(apply, generation); });
    });
}

void StoredListRead::tried(const Apply &apply, int generation)
{
    // A start made after this try left has raised the generation, so its older result must not be
    // applied over the newer read, nor arm a second round.
    if (generation != m_generation || !m_unread)
        return;
    if (!apply) {
        refusedNow();
        return;
    }
    m_pace.taken(m_clock.elapsed());
    // Cleared before apply, so whatever apply sets off already finds the list read.
    m_unread = false;
    apply();
    tell(LogLevelInfo, tr("%1已从本地数据库读出，现已加载").arg(m_words.what));
    emit read();
}

void StoredListRead::tell(int level, const QString &text)
{
    if (level == LogLevelError)
        LOG(ERROR) << text;
    else
        LOG(INFO) << text;
    LogManager::instance()->addLog(level, text);
    emit PopupManage::instance()->ShowInfomation(tr("本地数据库"), text);
}
