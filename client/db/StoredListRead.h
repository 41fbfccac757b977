#pragma once

#include "db/StoredReadRetry.h"
#include "util/LogManagerData.h"

#include <QString>

#include <atomic>
#include <functional>

// A list the client keeps in the local database (the stored accounts, the
// custom brokers, the risk settings, the watch list, the price, time and grid
// orders, the automatic stop settings) as its owner reads it at a start. A
// read the database refuses (another program holding the file past the busy
// wait, the table missing, a damaged file) is no empty table: nothing is
// taken for the list, the trader is told, and the read is tried again at the
// database's pace (StoredReadRetry) until it reads. Meanwhile the owner
// refuses every change that would write beside or over what it never read
// (refusal gives the words), and every view of the list shows a row
// "未加载" with notLoadedText beside it. The trader is told again once a
// later try reads.
//
// Every list goes through this one rule, with its own names in Words: the
// trader reads one form of words whichever list it is.
//
// The tries run on a thread that may wait on the database, never the GUI
// thread: the store thread (LocalStore) for the lists the GUI shows and
// changes, an engine's own thread for its orders. Threads: start,
// readFailed, the tries and stop on the reader's thread (the context of the
// retry's setup); unread, refusal and the words from any thread.
class StoredListRead
{
public:
    struct Words
    {
        // The list as the trader names it ("交易账户").
        QString what;
        // What holds while it is not read ("不会触发").
        QString meanwhile;
        // What the owner refuses until then ("新增、修改或删除交易账户").
        QString refused;
        // Said after "现已加载" once a later try read it ("，照常触发"); may
        // be empty.
        QString afterRead;
    };

    enum class Outcome
    {
        // Read and taken on.
        Read,
        // The database refused it: tried again.
        Failed,
        // Not to be read in this run (the owner told why): no more tries.
        GivenUp,
    };
    // One try: takes on what it read when it read.
    using Read = std::function<Outcome()>;
    // The list became unread (true) or was read, or given up, after all
    // (false); on the reader's thread, a read told after it.
    using Changed = std::function<void(bool unread)>;

    // What a view of a list shows where the rows not read would be.
    static QString notLoadedMark() { return QStringLiteral("未加载"); }

    StoredListRead(Words words, StoredReadRetry::Setup retry, Read read, Changed changed = {});
    StoredListRead(const StoredListRead &) = delete;
    StoredListRead &operator=(const StoredListRead &) = delete;

    // The start's read; whether it read. Otherwise the trader is told and
    // the tries begin, unless it was given up.
    bool start();
    // The owner made the start's try itself and the database refused it:
    // as start after a refused try.
    void readFailed();
    bool unread() const { return m_unread.load(std::memory_order_acquire); }
    // The words of a refused change while unread (change: "新增账户880001",
    // logged); empty once read.
    QString refusal(const QString &change) const;
    // Whether the change is refused, its words then in *words (when given).
    bool refuses(const QString &change, QString *words) const;
    // What a view shows beside "未加载" while unread.
    QString notLoadedText() const;
    // How long the reads have failed, in seconds (reader's thread).
    qint64 failingSecs() const { return m_retry.failingSecs(); }
    // No more tries (the reader's thread ends).
    void stop() { m_retry.stop(); }

    // How the database's refusals of stored lists reach the trader: the file
    // log, the log view and a notice. Any thread.
    static void tell(LogDataLevel level, const QString &text);

private:
    // A later try; true when no more are due.
    bool tryAgain();
    void setUnread(bool unread);

    const Words m_words;
    const Read m_read;
    const Changed m_changed;
    StoredReadRetry m_retry;
    std::atomic<bool> m_unread{false};
};
