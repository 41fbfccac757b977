/*
 * Builds two sets of keys of equal count and length, one whose members all end in the same former
 * hash and one of ordinary keys, and offers that hash for comparison.
 */
#include "support/CollidingKeys.h"

#include <QRandomGenerator>

namespace {

constexpr const char *kBlocks[][2] = {
    {"2sVs6tM92SP1", "9A00090B0A00"}, {"9b1u7z432wn9", "021013AB0A26"}, {"8sRLYmZj08pZ", "1A0AC031240E"},
    {"8f5s5NWMRDC3", "3214318000A0"}, {"8MMw4ZZMRDC3", "1CA02C3000A0"}, {"qm8M9Q5VicYS", "AAIBABJAA0AA"},
    {"XoyN9tM92SP1", "A1EA790B0A00"}, {"34SH4ZsZ2Ohs", "C80A4E0ADB0A"}, {"7gCq7oOXRDpO", "81C410030H00"},
    {"Go1u4aeYRSp1", "0A1024020A00"},
};
constexpr int kBlockCount = int(sizeof kBlocks / sizeof kBlocks[0]);

} // namespace

QList<QByteArray> CollidingKeys::sharingFormerHash()
{
    QList<QByteArray> keys;
    // Each bit of the mask picks a block from one pair: mask 5 takes the second block of pairs 0
    // and 2. Ten pairs give 2^10 = 1024 keys, so count must change with the table.
    for (int mask = 0; mask < count; ++mask) {
        QByteArray key;
        for (int block = 0; block < kBlockCount; ++block)
            key += kBlocks[block][(mask >> block) & 1];
        keys.append(key);
    }
    return keys;
}

QList<QByteArray> CollidingKeys::ordinary()
{
    static const char letters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The fixed seed gives the same keys in every run.
    QRandomGenerator random(11);
    QList<QByteArray> keys;
    for (int n = 0; n < count; ++n) {
        QByteArray key(length, Qt::Uninitialized);
        for (char &c : key)
            c = letters[random.bounded(62)];
        keys.append(key);
    }
    return keys;
}

quint64 CollidingKeys::formerHash(const QByteArray &key)
{
    quint64 hash = 1469598103934665603ull;
    // The second multiplication stands for the zero high byte of an ASCII character's UTF-16 unit.
    // Products wrap at 64 bits, as the hash requires.
    for (const char c : key)
        hash = ((hash ^ quint64(quint8(c))) * 1099511628211ull) * 1099511628211ull;
    return hash;
}
