#include "util/SecretCipher.h"

#include "util/QAESEncryption.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextCodec>

#include <easylogging++.h>

#include <utility>

namespace {

const QString kCipherPrefix = QStringLiteral("aes1:");
constexpr int kKeyLength = 16;
constexpr int kBlockLength = 16;

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    QRandomGenerator *generator = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(generator->bounded(256));
    return bytes;
}

// PKCS #7 padding of a deciphered text; false when it is not well formed
// (wrong key or damaged value).
bool stripPkcs7(QByteArray *text)
{
    if (text->isEmpty() || text->size() % kBlockLength != 0)
        return false;
    const int pad = static_cast<quint8>(text->back());
    if (pad < 1 || pad > kBlockLength)
        return false;
    for (int i = text->size() - pad; i < text->size(); ++i) {
        if (static_cast<quint8>(text->at(i)) != pad)
            return false;
    }
    text->chop(pad);
    return true;
}

bool strictUtf8(const QByteArray &bytes, QString *text)
{
    QTextCodec::ConverterState state;
    *text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

SecretCipher::SecretCipher(QString keyFile)
    : m_keyFile(std::move(keyFile))
{
}

bool SecretCipher::isEnciphered(const QString &stored)
{
    return stored.startsWith(kCipherPrefix);
}

QByteArray SecretCipher::key()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_key.size() == kKeyLength)
        return m_key;

    QFile file(m_keyFile);
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
            if (key.size() == kKeyLength) {
                m_key = key;
                return m_key;
            }
            file.close();
        }
        const QString aside = m_keyFile + QStringLiteral(".damaged-")
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        if (!QFile::rename(m_keyFile, aside)) {
            LOG(ERROR) << QStringLiteral("密钥文件%1无法读取，也无法移开，不再加密保存").arg(m_keyFile);
            return QByteArray();
        }
        LOG(ERROR) << QStringLiteral("密钥文件%1无法读取或已损坏，已移至%2并重新生成").arg(m_keyFile, aside);
    }

    const QByteArray key = randomBytes(kKeyLength);
    QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
    QSaveFile out(m_keyFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(key.toBase64()) < 0 || !out.commit()) {
        LOG(ERROR) << QStringLiteral("密钥文件%1无法写入:%2").arg(m_keyFile, out.errorString());
        return QByteArray();
    }
    QFile::setPermissions(m_keyFile, QFile::ReadOwner | QFile::WriteOwner);
    m_key = key;
    return m_key;
}

QString SecretCipher::encipher(const QString &plain)
{
    const QByteArray cipherKey = key();
    if (cipherKey.isEmpty())
        return QString();
    const QByteArray iv = randomBytes(kBlockLength);
    QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::ModeCbc, QAESEncryption::PadPkcs7);
    const QByteArray cipherText = aes.encrypt(plain.toUtf8(), cipherKey, iv);
    if (cipherText.isEmpty())
        return QString();
    return kCipherPrefix + QString::fromLatin1((iv + cipherText).toBase64());
}

bool SecretCipher::decipher(const QString &stored, QString *plain)
{
    if (!isEnciphered(stored))
        return false;
    const QByteArray cipherKey = key();
    if (cipherKey.isEmpty())
        return false;
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        stored.mid(kCipherPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < 2 * kBlockLength)
        return false;
    const QByteArray &bytes = decoded.decoded;
    QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::ModeCbc, QAESEncryption::PadPkcs7);
    QByteArray text = aes.decrypt(bytes.mid(kBlockLength), cipherKey, bytes.left(kBlockLength));
    QString result;
    if (!stripPkcs7(&text) || !strictUtf8(text, &result))
        return false;
    *plain = result;
    return true;
}
