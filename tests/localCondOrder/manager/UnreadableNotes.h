#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// Makes an engine's notes file unreadable while it exists: a folder stands
// at its path, which a start can neither open nor read as a file, its
// bytes put aside. restore (or the end) puts the file back with those
// bytes, as when a fault that passes (a read error, a full table of open
// files) has passed. The folder must be found as it was left: a start that
// removed it or wrote into it fails the test. Made and destroyed on one
// thread.
class UnreadableNotes
{
public:
    explicit UnreadableNotes(QString path)
        : m_path(std::move(path))
    {
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(m_path);
        m_bytes = file.readAll();
        file.close();
        EXPECT_TRUE(QFile::remove(m_path));
        EXPECT_TRUE(QDir().mkdir(m_path));
    }

    ~UnreadableNotes() { restore(); }

    UnreadableNotes(const UnreadableNotes &) = delete;
    UnreadableNotes &operator=(const UnreadableNotes &) = delete;

    void restore()
    {
        if (m_restored)
            return;
        m_restored = true;
        EXPECT_TRUE(QDir().rmdir(m_path)) << "the folder in the notes file's place was not left as it was";
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        EXPECT_EQ(file.write(m_bytes), m_bytes.size());
    }

    // What the file held before it became unreadable.
    const QByteArray &bytes() const { return m_bytes; }

private:
    QString m_path;
    QByteArray m_bytes;
    bool m_restored = false;
};
