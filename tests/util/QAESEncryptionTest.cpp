/*
 * Runs an AES class against published vectors in both directions, then checks its key expansion,
 * its padding and its answer to unfit arguments. Key size, mode and padding are fixed when an
 * object is built, while key and iv go in with each call, so every table row gets an object of its
 * own. Rows share their assertions, and SCOPED_TRACE tells which one failed. Cipher results are
 * compared as hex so that a mismatch prints readable digits.
 */
#include "util/QAESEncryption.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// fromHex skips characters that are not hex digits, so a mistyped digit gives a shorter or shifted
// value and no error.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// These constants must stay above kVectors: objects in one source file are initialised in the
// order of their definitions, and the table copies these while it is built.
const QByteArray kSp800Key = hex("2b7e151628aed2a6abf7158809cf4f3c");
const QByteArray kSp800Iv = hex("000102030405060708090a0b0c0d0e0f");
// The joined literals hold 128 hex digits, 64 bytes or four blocks. More than one block is needed
// to show that the chaining modes carry state onwards.
const QByteArray kSp800Plain = hex("6bc1bee22e409f96e93d7e117393172a"
                                   "ae2d8a571e03ac9c9eb76fac45af8e51"
                                   "30c81c46a35ce411e5fbc1191a0a52ef"
                                   "f69f2445df4f9b17ad2b417be66c3710");

struct VectorCase
{
    const char *name;
    QAESEncryption::KeySize size;
    QAESEncryption::CipherMode mode;
    QByteArray key;
    QByteArray iv;
    QByteArray plain;
    QByteArray cipher;
};

// FIPS-197 appendix C and SP 800-38A appendix F.
const VectorCase kVectors[] = {
    {"FIPS-197 C.1 AES-128", QAESEncryption::Aes128, QAESEncryption::ModeEcb,
     hex("000102030405060708090a0b0c0d0e0f"), QByteArray(), hex("00112233445566778899aabbccddeeff"),
     hex("69c4e0d86a7b0430d8cdb78070b4c55a")},
    {"FIPS-197 C.2 AES-192", QAESEncryption::Aes192, QAESEncryption::ModeEcb,
     hex("000102030405060708090a0b0c0d0e0f1011121314151617"), QByteArray(),
     hex("00112233445566778899aabbccddeeff"), hex("dda97ca4864cdfe06eaf70a0ec0d7191")},
    {"FIPS-197 C.3 AES-256", QAESEncryption::Aes256, QAESEncryption::ModeEcb,
     hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"), QByteArray(),
     hex("00112233445566778899aabbccddeeff"), hex("8ea2b7ca516745bfeafc49904b496089")},
    {"SP 800-38A F.1.1 ECB-AES128", QAESEncryption::Aes128, QAESEncryption::ModeEcb, kSp800Key,
     QByteArray(), kSp800Plain,
     hex("3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
         "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4")},
    {"SP 800-38A F.2.1 CBC-AES128", QAESEncryption::Aes128, QAESEncryption::ModeCbc, kSp800Key,
     kSp800Iv, kSp800Plain,
     hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7")},
    {"SP 800-38A F.3.13 CFB128-AES128", QAESEncryption::Aes128, QAESEncryption::ModeCfb,
     kSp800Key, kSp800Iv, kSp800Plain,
     hex("3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
         "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6")},
    {"SP 800-38A F.4.1 OFB-AES128", QAESEncryption::Aes128, QAESEncryption::ModeOfb, kSp800Key,
     kSp800Iv, kSp800Plain,
     hex("3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
         "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e")},
};

} // namespace

TEST(QAESEncryptionTest, PublishedVectorsEncipherAndDecipher)
{
    for (const VectorCase &c : kVectors) {
        SCOPED_TRACE(c.name);
        // The vectors are whole blocks, to which PadZero adds nothing, so the output keeps the
        // published length. PadPkcs7 would append 16 bytes and break the comparison.
        QAESEncryption aes(c.size, c.mode, QAESEncryption::PadZero);
        EXPECT_EQ(aes.encrypt(c.plain, c.key, c.iv).toHex(), c.cipher.toHex());
        // The input is the published cipher text and not the result of encrypt, so a mistake made
        // alike in both directions cannot cancel out.
        EXPECT_EQ(aes.decrypt(c.cipher, c.key, c.iv).toHex(), c.plain.toHex());
    }
}

TEST(QAESEncryptionTest, ExpandedKeyLengthsAndLastWordOfAes128)
{
    // FIPS-197 A.1: the last word of the expansion of 2b7e1516... is b6630ca6.
    QAESEncryption aes128(QAESEncryption::Aes128, QAESEncryption::ModeEcb, QAESEncryption::PadZero);
    const QByteArray expanded = aes128.expandKey(kSp800Key);
    // The expansion holds one 16-byte round key more than there are rounds: 11 * 16 = 176 for 10
    // rounds, 13 * 16 = 208 for 12 and 15 * 16 = 240 for 14.
    EXPECT_EQ(expanded.size(), 176);
    EXPECT_EQ(expanded.right(4).toHex(), QByteArray("b6630ca6"));

    QAESEncryption aes192(QAESEncryption::Aes192, QAESEncryption::ModeEcb, QAESEncryption::PadZero);
    EXPECT_EQ(aes192.expandKey(QByteArray(24, 'k')).size(), 208);
    QAESEncryption aes256(QAESEncryption::Aes256, QAESEncryption::ModeEcb, QAESEncryption::PadZero);
    EXPECT_EQ(aes256.expandKey(QByteArray(32, 'k')).size(), 240);
}

TEST(QAESEncryptionTest, PaddingTable)
{
    struct Case
    {
        QAESEncryption::PaddingScheme padding;
        int length;
        // The bytes expected after the plain text once it is deciphered again, since decrypt
        // leaves the padding on.
        QByteArray appended;
    };
    // The lengths lie on and around a block boundary. At 17 bytes, 15 more are needed to reach 32,
    // which PadIso fills with 0x80 and 14 zeros. A text that already fits, empty included, gets
    // nothing from PadZero and PadIso but 16 bytes from PadPkcs7.
    const Case cases[] = {
        {QAESEncryption::PadZero, 0, QByteArray()},
        {QAESEncryption::PadZero, 1, QByteArray(15, '\0')},
        {QAESEncryption::PadZero, 15, QByteArray(1, '\0')},
        {QAESEncryption::PadZero, 16, QByteArray()},
        {QAESEncryption::PadZero, 17, QByteArray(15, '\0')},
        {QAESEncryption::PadPkcs7, 0, QByteArray(16, '\x10')},
        {QAESEncryption::PadPkcs7, 1, QByteArray(15, '\x0f')},
        {QAESEncryption::PadPkcs7, 15, QByteArray(1, '\x01')},
        {QAESEncryption::PadPkcs7, 16, QByteArray(16, '\x10')},
        {QAESEncryption::PadIso, 0, QByteArray()},
        {QAESEncryption::PadIso, 1, QByteArray("\x80") + QByteArray(14, '\0')},
        {QAESEncryption::PadIso, 15, QByteArray("\x80")},
        {QAESEncryption::PadIso, 16, QByteArray()},
        {QAESEncryption::PadIso, 17, QByteArray("\x80") + QByteArray(14, '\0')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "padding " << c.padding << " length " << c.length);
        QAESEncryption aes(QAESEncryption::Aes128, QAESEncryption::ModeEcb, c.padding);
        const QByteArray plain(c.length, 'p');
        const QByteArray cipher = aes.encrypt(plain, kSp800Key, QByteArray());
        EXPECT_EQ(cipher.size(), c.length + c.appended.size());
        EXPECT_EQ(aes.decrypt(cipher, kSp800Key, QByteArray()).toHex(), (plain + c.appended).toHex());
    }
}

TEST(QAESEncryptionTest, UnfitArgumentsGiveEmptyResult)
{
    struct Case
    {
        const char *name;
        QAESEncryption::CipherMode mode;
        QByteArray key;
        QByteArray iv;
        // It is 16 in each row, a whole block, so that only the key or the iv can be what empties
        // the result.
        int cipherLength;
    };
    const QByteArray iv16(16, 'i');
    const Case cases[] = {
        {"15-byte key ECB", QAESEncryption::ModeEcb, QByteArray(15, 'k'), QByteArray(), 16},
        {"17-byte key ECB", QAESEncryption::ModeEcb, QByteArray(17, 'k'), QByteArray(), 16},
        {"15-byte key CBC", QAESEncryption::ModeCbc, QByteArray(15, 'k'), iv16, 16},
        {"17-byte key CFB", QAESEncryption::ModeCfb, QByteArray(17, 'k'), iv16, 16},
        {"17-byte key OFB", QAESEncryption::ModeOfb, QByteArray(17, 'k'), iv16, 16},
        {"CBC without iv", QAESEncryption::ModeCbc, kSp800Key, QByteArray(), 16},
        {"CBC with 8-byte iv", QAESEncryption::ModeCbc, kSp800Key, QByteArray(8, 'i'), 16},
        {"OFB with 8-byte iv", QAESEncryption::ModeOfb, kSp800Key, QByteArray(8, 'i'), 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QAESEncryption aes(QAESEncryption::Aes128, c.mode, QAESEncryption::PadZero);
        EXPECT_TRUE(aes.encrypt(QByteArray(16, 'p'), c.key, c.iv).isEmpty());
        EXPECT_TRUE(aes.decrypt(QByteArray(c.cipherLength, 'c'), c.key, c.iv).isEmpty());
    }

    QAESEncryption ecb(QAESEncryption::Aes128, QAESEncryption::ModeEcb, QAESEncryption::PadZero);
    // The key fits here; 17 bytes are not a whole number of blocks, and that alone must give the
    // empty result.
    EXPECT_TRUE(ecb.decrypt(QByteArray(17, 'c'), kSp800Key, QByteArray()).isEmpty());
    // ECB ignores whatever iv it is given.
    EXPECT_EQ(ecb.encrypt(kSp800Plain.left(16), kSp800Key, QByteArray(5, 'i')).toHex(),
              QByteArray("3ad77bb40d7a3660a89ecaf32466ef97"));
}
