#include "InstallJournal.h"

#include "PackageInstaller.h"

#include "platform/DurableFiles.h"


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

QByteArray encodedName(const QString &name)
{
    return name.toUtf8().toPercentEncoding("/");
}

// The name a record holds, read whole: a NUL stays in it, to be refused,
// where reading up to it would name another file. Empty unless it is UTF-8
// and a name the installer could have taken.
QString decodedName(const QByteArray &encoded)
{
    const QByteArray raw = QByteArray::fromPercentEncoding(encoded);
    const QString name = QString::fromUtf8(raw.constData(), raw.size());
    if (name.toUtf8() != raw || !PackageInstaller::isSafeEntryName(name))
        return QString();
    return name;
}

QString parentOf(const QString &relative)
{
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relative.left(slash);
}

} // namespace

InstallJournal::InstallJournal(DurableFiles &files, const QString &stagingName)
    : m_files(files)
    , m_stagingName(stagingName)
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

QString InstallJournal::tempFolder() const
{
    return m_stagingName + QStringLiteral("/temp");
}

QString InstallJournal::backupFolder() const
{
    return m_stagingName + QStringLiteral("/backup");
}

QString InstallJournal::journalFile() const
{
    return m_stagingName + QStringLiteral("/journal");
}

QString InstallJournal::downloadFile() const
{
    return m_stagingName + QStringLiteral("/update.zip.download");
}

QString InstallJournal::packageFile() const
{
    return m_stagingName + QStringLiteral("/update.zip");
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
    if (!m_files.appendSynced(journalFile(), QByteArray(), &error) || !m_files.sync(m_stagingName, &error))
        return fail(QStringLiteral("无法写入安装记录%1:%2").arg(m_files.pathOf(journalFile()), error));
    m_exists = true;
    m_size = 0;
    return true;
}

bool InstallJournal::record(Step step, const QString &name)
{
    QByteArray line = nameOf(step);
    if (!name.isEmpty())
        line += ' ' + encodedName(name);
    line += '\n';
    QString error;
    if (!m_files.appendSynced(journalFile(), line, &error)) {
        // The line may be in the file though its sync failed: a commit that
        // is not sure to be on disk must not be believed by the next start
        // after a rollback, nor anything appended to a half line.
        QString cutError;
        if (!m_files.truncateSynced(journalFile(), m_size, &cutError)) {
            m_commitUncertain = step == Step::Commit;
            error += QStringLiteral("；无法撤下这条记录:") + cutError;
        }
        return fail(QStringLiteral("无法写入安装记录%1:%2").arg(m_files.pathOf(journalFile()), error));
    }
    m_size += line.size();
    m_records.append({step, name});
    m_committed = step == Step::Commit;
    checkpoint();
    return true;
}

bool InstallJournal::load()
{
    m_records.clear();
    m_committed = false;
    DurableFiles::Entry entry;
    QString error;
    if (!m_files.stat(journalFile(), &entry, &error))
        return fail(QStringLiteral("无法读取安装记录%1:%2").arg(m_files.pathOf(journalFile()), error));
    m_exists = entry.kind != DurableFiles::Kind::Missing;
    if (!m_exists)
        return true;
    QByteArray text;
    if (!m_files.read(journalFile(), kMaxJournalBytes, &text, &error))
        return fail(QStringLiteral("无法读取安装记录%1:%2").arg(m_files.pathOf(journalFile()), error));
    return readRecords(text);
}

bool InstallJournal::readRecords(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    // What follows the last line break is a record cut short.
    lines.removeLast();
    for (const QByteArray &line : qAsConst(lines)) {
        const int space = line.indexOf(' ');
        Step step = Step::Commit;
        const QString name = space < 0 ? QString() : decodedName(line.mid(space + 1));
        // Every name is one the installer took: a record that says otherwise
        // is not acted on.
        if (!stepNamed(space < 0 ? line : line.left(space), &step) || (step == Step::Commit) != (space < 0)
            || (step != Step::Commit && name.isEmpty()))
            return fail(QStringLiteral("安装记录%1已损坏:%2")
                            .arg(m_files.pathOf(journalFile()), QString::fromLatin1(line.toPercentEncoding(" "))));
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

bool InstallJournal::notRestored(const QString &entry, const QString &reason)
{
    m_notRestored.append(entry);
    return fail(reason);
}

bool InstallJournal::undoPlace(const QString &name, QSet<QString> *touched)
{
    const auto refuse = [this, &name](const QString &error) {
        return notRestored(name, QStringLiteral("无法恢复%1:%2").arg(m_files.pathOf(name), error));
    };
    QString error;
    DurableFiles::Entry staged;
    if (!m_files.stat(stagedFile(name), &staged, &error))
        return refuse(error);
    // Still staged: the installation's file was never replaced.
    if (staged.kind != DurableFiles::Kind::Missing)
        return true;
    touched->insert(parentOf(name));
    if (hasBackUp(name)) {
        DurableFiles::Entry kept;
        if (!m_files.stat(backupFile(name), &kept, &error))
            return refuse(error);
        // Gone from the backup: an earlier rollback put it back.
        if (kept.kind == DurableFiles::Kind::Missing || m_files.rename(backupFile(name), name, &error))
            return true;
        return refuse(error);
    }
    DurableFiles::Entry target;
    if (!m_files.stat(name, &target, &error))
        return refuse(error);
    if (target.kind == DurableFiles::Kind::Missing || m_files.remove(name, &error))
        return true;
    return refuse(error);
}

bool InstallJournal::undoMakeFolder(const QString &name, QSet<QString> *touched)
{
    QString error;
    DurableFiles::Entry folder;
    bool notEmpty = false;
    if (m_files.stat(name, &folder, &error)) {
        if (folder.kind != DurableFiles::Kind::Folder)
            return true;
        touched->insert(parentOf(name));
        // A folder that holds what the installer did not put there (it was
        // there before, or something came into it since) is not the
        // installer's to remove.
        if (m_files.removeFolder(name, &error, &notEmpty) || notEmpty)
            return true;
    }
    return notRestored(name + QLatin1Char('/'),
                       QStringLiteral("无法删除文件夹%1:%2").arg(m_files.pathOf(name), error));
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
        DurableFiles::Entry entry;
        QString error;
        const bool seen = folder.isEmpty() || m_files.stat(folder, &entry, &error);
        if (!seen || ((folder.isEmpty() || entry.kind == DurableFiles::Kind::Folder) && !m_files.sync(folder, &error)))
            reasons.append(QStringLiteral("无法写入磁盘%1:%2").arg(m_files.pathOf(folder), error));
    }
    m_error = reasons.join(QLatin1Char('\n'));
    return reasons.isEmpty();
}
