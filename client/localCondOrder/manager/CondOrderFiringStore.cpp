/*
 * Stores the order rows of a firing engine and holds in memory those the database refuses until a
 * later write takes them. Rows arrive as a batch of marks, as single rows or as kept rows; a
 * refused batch or flush goes through refused(), which tells of the refusal and sets the retry
 * timer, and a success through stored(), which clears the notes. Kept rows go ahead of a newer
 * single row, so that an order's latest state wins.
 */
#include "localCondOrder/manager/CondOrderFiringStore.h"

#include "localCondOrder/manager/CondOrderFiringTraits.h"
#include "util/DataDirectory.h"
#include "util/LogManager.h"

#include <QStringList>
#include <QTimer>

#include <easylogging++.h>

// The pace reads its pauses from m_setup, as the parameter has been moved from by then; m_setup
// must therefore be declared before it.
template <class Order>
CondOrderFiringStore<Order>::CondOrderFiringStore(Setup setup)
    : m_setup(std::move(setup))
    , m_journal(&CondOrderFiringTraits<Order>::storeAll)
    , m_pace(m_setup.pauses)
    , m_notes(DataDirectory::filePath(CondOrderFiringTraits<Order>::table() + QStringLiteral(".unstored")))
{
}

template <class Order>
bool CondOrderFiringStore<Order>::storeMarks(const Rows &marks)
{
    if (!mayTry())
        return false;
    // Taken before the write, as a success empties the journal: with 7 kept and marks 3 and 5, the
    // notes of all three are cleared.
    QSet<int> ids = m_journal.keptIds();
    for (const Order &mark : marks)
        ids.insert(mark.id);
    if (!m_journal.write(marks)) {
        refused();
        return false;
    }
    stored(ids);
    return true;
}

template <class Order>
void CondOrderFiringStore<Order>::keep(const Order &row)
{
    // The order's latest state: what was kept of it before would only be
    // written over (a refused mark no longer holds back its settlement).
    m_journal.supersede(row.id);
    const bool first = m_journal.keep(row);
    if (m_pace.refusing())
        retryLater();
    // Stored once the reports already handed over are handled, together
    // with the rows they settle in turn.
    else if (first)
        m_setup.inbox->post([this] { flush(); });
}

template <class Order>
bool CondOrderFiringStore<Order>::write(const Order &row)
{
    if (m_journal.holdsRows() && mayTry())
        flush();
    // A refusal here neither keeps the row nor counts for the pace: the caller learns of it by the
    // false and must keep the row itself.
    if (!CondOrderFiringTraits<Order>::storeOne(row))
        return false;
    // Must come before the flush below, which would otherwise write an older kept state over this
    // row.
    m_journal.supersede(row.id);
    // The database takes writes again: what it refused goes now.
    if (m_pace.refusing())
        flush();
    stored({row.id});
    return true;
}

template <class Order>
bool CondOrderFiringStore<Order>::flush()
{
    if (!m_journal.holdsRows())
        return true;
    const QSet<int> ids = m_journal.keptIds();
    if (!m_journal.flush()) {
        refused();
        return false;
    }
    stored(ids);
    return true;
}

template <class Order>
void CondOrderFiringStore<Order>::refused()
{
    // Each kept row once, not at every try.
    for (const Order &row : m_journal.kept()) {
        if (m_toldUnstored.contains(row.id))
            continue;
        m_toldUnstored.insert(row.id);
        LOG(ERROR) << QStringLiteral("合约：%1,因触发引起的修改ID为%2的%3状态时出错...")
                          .arg(row.instrumentId)
                          .arg(row.id)
                          .arg(CondOrderFiringTraits<Order>::engineName());
    }
    if (m_pace.refused(nowMs())) {
        const QString text = QStringLiteral("%1的状态未能写入本地数据库（磁盘已满或数据库文件不可写），"
                                            "已保留在内存中，数据库可写时补写")
                                 .arg(CondOrderFiringTraits<Order>::engineName());
        LOG(ERROR) << text;
        LogManager::instance()->addLog(LogLevelError, text);
    }
    // With no row kept a timer would have nothing to write.
    if (m_journal.holdsRows())
        retryLater();
}

template <class Order>
void CondOrderFiringStore<Order>::stored(const QSet<int> &ids)
{
    m_notes.clear(ids);
    m_toldUnstored -= ids;
    // One row stored does not end the outage while others are still kept.
    if (m_journal.holdsRows())
        return;
    const qint64 lasted = m_pace.taken(nowMs());
    if (lasted < 0)
        return;
    const QString text = QStringLiteral("%1的状态已能写入本地数据库，保留的状态均已写入（此前%2秒无法写入）")
                             .arg(CondOrderFiringTraits<Order>::engineName())
                             .arg(lasted / 1000);
    LOG(INFO) << text;
    LogManager::instance()->addLog(LogLevelInfo, text);
}

template <class Order>
void CondOrderFiringStore<Order>::retryLater()
{
    if (!m_retry) {
        m_retry = new QTimer(m_setup.inbox);
        m_retry->setSingleShot(true);
        QObject::connect(m_retry, &QTimer::timeout, m_retry, [this] { flush(); });
    }
    // A running timer is not started again, or frequent new rows would keep putting the retry off.
    if (!m_retry->isActive())
        m_retry->start(int(m_pace.pauseMs()));
}

template <class Order>
void CondOrderFiringStore<Order>::keepNotesOf(const QSet<int> &ids)
{
    // Clears the notes of the other orders: with 3, 5 and 8 noted and ids holding 5, only 5 stays.
    m_notes.clear(m_notes.ids() - ids);
}

template <class Order>
void CondOrderFiringStore<Order>::threadEnding()
{
    delete m_retry;
    m_retry = nullptr;
    // Written whatever the pause says, and through the journal directly, as flush() would set a
    // new timer on failure.
    const QSet<int> ids = m_journal.keptIds();
    if (ids.isEmpty() || m_journal.flush()) {
        if (!ids.isEmpty())
            stored(ids);
        m_notes.end();
        return;
    }
    QStringList unstored;
    for (int id : ids) {
        // A note in memory alone holds nothing at the next start.
        const UnstoredFirings::Note *note = m_notes.onDisk() ? m_notes.noteOf(id) : nullptr;
        // Deleted only where the database shows its partner taken.
        const bool deleted =
            note && note->kind == UnstoredFirings::Kind::PartnerTaken && !ids.contains(note->partner);
        // If 7 is noted with partner 4 and 4 is unstored too, the next start cannot see 4 taken,
        // so 7 is announced as paused.
        unstored << QString::number(id)
                + (!note ? QString() : deleted ? QStringLiteral("（下次启动时删除）") : QStringLiteral("（下次启动时暂停）"));
    }
    LOG(ERROR) << QStringLiteral("%1退出时仍未能写入本地数据库的状态：ID %2")
                      .arg(CondOrderFiringTraits<Order>::engineName(), unstored.join(QStringLiteral("、")));
}

// The members are defined in this source file, so other order types would not link without a line
// here.
template class CondOrderFiringStore<LocalPriceCondOrderModel>;
template class CondOrderFiringStore<LocalTimeCondOrderModel>;
