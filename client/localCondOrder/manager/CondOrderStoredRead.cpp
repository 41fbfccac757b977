#include "localCondOrder/manager/CondOrderStoredRead.h"

#include "localCondOrder/manager/CondOrderFiringTraits.h"
#include "localCondOrder/manager/TraderNotice.h"
#include "util/LogManager.h"

#include <easylogging++.h>

namespace {

template <class Order>
QString engineName()
{
    return CondOrderFiringTraits<Order>::engineName();
}

template <class Order>
void say(LogDataLevel level, const QString &text)
{
    TraderNotice::tell(engineName<Order>(), level, text);
}

} // namespace

template <class Order>
CondOrderStoredRead<Order>::CondOrderStoredRead(StoredReadRetry::Setup retry, ReadRows readRows, Arm arm)
    : m_readRows(std::move(readRows))
    , m_arm(std::move(arm))
    , m_retry(std::move(retry), [this] { return readAgain(); })
{
}

template <class Order>
bool CondOrderStoredRead<Order>::read(Rows *working, Rows *inFlight)
{
    switch (m_readRows(working, inFlight)) {
    case Outcome::Read:
        return true;
    case Outcome::GivenUp:
        m_givenUp = true;
        return false;
    case Outcome::Failed:
        break;
    }
    m_unread = true;
    say<Order>(LogLevelError,
               QStringLiteral("%1未能从本地数据库读出：已保存的%1暂未加载，不会触发；程序将定时重新读取，读出后即加载，"
                              "无需重新启动程序；读出前不能新增、修改或删除%1")
                   .arg(engineName<Order>()));
    m_retry.failed();
    return false;
}

template <class Order>
bool CondOrderStoredRead<Order>::readAgain()
{
    Rows working;
    Rows inFlight;
    switch (m_readRows(&working, &inFlight)) {
    case Outcome::Failed:
        return false;
    case Outcome::GivenUp:
        // Nothing is loaded in this run; the trader's own orders work as
        // without stored ones. The changes put off would stand beside
        // stored orders never read: dropped, and said.
        m_unread = false;
        m_givenUp = true;
        m_givenUpSaid = !m_deferred.isEmpty();
        if (!m_deferred.isEmpty())
            say<Order>(LogLevelWarning, QStringLiteral("已保存的%1本次不再读取：暂缓的%2项自动止盈止损调整不再执行，"
                                                       "请核对持仓的止损止盈")
                                            .arg(engineName<Order>())
                                            .arg(m_deferred.size()));
        m_deferred.clear();
        return true;
    case Outcome::Read:
        break;
    }
    m_unread = false;
    m_arm(working, inFlight);
    const QList<std::function<void()>> deferred = m_deferred;
    m_deferred.clear();
    for (const std::function<void()> &change : deferred)
        change();
    say<Order>(LogLevelInfo, QStringLiteral("%1已从本地数据库读出（此前%2秒未能读取）：已保存的%1现已加载，照常触发")
                                 .arg(engineName<Order>())
                                 .arg(m_retry.failingSecs()));
    return true;
}

template <class Order>
QString CondOrderStoredRead<Order>::refusal(const QString &what) const
{
    if (!m_unread)
        return QString();
    const QString text = QStringLiteral("已保存的%1尚未从本地数据库读出，暂不能%2：读出后再试").arg(engineName<Order>(), what);
    LOG(WARNING) << text;
    return text;
}

template <class Order>
bool CondOrderStoredRead<Order>::defer(std::function<void()> change)
{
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
    if (!m_unread)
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
    m_retry.stop();
    if (m_unread)
        LOG(ERROR) << QStringLiteral("%1退出时已保存的%1仍未能读出，暂缓的%2项自动止盈止损调整未执行")
                          .arg(engineName<Order>())
                          .arg(m_deferred.size());
}

template class CondOrderStoredRead<LocalPriceCondOrderModel>;
template class CondOrderStoredRead<LocalTimeCondOrderModel>;
