/*
 * Reads an engine's stored orders at its start and holds back the engine's own changes until they
 * are loaded. The first read hands its rows straight to the caller; after a failure,
 * StoredListRead runs the later tries, whose rows wait in members until the list counts as read.
 * Then the rows are armed first and the deferred changes run after them, in the order they came. A
 * read that is given up ends the waiting: changes are then dropped, not kept.
 */
#include "localCondOrder/manager/CondOrderStoredRead.h"

#include "localCondOrder/manager/CondOrderFiringTraits.h"
#include "util/LogManager.h"

#include <easylogging++.h>

#include <utility>

namespace {

template <class Order>
QString engineName()
{
    return CondOrderFiringTraits<Order>::engineName();
}

template <class Order>
StoredListRead::Words wordsOf()
{
    return {engineName<Order>(), QStringLiteral("不会触发"), QStringLiteral("新增、修改或删除") + engineName<Order>(),
            QStringLiteral("，照常触发")};
}

} // namespace

template <class Order>
CondOrderStoredRead<Order>::CondOrderStoredRead(StoredReadRetry::Setup retry, ReadRows readRows, Arm arm)
    : m_readRows(std::move(readRows))
    , m_arm(std::move(arm))
    , m_list(wordsOf<Order>(), std::move(retry), [this] { return readAgain(); },
             [this](bool unread) {
                 // A later try's rows are armed from this callback, not from the try itself, since
                 // unread() must already be false when the deferred changes run.
                 if (!unread)
                     armRead();
             })
{
}

template <class Order>
bool CondOrderStoredRead<Order>::read(Rows *working, Rows *inFlight)
{
    switch (m_readRows(working, inFlight)) {
    case Outcome::Read:
        return true;
    case Outcome::GivenUp:
        // Recorded without readFailed, so this path asks for no later try; defer drops changes
        // from now on.
        m_givenUp = true;
        return false;
    case Outcome::Failed:
        break;
    }
    m_list.readFailed();
    return false;
}

template <class Order>
typename CondOrderStoredRead<Order>::Outcome CondOrderStoredRead<Order>::readAgain()
{
    Rows working;
    Rows inFlight;
    switch (m_readRows(&working, &inFlight)) {
    case Outcome::Failed:
        return Outcome::Failed;
    case Outcome::GivenUp:
        // Nothing is loaded in this run; the trader's own orders work as
        // without stored ones. The changes put off would stand beside
        // stored orders never read: dropped, and said.
        m_givenUp = true;
        // If nothing was waiting, nothing is said here, and the first change that defer drops
        // gives the warning instead.
        m_givenUpSaid = !m_deferred.isEmpty();
        if (!m_deferred.isEmpty())
            StoredListRead::tell(LogLevelWarning, QStringLiteral("已保存的%1本次不再读取：暂缓的%2项自动止盈止损调整不再执行，"
                                                                 "请核对持仓的止损止盈")
                                                      .arg(engineName<Order>())
                                                      .arg(m_deferred.size()));
        m_deferred.clear();
        return Outcome::GivenUp;
    case Outcome::Read:
        break;
    }
    // Armed once the list counts as read: the changes put off then run as
    // changes of read orders, not put off again.
    m_readWorking = working;
    m_readInFlight = inFlight;
    m_armPending = true;
    return Outcome::Read;
}

template <class Order>
void CondOrderStoredRead<Order>::armRead()
{
    // Only a try that read the table sets the flag, so a report without new rows arms nothing, and
    // the same rows are not armed twice.
    if (!m_armPending)
        return;
    m_armPending = false;
    m_arm(std::exchange(m_readWorking, {}), std::exchange(m_readInFlight, {}));
    // The list is copied and cleared before the loop, so a change that calls defer again cannot
    // alter the list being walked.
    const QList<std::function<void()>> deferred = m_deferred;
    m_deferred.clear();
    for (const std::function<void()> &change : deferred)
        change();
}

template <class Order>
bool CondOrderStoredRead<Order>::defer(std::function<void()> change)
{
    // Tested before unread(), as a given-up read must drop the change whatever the list reports.
    // The answer is still true, which tells the caller not to run the change itself.
    if (m_givenUp) {
        if (!m_givenUpSaid) {
            m_givenUpSaid = true;
            const QString text = QStringLiteral("已保存的%1本次未加载：自动止盈止损条件单的调整本次不再执行，"
                                                "以免与未加载的条件单并存而重复平仓；请检查触发记录文件后重新启动程序")
                                     .arg(engineName<Order>());
            LOG(WARNING) << text;
            LogManager::instance()->addLog(LogLevelWarning, text);
        }
        return true;
    }
    if (!m_list.unread())
        return false;
    // Said once: the next ones join the first.
    if (m_deferred.isEmpty()) {
        const QString text = QStringLiteral("已保存的%1尚未从本地数据库读出：自动止盈止损条件单的调整暂缓，读出后按顺序执行")
                                 .arg(engineName<Order>());
        LOG(WARNING) << text;
        LogManager::instance()->addLog(LogLevelWarning, text);
    }
    m_deferred.append(std::move(change));
    return true;
}

template <class Order>
void CondOrderStoredRead<Order>::threadEnding()
{
    // Stopped before the last check; changes still waiting at this point are counted in the log
    // but not run.
    m_list.stop();
    if (m_list.unread())
        LOG(ERROR) << QStringLiteral("%1退出时已保存的%1仍未能读出，暂缓的%2项自动止盈止损调整未执行")
                          .arg(engineName<Order>())
                          .arg(m_deferred.size());
}

// The member bodies stand in this source file, so an engine with another order type needs its own
// line here to link.
template class CondOrderStoredRead<LocalPriceCondOrderModel>;
template class CondOrderStoredRead<LocalTimeCondOrderModel>;
