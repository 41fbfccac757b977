#pragma once

#include <QByteArray>
#include <QString>

struct stat;

class DurableFiles;

// The program package on disk: written piece by piece as it arrives, so
// that the download holds none of it on the heap whatever its size, then
// read back once, whole, into memory of the Updater's own (an anonymous
// private mapping). Its signature is checked on that copy and its entries
// are read from the same copy: what is installed is the very bytes that were
// verified, and nothing another process does to the file (overwriting it,
// cutting it short, an I/O error of a network share) can change them or
// fault the Updater, as a shared mapping of the file could (a cut file is a
// SIGBUS there). A sealed memfd would do the same, at the cost of a second
// name for the bytes that nothing here needs.
//
// The file is made new (nothing there is ever written through), through the
// installation's DurableFiles, and is its owner's alone (rw-------). The
// object neither renames nor removes it; the staging folder it lives in
// does. One thread.
class PackageFile
{
public:
    enum class Read {
        Done,
        // The file is not what was written (fewer or other bytes), or no
        // longer what was read.
        Changed,
        // It could not be read (errorText says why).
        Failed,
    };

    // files: the installation; path: the file's path in it.
    PackageFile(DurableFiles &files, const QString &path);
    // Lets go of the copy and closes the file; the file stays.
    ~PackageFile();
    PackageFile(const PackageFile &) = delete;
    PackageFile &operator=(const PackageFile &) = delete;

    // Makes the file; false (with errorText) when it cannot, or is there.
    bool create();
    // Appends the piece; false (with errorText) when it is not all written
    // (a full disk, say), and then the file must not be read as a package.
    bool append(const char *data, qint64 size);
    // Ends the writing and reads the file back, once: every byte written,
    // and no other. bytes() is then the copy, valid until the object goes or
    // release(); an empty file is an empty array.
    Read readBack();
    const QByteArray &bytes() const { return m_bytes; }
    // Whether the file on disk still holds the bytes read back (its size,
    // then every byte against the copy): Changed when another process wrote
    // or cut it meanwhile.
    Read stillAsRead();
    // Lets go of the copy and closes the file, before the file is removed.
    void release();

    // Where the file now is, after the caller renamed it.
    void movedTo(const QString &path) { m_path = path; }
    QString path() const { return m_path; }

    QString errorText() const { return m_error; }

private:
    bool fail(const QString &what, const QString &reason);
    Read changed(const QString &reason);
    bool stat(struct stat *info);

    DurableFiles &m_files;
    QString m_path;
    // Written and read through the descriptor, which stays open.
    int m_fd = -1;
    qint64 m_written = 0;
    void *m_copy = nullptr;
    size_t m_copySize = 0;
    QByteArray m_bytes;
    QString m_error;
};
