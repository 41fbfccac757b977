#include "localCondOrder/manager/UnstoredFirings.h"

#include <QFile>

#include <algorithm>
#include <vector>

#include <unistd.h>

#include <easylogging++.h>

UnstoredFirings::UnstoredFirings(QString path)
    : m_path(std::move(path))
{
}

bool UnstoredFirings::prepare()
{
    if (QFile::exists(m_path))
        read();
    if (write())
        return true;
    LOG(ERROR) << QStringLiteral("无法建立条件单触发记录文件%1：数据库拒绝写入时触发的条件单将无法在重启后暂停").arg(m_path);
    return false;
}

void UnstoredFirings::read()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG(ERROR) << QStringLiteral("无法读取条件单触发记录文件%1").arg(m_path);
        return;
    }
    // A file many times its size is not one this class wrote.
    const QByteArray text = file.read(qint64(fileSize) * 4);
    bool damaged = !file.atEnd();
    for (const QByteArray &token : text.simplified().split(' ')) {
        if (token.isEmpty())
            continue;
        bool ok = false;
        const int id = token.toInt(&ok);
        if (ok && id > 0)
            m_ids.insert(id);
        else
            damaged = true;
    }
    if (damaged)
        LOG(ERROR) << QStringLiteral("条件单触发记录文件%1内容有误，只取其中的条件单ID").arg(m_path);
}

bool UnstoredFirings::note(int id)
{
    if (m_ids.contains(id))
        return true;
    m_ids.insert(id);
    return write();
}

void UnstoredFirings::clear(const QSet<int> &ids)
{
    bool changed = false;
    for (int id : ids)
        changed = m_ids.remove(id) || changed;
    if (changed)
        write();
}

bool UnstoredFirings::write()
{
    std::vector<int> sorted(m_ids.cbegin(), m_ids.cend());
    std::sort(sorted.begin(), sorted.end());
    QByteArray text;
    for (int id : sorted)
        text += QByteArray::number(id) + '\n';
    if (text.size() > fileSize) {
        LOG(ERROR) << QStringLiteral("条件单触发记录文件%1已满，无法再记录").arg(m_path);
        return false;
    }
    text.append(fileSize - text.size(), ' ');
    // Over the blocks the file has: no room is asked of the disk. A longer
    // file (not one this class wrote) is cut, which frees room.
    QFile file(m_path);
    const bool written = file.open(QIODevice::ReadWrite) && (file.size() <= fileSize || file.resize(fileSize))
        && file.write(text) == text.size() && file.flush() && ::fdatasync(file.handle()) == 0;
    if (!written)
        LOG(ERROR) << QStringLiteral("无法写入条件单触发记录文件%1：%2").arg(m_path, file.errorString());
    return written;
}
