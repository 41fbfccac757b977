#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

class DurableFiles;

// The program package on disk: written piece by piece as it arrives, then
// mapped read only, so that neither the download nor the reading of a
// package holds it on the heap, whatever its size. The file is made new
// (nothing there is ever written through), through the installation's
// DurableFiles, and is its owner's alone (rw-------). The object neither
// renames nor removes it; the staging folder it lives in does. One thread.
class PackageFile
{
public:
    // files: the installation; path: the file's path in it.
    PackageFile(DurableFiles &files, const QString &path);
    // Unmaps and closes; the file stays.
    ~PackageFile();
    PackageFile(const PackageFile &) = delete;
    PackageFile &operator=(const PackageFile &) = delete;

    // Makes the file; false (with errorText) when it cannot, or is there.
    bool create();
    // Appends the piece; false (with errorText) when it is not all written
    // (a full disk, say), and then the file must not be read as a package.
    bool append(const char *data, qint64 size);
    // Ends the writing and maps the whole file, once: its bytes, without a
    // copy, valid until the object goes or release(). An empty file is an
    // empty array. False (with errorText) when it cannot be mapped.
    bool map();
    const QByteArray &bytes() const { return m_bytes; }
    // Unmaps and closes it, before the file is removed.
    void release();

    // Where the file now is, after the caller renamed it.
    void movedTo(const QString &path) { m_path = path; }
    QString path() const { return m_path; }

    QString errorText() const { return m_error; }

private:
    bool fail(const QString &what, const QString &reason);

    DurableFiles &m_files;
    QString m_path;
    // Written through the descriptor; mapped through the file, which then
    // owns it.
    int m_fd = -1;
    QFile m_mapped;
    uchar *m_mapping = nullptr;
    QByteArray m_bytes;
    QString m_error;
};
