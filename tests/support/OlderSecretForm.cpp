/*
 * Produces key files, random keys and enciphered values in the aes1 form.
 */
#include "support/OlderSecretForm.h"

#include "util/QAESEncryption.h"

#include <QFile>
#include <QRandomGenerator>

namespace {

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return bytes;
}

} // namespace

bool OlderSecretForm::writeKeyFile(const QString &path, const QByteArray &key)
{
    QFile file(path);
    // Stops at the first step that fails; an empty key writes 0 bytes and so gives false too.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(key.toBase64()) > 0
           && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

QByteArray OlderSecretForm::key()
{
    return randomBytes(16);
}

QString OlderSecretForm::encipher(const QString &plain, const QByteArray &key)
{
    const QByteArray iv = randomBytes(16);
    QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::ModeCbc, QAESEncryption::PadPkcs7);
    // The IV goes ahead of the cipher text: "hello" pads to 16 bytes, 32 with the IV, 44
    // characters in base64.
    return QStringLiteral("aes1:") + QString::fromLatin1((iv + aes.encrypt(plain.toUtf8(), key, iv)).toBase64());
}
