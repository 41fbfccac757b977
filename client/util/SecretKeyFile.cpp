#include "util/SecretKeyFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <easylogging++.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kOwnerOnly = 0600;
// A key file is a few lines; anything larger is not one.
constexpr qint64 kMaxFileBytes = 64 * 1024;
// Each step (make, give a current key, move aside) changes what the next
// read finds; more rounds than that mean the file changes under us.
constexpr int kMaxRounds = 4;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const QByteArray &data)
{
    qint64 written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

// The keys of the text: strict base64 lines of either length; other lines
// (a line cut short by a crash while it was appended) are passed over.
void parseKeys(const QByteArray &text, SecretKeyFile::Keys *keys)
{
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(line.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            continue;
        if (decoded.decoded.size() == SecretKeyFile::currentKeyLength && keys->current.isEmpty())
            keys->current = decoded.decoded;
        else if (decoded.decoded.size() == SecretKeyFile::legacyKeyLength && keys->legacy.isEmpty())
            keys->legacy = decoded.decoded;
    }
}

QByteArray newKeyLine()
{
    QByteArray key(SecretKeyFile::currentKeyLength, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), key.size()) != 1)
        return QByteArray();
    return key.toBase64() + '\n';
}

// Narrows a file others may read to its owner, before its keys are used.
bool ownerOnly(int fd, const struct stat &info, const QString &path)
{
    if ((info.st_mode & 077) == 0)
        return true;
    if (::fchmod(fd, kOwnerOnly) != 0) {
        LOG(ERROR) << QStringLiteral("密钥文件%1可被其他用户读取，且无法改为仅所有者可读写:%2").arg(path, errorText(errno));
        return false;
    }
    LOG(ERROR) << QStringLiteral("密钥文件%1可被其他用户读取，已改为仅所有者可读写").arg(path);
    return true;
}

} // namespace

SecretKeyFile::SecretKeyFile(QString path)
    : m_path(std::move(path))
{
}

bool SecretKeyFile::fail(const QString &what, int error)
{
    LOG(ERROR) << QStringLiteral("密钥文件%1无法写入:%2%3").arg(m_path, what, errorText(error));
    return false;
}

bool SecretKeyFile::load(Keys *keys)
{
    for (int round = 0; round < kMaxRounds; ++round) {
        *keys = Keys();
        const Read found = read(keys);
        if (found == Read::Found && !keys->current.isEmpty())
            return true;
        bool stepped = false;
        if (found == Read::Found)
            stepped = appendCurrentKey();
        else if (found == Read::Missing)
            stepped = create();
        else
            stepped = moveAside();
        if (!stepped)
            return false;
    }
    LOG(ERROR) << QStringLiteral("密钥文件%1在读取时不断变化，不再加密保存").arg(m_path);
    return false;
}

SecretKeyFile::Read SecretKeyFile::read(Keys *keys)
{
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Read::Missing : Read::Unreadable;
    struct stat info {};
    QByteArray text;
    const bool readable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxFileBytes;
    if (readable) {
        // Its keys are still the ones the stored values need; a file that
        // cannot be narrowed is only logged.
        ownerOnly(fd, info, m_path);
        text.resize(int(info.st_size));
        qint64 got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, size_t(text.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        text.resize(int(got));
    }
    ::close(fd);
    if (!readable)
        return Read::Unreadable;
    parseKeys(text, keys);
    return keys->current.isEmpty() && keys->legacy.isEmpty() ? Read::Unreadable : Read::Found;
}

bool SecretKeyFile::create()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("无法创建文件夹%1:").arg(folder), ENOENT);
    const QByteArray line = newKeyLine();
    if (line.isEmpty())
        return fail(QStringLiteral("无法生成密钥:"), EIO);
    // mkstemp makes the file owner-only whatever the umask: no byte of the
    // key is ever in a file others may read.
    QByteArray temporary = QFile::encodeName(m_path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(QString(), errno);
    int error = 0;
    if (::fchmod(fd, kOwnerOnly) != 0 || !writeAll(fd, line) || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // A link never replaces a key file another process made meanwhile: its
    // key is the one taken then.
    if (error == 0 && ::link(temporary.constData(), QFile::encodeName(m_path).constData()) != 0 && errno != EEXIST)
        error = errno;
    if (::unlink(temporary.constData()) != 0)
        LOG(ERROR) << QStringLiteral("密钥临时文件%1无法删除:%2").arg(QFile::decodeName(temporary), errorText(errno));
    return error == 0 || fail(QString(), error);
}

bool SecretKeyFile::appendCurrentKey()
{
    const QByteArray line = newKeyLine();
    if (line.isEmpty())
        return fail(QStringLiteral("无法生成密钥:"), EIO);
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(QString(), errno);
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode) || !ownerOnly(fd, info, m_path))
        error = EPERM;
    // Its own line, whatever the file ended with. Two processes appending at
    // once both take the first current key of the file.
    else if (!writeAll(fd, '\n' + line) || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error == 0 || fail(QString(), error);
}

bool SecretKeyFile::moveAside()
{
    const QString aside = m_path + QStringLiteral(".damaged-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(aside).constData()) != 0) {
        LOG(ERROR) << QStringLiteral("密钥文件%1无法读取，也无法移开，不再加密保存").arg(m_path);
        return false;
    }
    LOG(ERROR) << QStringLiteral("密钥文件%1无法读取或已损坏，已移至%2并重新生成").arg(m_path, aside);
    return true;
}
