#pragma once

#include <QByteArray>
#include <QString>

// The key file of SecretCipher: one key a line, base64. The first line of 32
// bytes is the current key (AES-256); the first of 16 bytes the key of the
// values an older client wrote (AES-128), kept as long as such values may be
// around. A file made new holds a current key only; one of an older client
// gets a current key appended, so that both kinds of value stay readable.
//
// The file is its owner's alone from its first byte: a new one is written
// under a temporary name made owner-only (mkstemp), forced to disk and given
// its name by a hard link, which fails rather than replace a file another
// process made meanwhile (whose keys are then taken). A file found readable
// by others is made owner-only before its keys are used. A file without a
// usable key is moved aside (never overwritten), so that the values it
// guarded stay recoverable by hand, and a new one is made. Every call's
// result is checked; a failure is logged and no key comes back.
//
// Plain file calls, no lock of its own: SecretCipher calls it under its own.
class SecretKeyFile
{
public:
    struct Keys
    {
        QByteArray current;
        QByteArray legacy;
    };

    static constexpr int currentKeyLength = 32;
    static constexpr int legacyKeyLength = 16;

    explicit SecretKeyFile(QString path);

    // The keys, making the file or giving it a current key when it has none;
    // false (logged) when no current key could be had.
    bool load(Keys *keys);

private:
    enum class Read { Missing, Found, Unreadable };

    Read read(Keys *keys);
    bool create();
    bool appendCurrentKey();
    bool moveAside();
    bool fail(const QString &what, int error);

    const QString m_path;
};
