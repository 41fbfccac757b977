#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reads a zip archive held in memory, strictly and within fixed bounds: the
// central directory is walked as stored (names untouched, so "../" and
// absolute names stay visible to the caller), and each entry is inflated
// (raw deflate) or copied (stored) without ever producing more than the size
// the directory claims for it, nor more than the reader's total budget, and
// its CRC-32 is checked. A claim is only a bound: memory grows with what an
// entry really inflates to, so a lying directory costs nothing. ZIP64,
// encrypted entries and other methods are refused. Every failure is a false
// with its reason, never an exception. Any thread; an object is used by one
// thread at a time.
class ZipArchiveReader
{
public:
    struct Entry
    {
        // The name exactly as stored, and decoded (UTF-8 when the archive
        // says so, else the local 8-bit encoding).
        QByteArray rawName;
        QString name;
        bool isDir = false;
        bool isSymLink = false;
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc32 = 0;
        qint64 compressedSize = 0;
        // Claimed by the directory; the data may not inflate beyond it.
        qint64 size = 0;
        qint64 localHeaderOffset = 0;
    };

    static constexpr quint16 kMethodStored = 0;
    static constexpr quint16 kMethodDeflated = 8;
    // An entry is held whole in memory, in one byte array: no claim beyond
    // this is taken, whatever the budget.
    static constexpr qint64 kMaxEntrySize = 1024LL * 1024 * 1024;

    // The archive must outlive the reader. maxTotalSize bounds the sum of
    // every entry's claimed size and of everything inflated.
    ZipArchiveReader(const QByteArray &archive, qint64 maxTotalSize);

    // Reads the central directory; false (with errorText) when the data is no
    // zip archive this reader accepts, claims more than the budget, or an
    // entry claims more than kMaxEntrySize.
    bool readDirectory();
    const QList<Entry> &entries() const { return m_entries; }

    // The entry's data; false (with errorText) when it is damaged, inflates
    // beyond its claimed size, fails its CRC or uses what the reader refuses.
    bool readEntry(const Entry &entry, QByteArray *data);

    QString errorText() const { return m_error; }

private:
    bool fail(const QString &text);
    bool entryData(const Entry &entry, QByteArray *compressed);
    bool copyOrInflate(const Entry &entry, QByteArray *data);
    bool inflateEntry(const Entry &entry, const QByteArray &compressed, QByteArray *data);

    const QByteArray &m_archive;
    const qint64 m_maxTotalSize;
    qint64 m_produced = 0;
    QList<Entry> m_entries;
    QString m_error;
};
