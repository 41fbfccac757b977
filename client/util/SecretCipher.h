#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>

// Enciphers small secrets (remembered login entries, stored account
// passwords) under a random per-user key kept in an owner-only key file.
// Stored form: the version prefix "aes1:" and base64 of a fresh random IV
// followed by AES-128-CBC cipher text with PKCS #7 padding of the UTF-8
// bytes. The key is made on first use; a key file that cannot be read is
// moved aside (never overwritten) before a new key is made, so the values it
// guarded stay recoverable. Any thread; the key is loaded under a lock.
class SecretCipher
{
public:
    explicit SecretCipher(QString keyFile);

    SecretCipher(const SecretCipher &) = delete;
    SecretCipher &operator=(const SecretCipher &) = delete;

    QString keyFileName() const { return m_keyFile; }

    // True when the text carries this class's version prefix.
    static bool isEnciphered(const QString &stored);

    // The stored form; empty when no key could be had (logged).
    QString encipher(const QString &plain);
    // False when the text is not in the stored form or does not decipher
    // under the key to well-padded UTF-8.
    bool decipher(const QString &stored, QString *plain);

private:
    QByteArray key();

    const QString m_keyFile;
    std::mutex m_mutex;
    QByteArray m_key;
};
