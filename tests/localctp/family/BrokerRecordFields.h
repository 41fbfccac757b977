#pragma once

#include <cstddef>
#include <cstring>

// Vendor API records as a test fills them: all zero, then text fields cut
// to their width.
template <class Record>
Record zeroed()
{
    Record record;
    std::memset(&record, 0, sizeof record);
    return record;
}

template <std::size_t N>
void put(char (&field)[N], const char *text)
{
    std::strncpy(field, text, N - 1);
}
