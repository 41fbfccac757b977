#include "localCondOrder/manager/UnstoredFirings.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

#include <unistd.h>

#include <easylogging++.h>

namespace {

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

} // namespace

UnstoredFirings::UnstoredFirings(QString path)
    : m_path(std::move(path))
{
}

UnstoredFirings::Found UnstoredFirings::prepare()
{
    const bool exists = QFile::exists(m_path);
    const Found found = exists ? read() : Found::Read;
    // Written over, the notes it holds would be lost: kept for a start that
    // reads them.
    m_unread = found == Found::Unreadable;
    if (m_unread)
        return found;
    // Read whole at its size, it holds the notes already.
    m_onDisk = exists && found == Found::Read && QFileInfo(m_path).size() == fileSize;
    if (!m_onDisk && !write())
        LOG(ERROR) << QStringLiteral("无法建立条件单触发记录文件%1：数据库拒绝写入时触发的条件单将无法在重启后暂停").arg(m_path);
    return found;
}

UnstoredFirings::Found UnstoredFirings::read()
{
    QFile file(m_path);
    // A file many times its size is not one this class wrote.
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.read(qint64(fileSize) * 4) : QByteArray();
    if (file.error() != QFileDevice::NoError) {
        LOG(ERROR) << QStringLiteral("无法读取条件单触发记录文件%1：%2").arg(m_path, file.errorString());
        return Found::Unreadable;
    }
    bool damaged = !file.atEnd();
    for (const QByteArray &token : text.simplified().split(' ')) {
        int id = 0;
        Note note;
        if (token.isEmpty() || !parse(token, &id, &note, &damaged))
            continue;
        // Twice in a damaged file: the note that says more.
        const Note *earlier = noteOf(id);
        if (!earlier || earlier->kind < note.kind)
            m_notes.insert(id, note);
    }
    return damaged ? Found::Damaged : Found::Read;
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
    QByteArray text;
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
    QFile file(m_path);
    m_onDisk = file.open(QIODevice::ReadWrite) && (file.size() <= fileSize || file.resize(fileSize))
        && file.write(text) == text.size() && file.flush() && ::fdatasync(file.handle()) == 0;
    if (!m_onDisk)
        LOG(ERROR) << QStringLiteral("无法写入条件单触发记录文件%1：%2").arg(m_path, file.errorString());
    return m_onDisk;
}
