#pragma once

#include "support/PlantedPath.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// Makes an engine's notes file unreadable while it exists: something that
// is not a regular file stands at its path (a folder, a link to nothing,
// PlantedPath), which a start can neither read as the file nor take for a
// missing one, its bytes put aside. restore (or the end) puts the file back
// with those bytes, as when a fault that passes (a read error, a full
// table of open files) has passed. What was planted must be found as it
// was left: a start that removed it, or wrote into or through it, fails
// the test. Made and destroyed on one thread.
class UnreadableNotes
{
public:
    explicit UnreadableNotes(QString path, PlantedPath::What what = PlantedPath::Folder)
        : m_path(std::move(path))
        , m_planted{"", what}
    {
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(m_path);
        m_bytes = file.readAll();
        file.close();
        EXPECT_TRUE(QFile::remove(m_path));
        EXPECT_TRUE(m_planted.plant(m_path, m_path + QStringLiteral(".nowhere"), QByteArray()));
    }

    ~UnreadableNotes() { restore(); }

    UnreadableNotes(const UnreadableNotes &) = delete;
    UnreadableNotes &operator=(const UnreadableNotes &) = delete;

    void restore()
    {
        if (m_restored)
            return;
        m_restored = true;
        EXPECT_TRUE(m_planted.standsAt(m_path)) << "what stood in the notes file's place was not left as it was";
        EXPECT_FALSE(QFile::exists(m_path + QStringLiteral(".nowhere"))) << "a note was written through the link";
        if (m_planted.what == PlantedPath::Folder) {
            EXPECT_TRUE(QDir(m_path).isEmpty()) << "the folder in the notes file's place was written into";
        }
        PlantedPath::remove(m_path);
        QFile file(m_path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        EXPECT_EQ(file.write(m_bytes), m_bytes.size());
    }

    // What the file held before it became unreadable.
    const QByteArray &bytes() const { return m_bytes; }

private:
    QString m_path;
    PlantedPath m_planted;
    QByteArray m_bytes;
    bool m_restored = false;
};
