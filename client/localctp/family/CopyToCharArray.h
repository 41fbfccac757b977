#pragma once

#include <QString>

#include <cstddef>

// Fills a fixed-width text field of a broker API record: zeroes size bytes and
// copies at most size - 1 bytes of the text's GB18030 form, never cutting a
// character in two, so the field always ends with a zero byte. Returns the
// number of bytes copied; -1 (field untouched) for a null field or an empty
// text.
int copyToCharArray(char *field, const QString &text, int size);

template <std::size_t N>
int copyToCharArray(char (&field)[N], const QString &text)
{
    return copyToCharArray(field, text, static_cast<int>(N));
}
