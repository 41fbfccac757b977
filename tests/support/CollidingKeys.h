#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// JSON keys for the repeated-key check's tests and benchmarks: 1,024 keys that
// all shared one value of the check's former unkeyed hash, and ordinary keys
// of the same length and letters.
class CollidingKeys
{
public:
    static constexpr int count = 1024;
    static constexpr int length = 120;

    // Each key is one block of each of ten pairs. From the state either block
    // of a pair starts in, both leave the former hash (64-bit FNV-1a over the
    // UTF-16 units, an ASCII character a step h = ((h ^ c) * p) * p) in one
    // state. The low byte of the state follows the characters alone, so each
    // XOR is an addition whose differences a short vector of a 12-dimensional
    // lattice gives, and a search over letters and digits realises them.
    static QList<QByteArray> sharingFormerHash();
    static QList<QByteArray> ordinary();
    // The former hash, to show the keys are what they claim.
    static quint64 formerHash(const QByteArray &key);
};
