/*
 * Enciphers secrets into prefixed base64 text, deciphers both stored forms, and judges whether a
 * text is a damaged or partial stored value. The prefix decides the path: the current form goes
 * through AES-256-GCM, which authenticates the value, the older one through AES-CBC and a padding
 * check. Keys are loaded from the key file at first need and kept under a mutex. The judging
 * functions use no key; they look only at the prefix and the base64 that follows.
 */
#include "util/SecretCipher.h"

#include "util/QAESEncryption.h"

#include <QRegularExpression>
#include <QTextCodec>
#include <QVector>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Both prefixes must keep the same length, because decipher cuts either one off by the size of
// this one.
const QString kCurrentPrefix = QStringLiteral("aes2:");
const QString kLegacyPrefix = QStringLiteral("aes1:");
constexpr int kNonceLength = 12;
constexpr int kTagLength = 16;
constexpr int kBlockLength = 16;
// Base64 of the shortest value either form writes: a nonce, one byte and a
// tag (29 bytes) in the current one, an IV and one block in the older one.
constexpr int kShortestBase64 = 40;
// A head this many edits from a prefix still reads as that prefix damaged.
constexpr int kPrefixEdits = 2;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const QByteArray &associatedData()
{
    // The prefix is authenticated along with the text, so changing it would make every value
    // already stored in this form fail its tag check.
    static const QByteArray prefix = kCurrentPrefix.toLatin1();
    return prefix;
}

const unsigned char *bytesOf(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// PKCS #7 padding of a deciphered text; false when it is not well formed
// (wrong key or damaged value).
bool stripPkcs7(QByteArray *text)
{
    if (text->isEmpty() || text->size() % kBlockLength != 0)
        return false;
    const int pad = static_cast<quint8>(text->back());
    // The upper limit also keeps the loop below inside the text, which is at least 16 bytes long
    // here. A text ending in 03 03 03 loses three bytes; a block of sixteen 16s is removed whole.
    if (pad < 1 || pad > kBlockLength)
        return false;
    for (int i = text->size() - pad; i < text->size(); ++i) {
        if (static_cast<quint8>(text->at(i)) != pad)
            return false;
    }
    text->chop(pad);
    return true;
}

// Edits (a character inserted, removed or replaced) that make one text the
// other; both are a few characters long.
int editDistance(const QString &a, const QString &b)
{
    // Two rows are enough: previous holds the distances for one character less of a, current those
    // being worked out. "aes:" against "aes2:" gives 1, for the one inserted character.
    QVector<int> previous(b.size() + 1);
    QVector<int> current(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int replaced = previous[j - 1] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1);
            current[j] = std::min({replaced, previous[j] + 1, current[j - 1] + 1});
        }
        std::swap(previous, current);
    }
    // The swap after each round leaves the finished row in previous, also when a is empty and no
    // round ran.
    return previous[b.size()];
}

bool isBase64Text(const QString &text)
{
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$"));
    return base64.match(text).hasMatch();
}

bool isBase64Digit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/';
}

// For each place of the text, the length of the base64 from there: digits,
// then at most two '='.
QVector<int> base64Runs(const QString &text)
{
    // Filled from the end, so each place builds on the one after it; the extra last element is 0
    // and keeps those look-ups in range. For "ab==" the runs are 4, 3, 0, 0 and 0.
    QVector<int> digits(text.size() + 1, 0);
    QVector<int> padding(text.size() + 1, 0);
    for (int i = text.size() - 1; i >= 0; --i) {
        digits[i] = isBase64Digit(text.at(i)) ? digits[i + 1] + 1 : 0;
        padding[i] = text.at(i) == QLatin1Char('=') ? padding[i + 1] + 1 : 0;
    }
    QVector<int> runs(text.size() + 1, 0);
    for (int i = 0; i < text.size(); ++i)
        runs[i] = digits[i] == 0 ? 0 : digits[i] + std::min(2, padding[i + digits[i]]);
    return runs;
}

bool isPrefixHead(const QString &head)
{
    // Lower case first, so "AES2:" counts as no edits at all.
    const QString lower = head.toLower();
    return editDistance(lower, kCurrentPrefix) <= kPrefixEdits || editDistance(lower, kLegacyPrefix) <= kPrefixEdits;
}

bool strictUtf8(const QByteArray &bytes, QString *text)
{
    QTextCodec::ConverterState state;
    *text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // Invalid bytes would otherwise turn into replacement characters unnoticed; remainingChars
    // catches a sequence cut off at the end.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

SecretCipher::SecretCipher(QString keyFile)
    : m_keyFile(std::move(keyFile))
{
}

bool SecretCipher::isEnciphered(const QString &stored)
{
    return stored.startsWith(kCurrentPrefix) || stored.startsWith(kLegacyPrefix);
}

bool SecretCipher::isCurrentForm(const QString &stored)
{
    return stored.startsWith(kCurrentPrefix);
}

bool SecretCipher::looksDamaged(const QString &stored)
{
    if (isEnciphered(stored))
        return false;
    // Two inserted characters make the 5-character prefix 7 long, the longest head worth trying.
    const int longestHead = kCurrentPrefix.size() + kPrefixEdits;
    for (int head = 1; head <= longestHead && stored.size() - head >= kShortestBase64; ++head) {
        // For "aes2;" followed by 40 base64 characters, the head of 5 is one edit from a prefix
        // and the rest is base64, so the value reads as damaged.
        if (isPrefixHead(stored.left(head)) && isBase64Text(stored.mid(head)))
            return true;
    }
    return false;
}

bool SecretCipher::mayBeLeftOfValue(const QString &text)
{
    if (text.isEmpty() || isEnciphered(text))
        return false;
    // A cut within the prefix, such as "aes", counts as a part. The complete prefix was already
    // turned away above as enciphered.
    if (kCurrentPrefix.startsWith(text) || kLegacyPrefix.startsWith(text))
        return true;
    const QVector<int> runs = base64Runs(text);
    // Base64 without a head counts only from the length of the shortest complete value; anything
    // shorter could be an ordinary word.
    if (runs[0] == text.size() && text.size() >= kShortestBase64)
        return true;
    const int longestHead = kCurrentPrefix.size() + kPrefixEdits;
    for (int head = 1; head <= longestHead && head <= text.size(); ++head) {
        // No minimum length applies to the rest here, unlike in looksDamaged: "aes2;ab" qualifies
        // with a run of 2 after a head of 5. A damaged head with nothing after it qualifies too,
        // as the run at the end is 0.
        if (runs[head] == text.size() - head && isPrefixHead(text.left(head)))
            return true;
    }
    return false;
}

bool SecretCipher::keys(SecretKeyFile::Keys *keys)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The file is read only while no current key is held, so a failed load that leaves it empty is
    // tried again at the next call. Callers get a copy and do their cipher work outside the lock.
    if (m_keys.current.isEmpty() && !SecretKeyFile(m_keyFile).load(&m_keys))
        return false;
    *keys = m_keys;
    return true;
}

QString SecretCipher::encipher(const QString &plain)
{
    SecretKeyFile::Keys loaded;
    if (!keys(&loaded))
        return QString();
    const QByteArray text = plain.toUtf8();
    // Filled with new random bytes for every value, since GCM loses its protection when a nonce is
    // used twice under one key.
    QByteArray nonce(kNonceLength, '\0');
    QByteArray cipherText(text.size(), '\0');
    QByteArray tag(kTagLength, '\0');
    const CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    // The order is fixed: the cipher, then the nonce length, then key and nonce, then the
    // associated data (no output buffer), then the text; the tag exists only after the final step.
    // The first failure stops the chain.
    const bool done =
        context && RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), kNonceLength) == 1
        && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) == 1
        && EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytesOf(loaded.current), bytesOf(nonce)) == 1
        && EVP_EncryptUpdate(context.get(), nullptr, &length, bytesOf(associatedData()), associatedData().size()) == 1
        && EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(cipherText.data()), &length,
                             bytesOf(text), text.size()) == 1
        && EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(cipherText.data()) + length,
                               &finalLength) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagLength, tag.data()) == 1;
    if (!done || length + finalLength != text.size())
        return QString();
    // The nonce and tag travel with the value. A text of 8 bytes becomes 12 + 8 + 16 = 36 bytes,
    // or 48 base64 characters. Even an empty text gives a result, so an empty return always means
    // failure.
    return kCurrentPrefix + QString::fromLatin1((nonce + cipherText + tag).toBase64());
}

bool SecretCipher::decipher(const QString &stored, QString *plain)
{
    const bool current = isCurrentForm(stored);
    if (!current && !stored.startsWith(kLegacyPrefix))
        return false;
    // Decoding stops at a character outside base64 instead of skipping it, so a damaged value is
    // refused before the keys are needed.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        stored.mid(kCurrentPrefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    SecretKeyFile::Keys loaded;
    if (!decoded || !keys(&loaded))
        return false;
    QByteArray text;
    const bool deciphered = current ? decipherCurrent(decoded.decoded, loaded.current, &text)
                                    : decipherLegacy(decoded.decoded, loaded.legacy, &text);
    QString result;
    // The caller's text is set only after both checks pass and stays untouched on failure.
    if (!deciphered || !strictUtf8(text, &result))
        return false;
    *plain = result;
    return true;
}

bool SecretCipher::decipherCurrent(const QByteArray &bytes, const QByteArray &key, QByteArray *text)
{
    // 28 bytes, a nonce and a tag around no text, is the least that can be split; it stands for an
    // empty secret.
    if (bytes.size() < kNonceLength + kTagLength || key.size() != SecretKeyFile::currentKeyLength)
        return false;
    const QByteArray nonce = bytes.left(kNonceLength);
    const QByteArray cipherText = bytes.mid(kNonceLength, bytes.size() - kNonceLength - kTagLength);
    QByteArray tag = bytes.right(kTagLength);
    text->resize(cipherText.size());
    const CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    // The tag is checked by the final step: a value changed in any byte, or
    // deciphered under another key, fails there.
    const bool done =
        context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) == 1
        && EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(nonce)) == 1
        && EVP_DecryptUpdate(context.get(), nullptr, &length, bytesOf(associatedData()), associatedData().size()) == 1
        && EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char *>(text->data()), &length,
                             bytesOf(cipherText), cipherText.size()) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(text->data()) + length,
                               &finalLength) == 1;
    // When this is false the buffer may already hold deciphered bytes that failed the tag check;
    // decipher discards them.
    return done && length + finalLength == cipherText.size();
}

bool SecretCipher::decipherLegacy(const QByteArray &bytes, const QByteArray &key, QByteArray *text)
{
    // The first block is the IV, so at least one more must follow, 32 bytes in all.
    if (bytes.size() < 2 * kBlockLength || key.size() != SecretKeyFile::legacyKeyLength)
        return false;
    QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::ModeCbc, QAESEncryption::PadPkcs7);
    *text = aes.decrypt(bytes.mid(kBlockLength), key, bytes.left(kBlockLength));
    // This form has no tag, so a wrong key has to show in the padding here or in decipher's UTF-8
    // check. A length that is no whole number of blocks makes decrypt return an empty array, which
    // is refused here as well.
    return stripPkcs7(text);
}
