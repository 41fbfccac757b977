#pragma once

#include <QByteArray>
#include <QObject>

// AES (FIPS-197) over byte arrays with four block modes and three paddings,
// self-contained (no cryptographic library). The client writes nothing with
// it any more: it reads the values older clients stored, the account
// passwords of the oldest form (128-bit key, ECB, zero padding) and the
// secrets of the "aes1:" form (128-bit key, CBC, PKCS #7); SecretCipher
// writes every new secret with AES-256-GCM through OpenSSL.
//
// An object is used by one thread at a time: the state pointer makes a call
// non-reentrant. Call sites create their own object for each use.
class QAESEncryption : public QObject
{
    Q_OBJECT

public:
    enum KeySize { Aes128 = 0, Aes192 = 1, Aes256 = 2 };
    enum CipherMode { ModeEcb = 0, ModeCbc = 1, ModeCfb = 2, ModeOfb = 3 };
    enum PaddingScheme { PadZero = 0, PadPkcs7 = 1, PadIso = 2 };

    QAESEncryption(KeySize level, CipherMode mode, PaddingScheme padding);
    ~QAESEncryption() override;

    // Pads and enciphers. Returns an empty array when the key is not exactly
    // the key length, or (other than in ECB) the iv is not exactly one block.
    QByteArray encrypt(const QByteArray &rawText, const QByteArray &key, const QByteArray &iv);
    // Deciphers; the padding stays in the result for the caller to strip.
    // Returns an empty array under the conditions of encrypt and when the
    // cipher text is not a whole number of blocks.
    QByteArray decrypt(const QByteArray &rawText, const QByteArray &key, const QByteArray &iv);
    // The FIPS-197 key schedule.
    QByteArray expandKey(const QByteArray &key);

private:
    bool argumentsFit(const QByteArray &key, const QByteArray &iv) const;
    QByteArray padded(const QByteArray &rawText) const;
    QByteArray cipherBlock(const QByteArray &expandedKey, const QByteArray &block);
    QByteArray invCipherBlock(const QByteArray &expandedKey, const QByteArray &block);
    QByteArray ofbKeyStream(const QByteArray &expandedKey, const QByteArray &iv, int length);

    void addRoundKey(const QByteArray &expandedKey, int round);
    void subBytes();
    void invSubBytes();
    void shiftRows();
    void invShiftRows();
    void mixColumns();
    void invMixColumns();

    int m_nb;
    int m_blocklen;
    KeySize m_level;
    CipherMode m_mode;
    int m_nk;
    int m_keyLen;
    int m_nr;
    int m_expandedKey;
    PaddingScheme m_padding;
    QByteArray *m_state;
    quint8 m_sbox[256];
    quint8 m_rsbox[256];
    // Index 0 is a filler; the key schedule starts at index 1.
    quint8 m_rcon[11];
};
