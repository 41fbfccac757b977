#pragma once

#include "util/SecretKeyFile.h"

#include <QByteArray>
#include <QString>

#include <mutex>

// Enciphers small secrets (remembered login entries, stored account
// passwords) under a random per-user key kept in an owner-only key file
// (SecretKeyFile). Stored form: the prefix "aes2:" and base64 of a fresh
// random 12-byte nonce, the AES-256-GCM cipher text of the UTF-8 bytes and
// its 16-byte tag (OpenSSL EVP; the prefix is authenticated with them), so a
// value changed in the file, or one moved under another key, fails to
// decipher instead of reading as something else. Values of an older client,
// "aes1:" and base64 of a random IV and AES-128-CBC cipher text with PKCS #7
// padding under the key file's 16-byte key, are still read; their owners
// write them again in the current form (isCurrentForm). Any thread; the keys
// are loaded under a lock.
class SecretCipher
{
public:
    explicit SecretCipher(QString keyFile);

    SecretCipher(const SecretCipher &) = delete;
    SecretCipher &operator=(const SecretCipher &) = delete;

    QString keyFileName() const { return m_keyFile; }

    // True when the text carries the prefix of either form.
    static bool isEnciphered(const QString &stored);
    // True when it is in the form encipher() writes.
    static bool isCurrentForm(const QString &stored);
    // True for a text in neither form that has the shape of one whose prefix
    // was damaged (a byte of the file changed, a hand edit gone wrong): a
    // head at most two edits from either prefix, letters in any case, then
    // base64 of at least the shortest value either form writes. Such a text
    // is a secret that no key reads any more, not one written in clear: no
    // clear secret of a login is that long (a broker's password field holds
    // 40 characters, this shape at least 43).
    static bool looksDamaged(const QString &stored);
    // True for a text in neither form that may be what is left of a value
    // of either form cut short or with its prefix damaged, rather than a
    // secret written in clear: the start of a prefix ("a" to "aes2"), a head
    // at most two edits from either prefix, letters in any case, followed by
    // nothing but base64, or base64 alone as long as the shortest value's
    // (40 characters: a value whose prefix was lost).
    static bool mayBeLeftOfValue(const QString &text);

    // The stored form; empty when no key could be had (logged).
    QString encipher(const QString &plain);
    // False when the text is in neither form or does not decipher under the
    // key (damaged, changed, another key) to UTF-8.
    bool decipher(const QString &stored, QString *plain);

private:
    bool keys(SecretKeyFile::Keys *keys);
    static bool decipherCurrent(const QByteArray &bytes, const QByteArray &key, QByteArray *text);
    static bool decipherLegacy(const QByteArray &bytes, const QByteArray &key, QByteArray *text);

    const QString m_keyFile;
    std::mutex m_mutex;
    SecretKeyFile::Keys m_keys;
};
