#include "localCondOrder/manager/UnstoredFirings.h"

#include "db/DatabaseIdentity.h"
#include "platform/DurableFiles.h"
#include "util/PrivateFile.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <easylogging++.h>

namespace {

// A file many times its size is not one this class wrote: read in part
// (damaged) up to a bound, and beyond a larger one not read at all.
constexpr int kParsedBytes = UnstoredFirings::fileSize * 4;
constexpr qint64 kReadLimit = 1 << 20;
constexpr unsigned kOwnerOnly = 0600;
const QByteArray kDatabaseTag = QByteArrayLiteral("db:");

// The kinds as the file writes them; the two halves' kinds carry the
// partner's id after the letter.
char letterOf(UnstoredFirings::Kind kind)
{
    switch (kind) {
    case UnstoredFirings::Kind::NeverSent:
        return 'n';
    case UnstoredFirings::Kind::PartnerUnknown:
        return 'h';
    case UnstoredFirings::Kind::PartnerTaken:
        return 'd';
    case UnstoredFirings::Kind::Sent:
        break;
    }
    return 's';
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

UnstoredFirings::UnstoredFirings(QString path)
    : m_path(std::move(path))
{
}

UnstoredFirings::Found UnstoredFirings::prepare(const std::optional<QString> &database)
{
    m_notes.clear();
    m_aside.clear();
    m_onDisk = false;
    m_proven = true;
    m_unread = true;
    if (!database) {
        LOG(ERROR) << QStringLiteral("未能读取本地数据库的标识：条件单触发记录文件%1本次不读取，也不改写").arg(m_path);
        return Found::Unreadable;
    }
    m_database = DatabaseIdentity::isName(*database) ? database->toLatin1() : QByteArray();
    Found found = read(*database);
    // Written over, the notes it holds would be lost: kept for a start that
    // reads them.
    if (found == Found::Unreadable)
        return found;
    if (found == Found::OtherDatabase || found == Found::NoDatabase || found == Found::UnnamedDatabase) {
        if (!setAside()) {
            m_notes.clear();
            return Found::Unreadable;
        }
        m_proven = false;
    }
    m_unread = false;
    if (!m_onDisk && !write())
        LOG(ERROR) << QStringLiteral("无法建立条件单触发记录文件%1：数据库拒绝写入时触发的条件单将无法在重启后暂停").arg(m_path);
    return found;
}

UnstoredFirings::Found UnstoredFirings::read(const QString &database)
{
    QByteArray bytes;
    QString error;
    switch (PrivateFile(m_path, kReadLimit).read(&bytes, &error)) {
    case PrivateFile::Read::Missing:
        return Found::Read;
    case PrivateFile::Read::Unreadable:
        LOG(ERROR) << QStringLiteral("无法读取条件单触发记录文件%1：%2").arg(m_path, error);
        return Found::Unreadable;
    case PrivateFile::Read::Found:
        break;
    }
    bool damaged = bytes.size() > kParsedBytes;
    QList<QByteArray> tokens = bytes.left(kParsedBytes).simplified().split(' ');
    // The first line names the database; a name that is none names none.
    QByteArray named;
    if (tokens.first().startsWith(kDatabaseTag)) {
        named = tokens.takeFirst().mid(kDatabaseTag.size());
        if (!DatabaseIdentity::isName(QString::fromLatin1(named))) {
            damaged = true;
            named.clear();
        }
    }
    for (const QByteArray &token : qAsConst(tokens)) {
        int id = 0;
        Note note;
        if (token.isEmpty() || !parse(token, &id, &note, &damaged))
            continue;
        // Twice in a damaged file: the note that says more.
        const Note *earlier = noteOf(id);
        if (!earlier || earlier->kind < note.kind)
            m_notes.insert(id, note);
    }
    const bool own = !named.isEmpty() && !m_database.isEmpty() && named == database.toLatin1();
    // Read whole at its size, the file holds the notes already.
    m_onDisk = own && !damaged && bytes.size() == fileSize;
    if (own)
        return damaged ? Found::Damaged : Found::Read;
    // Nothing that could be lost: written over.
    if (m_notes.isEmpty() && !damaged)
        return Found::Read;
    if (named.isEmpty())
        return Found::NoDatabase;
    return m_database.isEmpty() ? Found::UnnamedDatabase : Found::OtherDatabase;
}

void UnstoredFirings::named(const QString &database)
{
    if (!m_database.isEmpty() || !DatabaseIdentity::isName(database))
        return;
    m_database = database.toLatin1();
    if (!m_unread)
        write();
}

bool UnstoredFirings::parse(const QByteArray &token, int *id, Note *note, bool *damaged)
{
    const int colon = token.indexOf(':');
    bool ok = false;
    *id = (colon < 0 ? token : token.left(colon)).toInt(&ok);
    if (!ok || *id <= 0) {
        *damaged = true;
        return false;
    }
    // A plain id (the older form), or a kind not known: a request sent,
    // which holds the order.
    *note = Note();
    if (colon < 0)
        return true;
    const QByteArray kind = token.mid(colon + 1);
    if (kind == "s")
        return true;
    if (kind == "n") {
        note->kind = Kind::NeverSent;
        return true;
    }
    const char letter = kind.isEmpty() ? '\0' : kind.at(0);
    const int partner = kind.mid(1).toInt(&ok);
    if ((letter == 'h' || letter == 'd') && ok && partner > 0) {
        note->kind = letter == 'h' ? Kind::PartnerUnknown : Kind::PartnerTaken;
        note->partner = partner;
        return true;
    }
    *damaged = true;
    return true;
}

bool UnstoredFirings::setAside()
{
    QString error;
    if (PrivateFile(m_path, kReadLimit).moveAside(&m_aside, &error))
        return true;
    m_aside.clear();
    LOG(ERROR) << QStringLiteral("无法移开条件单触发记录文件%1：%2").arg(m_path, error);
    return false;
}

QSet<int> UnstoredFirings::ids() const
{
    QSet<int> ids;
    for (auto it = m_notes.cbegin(); it != m_notes.cend(); ++it)
        ids.insert(it.key());
    return ids;
}

const UnstoredFirings::Note *UnstoredFirings::noteOf(int id) const
{
    if (m_notes.isEmpty())
        return nullptr;
    const auto it = m_notes.constFind(id);
    return it == m_notes.cend() ? nullptr : &it.value();
}

bool UnstoredFirings::note(int id, Note note)
{
    const Note *earlier = noteOf(id);
    const bool same = earlier && (earlier->kind > note.kind
                                  || (earlier->kind == note.kind && earlier->partner == note.partner));
    if (same && m_onDisk)
        return true;
    if (!same)
        m_notes.insert(id, note);
    return write();
}

void UnstoredFirings::clear(const QSet<int> &ids)
{
    bool changed = false;
    for (int id : ids)
        changed = m_notes.remove(id) > 0 || changed;
    if (changed)
        write();
}

void UnstoredFirings::end()
{
    if (m_unread || !m_notes.isEmpty())
        return;
    const QFileInfo info(m_path);
    DurableFiles files(info.absolutePath());
    DurableFiles::Entry entry;
    QString error;
    // What stands there now, if it is no file, is not this run's.
    if (files.stat(info.fileName(), &entry, &error)
        && (entry.kind != DurableFiles::Kind::File || files.remove(info.fileName(), &error)))
        return;
    LOG(WARNING) << QStringLiteral("无法删除已无记录的条件单触发记录文件%1：%2").arg(m_path, error);
}

QByteArray UnstoredFirings::textOf(int id, const Note &note)
{
    QByteArray text = QByteArray::number(id) + ':' + letterOf(note.kind);
    if (note.kind == Kind::PartnerUnknown || note.kind == Kind::PartnerTaken)
        text += QByteArray::number(note.partner);
    return text;
}

bool UnstoredFirings::write()
{
    if (m_unread) {
        LOG(ERROR) << QStringLiteral("条件单触发记录文件%1本次启动时未能读取，不写入以免覆盖其中上次运行的记录").arg(m_path);
        m_onDisk = false;
        return false;
    }
    std::vector<int> sorted(m_notes.keyBegin(), m_notes.keyEnd());
    std::sort(sorted.begin(), sorted.end());
    QByteArray text = m_database.isEmpty() ? QByteArray() : kDatabaseTag + m_database + '\n';
    for (int id : sorted)
        text += textOf(id, m_notes.value(id)) + '\n';
    if (text.size() > fileSize) {
        LOG(ERROR) << QStringLiteral("条件单触发记录文件%1已满，无法再记录").arg(m_path);
        m_onDisk = false;
        return false;
    }
    text.append(fileSize - text.size(), ' ');
    // Over the blocks the file has: no room is asked of the disk. A longer
    // file (not one this class wrote) is cut, which frees room.
    const QFileInfo info(m_path);
    const QString name = info.fileName();
    DurableFiles files(info.absolutePath());
    DurableFiles::Entry entry;
    QString error;
    bool made = false;
    int fd = -1;
    if (files.stat(name, &entry, &error)) {
        made = entry.kind == DurableFiles::Kind::Missing;
        fd = made ? files.createNew(name, kOwnerOnly, &error) : files.openExisting(name, &error);
    }
    struct stat opened {};
    m_onDisk = fd >= 0 && files.writeTo(fd, name, text.constData(), text.size(), &error);
    if (m_onDisk && (::fstat(fd, &opened) != 0 || (opened.st_size > fileSize && ::ftruncate(fd, fileSize) != 0)
                     || ::fdatasync(fd) != 0)) {
        error = errnoText();
        m_onDisk = false;
    }
    if (fd >= 0 && ::close(fd) != 0 && m_onDisk) {
        error = errnoText();
        m_onDisk = false;
    }
    // Its name as well, when it was made.
    if (m_onDisk && made)
        m_onDisk = files.sync(QString(), &error);
    if (!m_onDisk)
        LOG(ERROR) << QStringLiteral("无法写入条件单触发记录文件%1：%2").arg(m_path, error);
    return m_onDisk;
}
