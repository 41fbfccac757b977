/*
 * Swaps both standard descriptors for one temporary file and later reads that file back. The
 * constructor keeps duplicates of the originals, which finish restores before it drains the file.
 * The destructor also calls finish; a second call finds no file and returns empty bytes.
 */
#include "support/OutputCapture.h"

#include <iostream>

#include <unistd.h>

namespace {
void flushAll()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}
} // namespace

OutputCapture::OutputCapture()
{
    // Text buffered earlier must leave for the real output first, or it would land in the capture.
    flushAll();
    file = std::tmpfile();
    if (!file)
        return;
    savedOut = dup(STDOUT_FILENO);
    savedErr = dup(STDERR_FILENO);
    if (savedOut < 0 || savedErr < 0 || dup2(fileno(file), STDOUT_FILENO) < 0 ||
        dup2(fileno(file), STDERR_FILENO) < 0)
        finish();
}

OutputCapture::~OutputCapture()
{
    finish();
}

bool OutputCapture::capturing() const
{
    return file && savedOut >= 0 && savedErr >= 0;
}

QByteArray OutputCapture::finish()
{
    if (!file)
        return QByteArray();
    flushAll();
    for (int *saved : {&savedOut, &savedErr}) {
        if (*saved >= 0) {
            dup2(*saved, saved == &savedOut ? STDOUT_FILENO : STDERR_FILENO);
            close(*saved);
            *saved = -1;
        }
    }
    QByteArray written;
    std::rewind(file);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        written.append(buffer, int(n));
    std::fclose(file);
    file = nullptr;
    return written;
}
