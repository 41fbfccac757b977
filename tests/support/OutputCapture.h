#pragma once

#include <QByteArray>

#include <cstdio>

// What the process writes to its standard output and standard error while
// the capture runs: both descriptors point into one temporary file until
// finish (or the destructor) puts them back. Whatever writes to them is
// caught, C and C++ streams, Qt's default message output and other
// libraries alike. One capture at a time.
class OutputCapture
{
public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    // False when the descriptors could not be redirected.
    bool capturing() const;
    // Puts the descriptors back and returns everything written meanwhile.
    QByteArray finish();

private:
    std::FILE *file = nullptr;
    int savedOut = -1;
    int savedErr = -1;
};
