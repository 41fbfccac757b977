#include "InstallJournal.h"

#include "PackageInstaller.h"

#include "platform/DurableFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

struct StepName
{
    InstallJournal::Step step;
    const char *name;
};

constexpr StepName kStepNames[] = {
    {InstallJournal::Step::MakeFolder, "mkdir"},
    {InstallJournal::Step::BackUp, "backup"},
    {InstallJournal::Step::Place, "place"},
    {InstallJournal::Step::Commit, "commit"},
};

QByteArray nameOf(InstallJournal::Step step)
{
    for (const StepName &entry : kStepNames) {
        if (entry.step == step)
            return entry.name;
    }
    return QByteArray();
}

bool stepNamed(const QByteArray &name, InstallJournal::Step *step)
{
    for (const StepName &entry : kStepNames) {
        if (name == entry.name) {
            *step = entry.step;
            return true;
        }
    }
    return false;
}

QString parentOf(const QString &path)
{
    return QFileInfo(path).path();
}

} // namespace

InstallJournal::InstallJournal(const QString &installDir, const QString &stagingDir)
    : m_installDir(installDir)
    , m_stagingDir(stagingDir)
{
}

QString InstallJournal::stagedFile(const QString &name) const
{
    return tempFolder() + QLatin1Char('/') + name;
}

QString InstallJournal::backupFile(const QString &name) const
{
    return backupFolder() + QLatin1Char('/') + name;
}

QString InstallJournal::installedFile(const QString &name) const
{
    return m_installDir + QLatin1Char('/') + name;
}

QString InstallJournal::tempFolder() const
{
    return m_stagingDir + QStringLiteral("/temp");
}

QString InstallJournal::backupFolder() const
{
    return m_stagingDir + QStringLiteral("/backup");
}

QString InstallJournal::journalFile() const
{
    return m_stagingDir + QStringLiteral("/journal");
}

bool InstallJournal::fail(const QString &text)
{
    m_error = text;
    return false;
}

void InstallJournal::checkpoint()
{
    if (onCheckpoint)
        onCheckpoint();
}

bool InstallJournal::begin()
{
    QString error;
    // The journal's own name must be on disk before any record counts.
    if (!DurableFiles::appendSynced(journalFile(), QByteArray(), &error)
        || !DurableFiles::sync(m_stagingDir, &error))
        return fail(QStringLiteral("无法写入安装记录%1:%2").arg(journalFile(), error));
    m_exists = true;
    return true;
}

bool InstallJournal::record(Step step, const QString &name)
{
    QByteArray line = nameOf(step);
    if (!name.isEmpty())
        line += ' ' + name.toUtf8().toPercentEncoding("/");
    QString error;
    if (!DurableFiles::appendSynced(journalFile(), line + '\n', &error))
        return fail(QStringLiteral("无法写入安装记录%1:%2").arg(journalFile(), error));
    m_records.append({step, name});
    m_committed = step == Step::Commit;
    checkpoint();
    return true;
}

bool InstallJournal::load()
{
    m_records.clear();
    m_committed = false;
    m_exists = DurableFiles::exists(journalFile());
    if (!m_exists)
        return true;
    QFile file(journalFile());
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取安装记录%1:%2").arg(file.fileName(), file.errorString()));
    QList<QByteArray> lines = file.readAll().split('\n');
    // What follows the last line break is a record cut short.
    lines.removeLast();
    for (const QByteArray &line : qAsConst(lines)) {
        const int space = line.indexOf(' ');
        Step step = Step::Commit;
        const QString name = space < 0 ? QString()
                                       : QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(space + 1)));
        // Every name is one the installer took: a record that says otherwise
        // is not acted on.
        if (!stepNamed(space < 0 ? line : line.left(space), &step) || (step == Step::Commit) != (space < 0)
            || (step != Step::Commit && !PackageInstaller::isSafeEntryName(name)))
            return fail(QStringLiteral("安装记录%1已损坏:%2")
                                .arg(file.fileName(), QString::fromLatin1(line.toPercentEncoding(" "))));
        m_records.append({step, name});
        m_committed = step == Step::Commit;
    }
    return true;
}

bool InstallJournal::hasBackUp(const QString &name) const
{
    for (const Record &record : m_records) {
        if (record.step == Step::BackUp && record.name == name)
            return true;
    }
    return false;
}

bool InstallJournal::undoPlace(const QString &name, QSet<QString> *touched)
{
    // Still staged: the installation's file was never replaced.
    if (DurableFiles::exists(stagedFile(name)))
        return true;
    const QString target = installedFile(name);
    touched->insert(parentOf(target));
    QString error;
    if (hasBackUp(name)) {
        // Gone from the backup: an earlier rollback put it back.
        if (!DurableFiles::exists(backupFile(name)))
            return true;
        if (DurableFiles::rename(backupFile(name), target, &error))
            return true;
    } else if (!DurableFiles::exists(target) || DurableFiles::remove(target, &error)) {
        return true;
    }
    m_notRestored.append(name);
    return fail(QStringLiteral("无法恢复%1:%2").arg(target, error));
}

bool InstallJournal::undoMakeFolder(const QString &name, QSet<QString> *touched)
{
    const QString folder = installedFile(name);
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink())
        return true;
    touched->insert(parentOf(folder));
    QString error;
    if (DurableFiles::removeFolder(folder, &error))
        return true;
    m_notRestored.append(name + QLatin1Char('/'));
    return fail(QStringLiteral("无法删除文件夹%1:%2").arg(folder, error));
}

bool InstallJournal::rollBack()
{
    m_notRestored.clear();
    m_error.clear();
    QSet<QString> touched;
    QStringList reasons;
    for (auto it = m_records.crbegin(); it != m_records.crend(); ++it) {
        bool undone = true;
        if (it->step == Step::Place)
            undone = undoPlace(it->name, &touched);
        else if (it->step == Step::MakeFolder)
            undone = undoMakeFolder(it->name, &touched);
        if (!undone)
            reasons.append(m_error);
        checkpoint();
    }
    for (const QString &folder : qAsConst(touched)) {
        QString error;
        if (DurableFiles::exists(folder) && !DurableFiles::sync(folder, &error))
            reasons.append(QStringLiteral("无法写入磁盘%1:%2").arg(folder, error));
    }
    m_error = reasons.join(QLatin1Char('\n'));
    return reasons.isEmpty();
}
