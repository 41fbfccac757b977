/*
 * Encrypts and decrypts whole byte arrays with AES in ECB, CBC, CFB or OFB mode. Both directions
 * check the sizes of key and IV, expand the key into round keys, then take the text through the
 * mode in 16-byte blocks. The block functions point m_state at a local copy that the round steps
 * change in place, so one object must not run two calls at once. encrypt pads its input, while
 * decrypt returns the padding along with the text. Arguments of the wrong size give an empty
 * array.
 */
#include "util/QAESEncryption.h"

#include <algorithm>
#include <array>

namespace {

quint8 xtime(quint8 x)
{
    // Doubles x in the field: a bit shifted out of the byte is folded back by the XOR, so 0x80
    // becomes 0x1b.
    return static_cast<quint8>((x << 1) ^ ((x & 0x80) ? 0x1b : 0x00));
}

// Multiplication in GF(2^8) reduced by the polynomial 0x11B.
quint8 gmul(quint8 a, quint8 b)
{
    quint8 product = 0;
    // Adds a doubled once for each bit of b. For gmul(0x57, 3) the product is 0x57, then 0x57 ^
    // 0xae = 0xf9.
    while (b) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

quint8 rotl8(quint8 x, int shift)
{
    // The cast drops what the shift pushed above eight bits: 0x81 rotated by 1 is 0x103, cut to
    // 0x03.
    return static_cast<quint8>((x << shift) | (x >> (8 - shift)));
}

// The FIPS-197 tables, derived once from the field arithmetic they are
// defined by (multiplicative inverse followed by the affine map) rather than
// typed in, so no entry can be mistyped; the published test vectors check them.
struct AesTables
{
    std::array<quint8, 256> sbox {};
    std::array<quint8, 256> rsbox {};
    // Eleven entries, because the highest index expandKey uses is 10, for the last round key of
    // AES-128.
    std::array<quint8, 11> rcon {};

    AesTables()
    {
        std::array<quint8, 256> exp {};
        std::array<quint8, 256> log {};
        quint8 x = 1;
        // The powers of 3 run through all 255 nonzero bytes before repeating, so exp and log undo
        // each other. log[0] is never set, as zero is no power of 3.
        for (int i = 0; i < 255; ++i) {
            exp[i] = x;
            log[x] = static_cast<quint8>(i);
            x = gmul(x, 3);
        }
        for (int v = 0; v < 256; ++v) {
            // The inverse of 3^n is 3^(255 - n). For v = 1 the log is 0, and the modulo turns 255
            // into 0, since exp[255] is never filled. Zero has no inverse and counts as 0, which
            // makes sbox[0] 0x63.
            const quint8 inverse = v == 0 ? 0 : exp[(255 - log[v]) % 255];
            const quint8 s = inverse ^ rotl8(inverse, 1) ^ rotl8(inverse, 2) ^ rotl8(inverse, 3)
                             ^ rotl8(inverse, 4) ^ 0x63;
            sbox[v] = s;
            rsbox[s] = static_cast<quint8>(v);
        }
        // Not read here: expandKey starts at word m_nk, so its index is at least 1.
        rcon[0] = 0x8d;
        quint8 r = 1;
        // Doubling gives 0x01 to 0x80 for entries 1 to 8, then 0x1b and 0x36.
        for (std::size_t i = 1; i < rcon.size(); ++i) {
            rcon[i] = r;
            r = xtime(r);
        }
    }
};

const AesTables &aesTables()
{
    // Built on the first call; C++ makes the initialisation of a local static happen once even
    // when threads race for it.
    static const AesTables tables;
    return tables;
}

QByteArray xorBytes(const QByteArray &a, const QByteArray &b)
{
    // b must be at least as long as a. The callers meet this by working on full blocks or a key
    // stream of the text's length.
    QByteArray out(a.size(), '\0');
    for (int i = 0; i < a.size(); ++i)
        out[i] = static_cast<char>(a.at(i) ^ b.at(i));
    return out;
}

} // namespace

QAESEncryption::QAESEncryption(KeySize level, CipherMode mode, PaddingScheme padding)
    : m_nb(4)
    , m_blocklen(16)
    , m_level(level)
    , m_mode(mode)
    , m_padding(padding)
    , m_state(nullptr)
{
    // m_nk is the key length in 4-byte words, m_nr the number of rounds. m_expandedKey is in
    // bytes, one 16-byte key per round and one more: AES-128 has 11 * 16 = 176.
    switch (level) {
    case Aes192:
        m_nk = 6;
        m_keyLen = 24;
        m_nr = 12;
        m_expandedKey = 208;
        break;
    case Aes256:
        m_nk = 8;
        m_keyLen = 32;
        m_nr = 14;
        m_expandedKey = 240;
        break;
    case Aes128:
    default:
        m_nk = 4;
        m_keyLen = 16;
        m_nr = 10;
        m_expandedKey = 176;
        break;
    }
    const AesTables &tables = aesTables();
    std::copy(tables.sbox.begin(), tables.sbox.end(), m_sbox);
    std::copy(tables.rsbox.begin(), tables.rsbox.end(), m_rsbox);
    std::copy(tables.rcon.begin(), tables.rcon.end(), m_rcon);
}

QAESEncryption::~QAESEncryption() = default;

bool QAESEncryption::argumentsFit(const QByteArray &key, const QByteArray &iv) const
{
    if (key.size() != m_keyLen)
        return false;
    // ECB uses no IV, so one of any size is accepted there.
    if (m_mode != ModeEcb && iv.size() != m_blocklen)
        return false;
    return true;
}

QByteArray QAESEncryption::padded(const QByteArray &rawText) const
{
    const int remainder = rawText.size() % m_blocklen;
    QByteArray text = rawText;
    switch (m_padding) {
    case PadZero:
        // Text that already fills its blocks gets nothing, so empty text stays empty.
        if (remainder != 0)
            text.append(QByteArray(m_blocklen - remainder, '\0'));
        break;
    case PadPkcs7: {
        // Between 1 and 16: 20 bytes get twelve bytes of value 12, and full blocks or empty text
        // get a further 16 bytes of value 16.
        const int count = m_blocklen - remainder;
        text.append(QByteArray(count, static_cast<char>(count)));
        break;
    }
    case PadIso:
        if (remainder != 0) {
            // The marker takes one of the missing bytes: with a remainder of 4 it is followed by
            // 11 zeros.
            text.append(static_cast<char>(0x80));
            text.append(QByteArray(m_blocklen - remainder - 1, '\0'));
        }
        break;
    }
    return text;
}

QByteArray QAESEncryption::encrypt(const QByteArray &rawText, const QByteArray &key, const QByteArray &iv)
{
    if (!argumentsFit(key, iv))
        return QByteArray();

    const QByteArray expandedKey = expandKey(key);
    const QByteArray text = padded(rawText);
    QByteArray result;
    result.reserve(text.size());

    switch (m_mode) {
    case ModeEcb:
        for (int i = 0; i < text.size(); i += m_blocklen)
            result.append(cipherBlock(expandedKey, text.mid(i, m_blocklen)));
        break;
    case ModeCbc: {
        // Each block is mixed with the ciphertext before it, the first with the IV.
        QByteArray chain = iv;
        for (int i = 0; i < text.size(); i += m_blocklen) {
            chain = cipherBlock(expandedKey, xorBytes(text.mid(i, m_blocklen), chain));
            result.append(chain);
        }
        break;
    }
    case ModeCfb: {
        QByteArray feedback = iv;
        for (int i = 0; i < text.size(); i += m_blocklen) {
            // The cipher runs on the previous ciphertext, not on the text, and its output masks
            // the block.
            feedback = xorBytes(text.mid(i, m_blocklen), cipherBlock(expandedKey, feedback));
            result.append(feedback);
        }
        break;
    }
    case ModeOfb:
        // The key stream does not depend on the text, so decrypt does exactly the same.
        result = xorBytes(text, ofbKeyStream(expandedKey, iv, text.size()));
        break;
    }
    return result;
}

QByteArray QAESEncryption::decrypt(const QByteArray &rawText, const QByteArray &key, const QByteArray &iv)
{
    // Ciphertext must be whole blocks. Empty input passes and also yields an empty array, so the
    // result alone does not tell it from a refusal.
    if (!argumentsFit(key, iv) || rawText.size() % m_blocklen != 0)
        return QByteArray();

    const QByteArray expandedKey = expandKey(key);
    QByteArray result;
    result.reserve(rawText.size());

    switch (m_mode) {
    case ModeEcb:
        for (int i = 0; i < rawText.size(); i += m_blocklen)
            result.append(invCipherBlock(expandedKey, rawText.mid(i, m_blocklen)));
        break;
    case ModeCbc: {
        QByteArray previous = iv;
        for (int i = 0; i < rawText.size(); i += m_blocklen) {
            const QByteArray block = rawText.mid(i, m_blocklen);
            result.append(xorBytes(invCipherBlock(expandedKey, block), previous));
            // The ciphertext is carried on, not the decrypted block, because encrypt chained on
            // ciphertext.
            previous = block;
        }
        break;
    }
    case ModeCfb: {
        QByteArray previous = iv;
        for (int i = 0; i < rawText.size(); i += m_blocklen) {
            const QByteArray block = rawText.mid(i, m_blocklen);
            // CFB masks with the forward cipher in both directions; invCipherBlock would give a
            // different mask.
            result.append(xorBytes(block, cipherBlock(expandedKey, previous)));
            previous = block;
        }
        break;
    }
    case ModeOfb:
        result = xorBytes(rawText, ofbKeyStream(expandedKey, iv, rawText.size()));
        break;
    }
    return result;
}

QByteArray QAESEncryption::expandKey(const QByteArray &key)
{
    QByteArray expanded = key.left(m_keyLen);
    expanded.reserve(m_expandedKey);
    const int words = m_nb * (m_nr + 1);
    // Each new word is the word m_nk back XORed with the previous one, which is transformed first
    // at certain positions. AES-128 starts from 4 words and grows to 44.
    for (int i = m_nk; i < words; ++i) {
        quint8 temp[4];
        for (int j = 0; j < 4; ++j)
            temp[j] = static_cast<quint8>(expanded.at((i - 1) * 4 + j));
        if (i % m_nk == 0) {
            // Saved because temp[0] is overwritten before the rotation needs it for temp[3]. For
            // AES-128, word 4 takes bytes 12 to 15, rotates and substitutes them, and uses
            // m_rcon[1].
            const quint8 first = temp[0];
            temp[0] = static_cast<quint8>(m_sbox[temp[1]] ^ m_rcon[i / m_nk]);
            temp[1] = m_sbox[temp[2]];
            temp[2] = m_sbox[temp[3]];
            temp[3] = m_sbox[first];
        } else if (m_level == Aes256 && i % m_nk == 4) {
            // AES-256 substitutes once more halfway through each group of eight words, first at
            // word 12, without rotation or round constant.
            for (quint8 &byte : temp)
                byte = m_sbox[byte];
        }
        for (int j = 0; j < 4; ++j)
            expanded.append(static_cast<char>(expanded.at((i - m_nk) * 4 + j) ^ temp[j]));
    }
    return expanded;
}

QByteArray QAESEncryption::ofbKeyStream(const QByteArray &expandedKey, const QByteArray &iv, int length)
{
    QByteArray stream;
    stream.reserve(length);
    QByteArray block = iv;
    // Each block is the encryption of the one before, starting from the IV. A length of 20 would
    // make 32 bytes and be cut to 20; encrypt and decrypt pass whole blocks, where nothing is cut.
    while (stream.size() < length) {
        block = cipherBlock(expandedKey, block);
        stream.append(block);
    }
    stream.truncate(length);
    return stream;
}

QByteArray QAESEncryption::cipherBlock(const QByteArray &expandedKey, const QByteArray &block)
{
    QByteArray state = block;
    m_state = &state;
    addRoundKey(expandedKey, 0);
    for (int round = 1; round < m_nr; ++round) {
        subBytes();
        shiftRows();
        mixColumns();
        addRoundKey(expandedKey, round);
    }
    // The last round has no mixColumns, which is why it stands outside the loop.
    subBytes();
    shiftRows();
    addRoundKey(expandedKey, m_nr);
    // state ends with this call, so the pointer must not outlive it.
    m_state = nullptr;
    return state;
}

QByteArray QAESEncryption::invCipherBlock(const QByteArray &expandedKey, const QByteArray &block)
{
    QByteArray state = block;
    m_state = &state;
    addRoundKey(expandedKey, m_nr);
    // Undoes the rounds from the last to the first. The round key comes off before invMixColumns
    // because encryption added it after mixColumns; swapping the two would need transformed keys.
    for (int round = m_nr - 1; round > 0; --round) {
        invShiftRows();
        invSubBytes();
        addRoundKey(expandedKey, round);
        invMixColumns();
    }
    invShiftRows();
    invSubBytes();
    addRoundKey(expandedKey, 0);
    m_state = nullptr;
    return state;
}

// The state is kept column by column: byte 4 * c + r is row r of column c.
void QAESEncryption::addRoundKey(const QByteArray &expandedKey, int round)
{
    // Round 10 starts at byte 160, the last 16 of AES-128's 176.
    const int offset = round * m_nb * 4;
    for (int i = 0; i < m_blocklen; ++i)
        (*m_state)[i] = static_cast<char>(m_state->at(i) ^ expandedKey.at(offset + i));
}

void QAESEncryption::subBytes()
{
    // Without the cast to quint8, bytes from 0x80 up could be negative where char is signed and
    // index before the table.
    for (int i = 0; i < m_blocklen; ++i)
        (*m_state)[i] = static_cast<char>(m_sbox[static_cast<quint8>(m_state->at(i))]);
}

void QAESEncryption::invSubBytes()
{
    for (int i = 0; i < m_blocklen; ++i)
        (*m_state)[i] = static_cast<char>(m_rsbox[static_cast<quint8>(m_state->at(i))]);
}

void QAESEncryption::shiftRows()
{
    // Read from a copy, since the moves would overwrite bytes still needed. Row r moves left by r
    // columns: byte 1 comes from byte 5, and byte 13 from byte 1.
    const QByteArray in = *m_state;
    for (int row = 1; row < 4; ++row)
        for (int col = 0; col < m_nb; ++col)
            (*m_state)[col * 4 + row] = in.at(((col + row) % m_nb) * 4 + row);
}

void QAESEncryption::invShiftRows()
{
    const QByteArray in = *m_state;
    // The same index pairs with source and target exchanged, so byte 5 comes from byte 1 again.
    // Row 0 never moves.
    for (int row = 1; row < 4; ++row)
        for (int col = 0; col < m_nb; ++col)
            (*m_state)[((col + row) % m_nb) * 4 + row] = in.at(col * 4 + row);
}

void QAESEncryption::mixColumns()
{
    for (int col = 0; col < m_nb; ++col) {
        // The column is copied because all four results need its old bytes. For 0xdb, 0x13, 0x53,
        // 0x45 the first result is 0xad ^ 0x35 ^ 0x53 ^ 0x45 = 0x8e.
        quint8 a[4];
        for (int row = 0; row < 4; ++row)
            a[row] = static_cast<quint8>(m_state->at(col * 4 + row));
        for (int row = 0; row < 4; ++row) {
            const quint8 value = gmul(a[row], 2) ^ gmul(a[(row + 1) % 4], 3) ^ a[(row + 2) % 4]
                                 ^ a[(row + 3) % 4];
            (*m_state)[col * 4 + row] = static_cast<char>(value);
        }
    }
}

void QAESEncryption::invMixColumns()
{
    for (int col = 0; col < m_nb; ++col) {
        quint8 a[4];
        for (int row = 0; row < 4; ++row)
            a[row] = static_cast<quint8>(m_state->at(col * 4 + row));
        for (int row = 0; row < 4; ++row) {
            // These factors form the inverse of the matrix in mixColumns. As 14 ^ 11 ^ 13 ^ 9 is
            // 1, a column of four equal bytes comes out unchanged, as it does there.
            const quint8 value = gmul(a[row], 14) ^ gmul(a[(row + 1) % 4], 11)
                                 ^ gmul(a[(row + 2) % 4], 13) ^ gmul(a[(row + 3) % 4], 9);
            (*m_state)[col * 4 + row] = static_cast<char>(value);
        }
    }
}
