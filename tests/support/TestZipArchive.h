#pragma once

#include <QByteArray>
#include <QList>

// Builds zip archives in memory for tests, including the malformed and
// hostile ones a server could send: entries whose claimed size, CRC or
// content lie, symbolic links, raw deflate streams made elsewhere.
class TestZipArchive
{
public:
    struct Entry
    {
        QByteArray name;
        // The bytes stored after the local header (deflated or stored).
        QByteArray payload;
        quint16 method = 8;
        quint32 crc32 = 0;
        quint32 size = 0;
        bool symLink = false;
    };

    // A file deflated (or stored) with its true size and CRC.
    void addFile(const QByteArray &name, const QByteArray &data, bool deflated = true);
    void addDirectory(const QByteArray &name);
    void addSymLink(const QByteArray &name, const QByteArray &target);
    // Anything, exactly as given.
    void addEntry(const Entry &entry) { m_entries.append(entry); }
    QList<Entry> &entries() { return m_entries; }

    QByteArray build() const;

    // Raw deflate of the data.
    static QByteArray deflateRaw(const QByteArray &data);
    // A raw deflate stream of `size` zero bytes built from one repeated
    // block, so that gigabytes cost a few megabytes and no time.
    static QByteArray deflatedZeros(qint64 size);
    static quint32 crcOf(const QByteArray &data);

private:
    QList<Entry> m_entries;
};
