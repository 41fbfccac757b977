#pragma once

#include <QtGlobal>

#include <exception>

// A market-data socket promised more bytes than a peek could deliver. Carries
// the read position, the bytes wanted and the bytes the peek gave (-1 when
// it gave nothing at all).
class ByteBufReadException : public std::exception
{
public:
    ByteBufReadException(qint32 position, qint32 wanted, qint32 available)
        : position(position), wanted(wanted), available(available)
    {
    }

    const char *what() const noexcept override { return "market-data frame header could not be read"; }

    qint32 position;
    qint32 wanted;
    qint32 available;
};
