#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// What the system (inotify) saw happen to the names of one folder, for a
// test that must know what a step did there, and in which order, while it
// did it: a file made, its attributes changed, opened.
class FolderEvents
{
public:
    struct Event
    {
        // The name in the folder; empty for the folder itself.
        QString name;
        // The inotify mask (IN_CREATE, IN_ATTRIB, …).
        std::uint32_t mask = 0;
    };

    // Watches the folder for the events of the mask.
    FolderEvents(const QString &folder, std::uint32_t mask);
    ~FolderEvents();
    FolderEvents(const FolderEvents &) = delete;
    FolderEvents &operator=(const FolderEvents &) = delete;

    bool isValid() const { return m_watch >= 0; }
    // The events seen since the last call, in order.
    QList<Event> take();

private:
    int m_watch = -1;
};
