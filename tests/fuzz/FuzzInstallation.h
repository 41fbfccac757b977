#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

// An installation folder for the Updater's targets, made afresh for every
// input, beside a file that must outlive each one: whatever a package or a
// journal names, nothing outside the installation is touched. Kept in
// memory (/dev/shm) where the machine has it, as the Updater forces every
// step to disk.
class FuzzInstallation
{
public:
    FuzzInstallation()
        : m_root(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/vk-fuzz-XXXXXX")
                                                           : QDir::tempPath() + QStringLiteral("/vk-fuzz-XXXXXX"))
    {
        if (!m_root.isValid())
            std::abort();
        QFile outside(m_root.filePath(QStringLiteral("outside")));
        if (!outside.open(QIODevice::WriteOnly) || outside.write("kept") != 4)
            std::abort();
    }

    QString path() const { return m_root.filePath(QStringLiteral("install")); }

    // A new, empty installation.
    void renew()
    {
        QDir(path()).removeRecursively();
        if (!QDir().mkpath(path()))
            std::abort();
    }

    // A path below the installation, made with its folders, holding `bytes`.
    void put(const QString &relative, const QByteArray &bytes)
    {
        const QString file = path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            std::abort();
    }

    // Stops the run when the file beside the installation changed.
    void checkOutside() const
    {
        QFile outside(m_root.filePath(QStringLiteral("outside")));
        if (!outside.open(QIODevice::ReadOnly) || outside.readAll() != "kept"
            || QDir(m_root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() != 2)
            std::abort();
    }

private:
    QTemporaryDir m_root;
};
