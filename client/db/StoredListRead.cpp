/*
 * Reads a stored list through the m_read callback and, while that fails, keeps an unread flag that
 * makes refusal() and refuses() turn changes away. start() makes the first attempt; a failure goes
 * to readFailed(), which hands over to m_retry, whose callback is tryAgain(). Changes of the flag
 * pass through setUnread(), which reports them to m_changed.
 */
#include "db/StoredListRead.h"

#include "util/LogManager.h"
#include "util/PopupManage.h"

#include <easylogging++.h>

StoredListRead::StoredListRead(Words words, StoredReadRetry::Setup retry, Read read, Changed changed)
    : m_words(std::move(words))
    , m_read(std::move(read))
    , m_changed(std::move(changed))
    , m_retry(std::move(retry), [this] { return tryAgain(); })
{
}

bool StoredListRead::start()
{
    switch (m_read()) {
    case Outcome::Read:
        setUnread(false);
        return true;
    case Outcome::GivenUp:
        // Giving up also clears the flag, so changes are not refused afterwards, although false
        // tells the caller that nothing was read.
        setUnread(false);
        return false;
    case Outcome::Failed:
        break;
    }
    readFailed();
    return false;
}

void StoredListRead::readFailed()
{
    // Only the first failure of a run is told to the user; m_retry hears of each one.
    if (!unread()) {
        const QString meanwhile = m_words.meanwhile.isEmpty() ? QString() : QStringLiteral("，") + m_words.meanwhile;
        tell(LogLevelError, QStringLiteral("%1未能从本地数据库读出：已保存的%1暂未加载%2；程序将定时重新读取，读出后即加载，"
                                           "无需重新启动程序；读出前不能%3")
                                .arg(m_words.what, meanwhile, m_words.refused));
        setUnread(true);
    }
    m_retry.failed();
}

bool StoredListRead::tryAgain()
{
    switch (m_read()) {
    case Outcome::Failed:
        return false;
    case Outcome::GivenUp:
        setUnread(false);
        // Returns true as a successful read does, but without the message that the list is loaded.
        return true;
    case Outcome::Read:
        break;
    }
    setUnread(false);
    tell(LogLevelInfo, QStringLiteral("%1已从本地数据库读出（此前%2秒未能读取）：已保存的%1现已加载%3")
                           .arg(m_words.what)
                           .arg(m_retry.failingSecs())
                           .arg(m_words.afterRead));
    return true;
}

void StoredListRead::setUnread(bool unread)
{
    // exchange() yields the old value in the same atomic step, so when two callers set the same
    // value only one of them runs m_changed.
    if (m_unread.exchange(unread, std::memory_order_acq_rel) == unread)
        return;
    if (m_changed)
        m_changed(unread);
}

QString StoredListRead::refusal(const QString &change) const
{
    if (!unread())
        return QString();
    const QString text = QStringLiteral("已保存的%1尚未从本地数据库读出，暂不能%2：读出后再试").arg(m_words.what, change);
    // Each call while unread writes a warning, and refuses() comes through here too, so neither
    // suits frequent polling; unread() does.
    LOG(WARNING) << text;
    return text;
}

bool StoredListRead::refuses(const QString &change, QString *words) const
{
    const QString text = refusal(change);
    if (text.isEmpty())
        return false;
    // The caller may pass null for words; they are left untouched when nothing is refused.
    if (words)
        *words = text;
    return true;
}

QString StoredListRead::notLoadedText() const
{
    return QStringLiteral("已保存的%1未能从本地数据库读出，暂未加载").arg(m_words.what);
}

void StoredListRead::tell(LogDataLevel level, const QString &text)
{
    if (level == LogLevelError)
        LOG(ERROR) << text;
    else
        LOG(INFO) << text;
    LogManager::instance()->addLog(level, text);
    emit PopupManage::instance()->ShowInfomation(QStringLiteral("本地数据库"), text);
}
