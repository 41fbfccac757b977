/*
 * Keeps one inotify descriptor for one folder, opened non-blocking in the constructor, so that
 * take() drains what the kernel has queued and returns without waiting. When the watch cannot be
 * made, m_watch is -1 and take() returns an empty list.
 */
#include "support/FolderEvents.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

FolderEvents::FolderEvents(const QString &folder, std::uint32_t mask)
    : m_watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_watch >= 0 && ::inotify_add_watch(m_watch, QFile::encodeName(folder).constData(), mask) < 0) {
        ::close(m_watch);
        m_watch = -1;
    }
}

FolderEvents::~FolderEvents()
{
    if (m_watch >= 0)
        ::close(m_watch);
}

QList<FolderEvents::Event> FolderEvents::take()
{
    QList<Event> events;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t got = m_watch < 0 ? -1 : ::read(m_watch, buffer, sizeof buffer);
        if (got <= 0)
            return events;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            events.append({QString::fromLocal8Bit(event->len ? event->name : ""), event->mask});
            // Records vary in length: the name's bytes follow the fixed part.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}
