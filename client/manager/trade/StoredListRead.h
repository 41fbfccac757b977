#pragma once

#include "db/StoreRetryPace.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class PostedCalls;

// A list a start reads from the local database (the stored accounts, the
// custom brokers, the risk settings) that the database may refuse (another
// program holding the file past the busy wait): a refused read is no empty
// table. It is tried again at the database's retry pace (StoreRetryPace)
// until it reads; meanwhile its owner refuses whatever would write beside or
// over what it never read (refusal gives the words). The trader is told when
// the start's read fails and when a later try reads (then read is emitted).
//
// Threads: made, started and owned on the owner's thread (the GUI thread),
// where the owner's apply runs. Each later try reads on a pool thread, as a
// refused read waits out the busy wait, which the GUI thread must not.
class StoredListRead : public QObject
{
    Q_OBJECT

public:
    // What a read that succeeded hands its owner: applies what was read, on
    // the owner's thread.
    using Apply = std::function<void()>;
    // One read; empty when the database refused it (logged there). Runs on
    // the owner's thread at the start and on a pool thread at later tries,
    // so it touches nothing of its owner but through the Apply it returns.
    using Read = std::function<Apply()>;

    struct Words
    {
        // The list as the trader names it ("交易账户").
        QString what;
        // What holds until it reads, and what the owner refuses meanwhile.
        QString meanwhile;
    };

    StoredListRead(Words words, Read read, QObject *parent);
    ~StoredListRead() override;

    // The start's read, at once: applied when it reads; otherwise the trader
    // is told and the tries begin. Whether it read.
    bool start();
    bool unread() const { return m_unread; }
    // The words of a refusal while unread ("不能新增账户880001").
    QString refusal(const QString &refused) const;

    // Tests shorten the pauses; set before start.
    void setPauses(StoreRetryPace::Pauses pauses);

signals:
    // A try after a refused read read the list, and it was applied.
    void read();

private:
    void tryOnPool();
    void tried(const Apply &apply, int generation);
    void refusedNow();
    static void tell(int level, const QString &text);

    const Words m_words;
    const Read m_read;
    StoreRetryPace m_pace{StoreRetryPace::Pauses{}};
    QElapsedTimer m_clock;
    QTimer m_timer;
    PostedCalls *m_calls = nullptr;
    bool m_unread = false;
    // Raised by every start: a try still on its way from before is stale.
    int m_generation = 0;
};
