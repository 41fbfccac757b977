#pragma once

#include <string>

// A parameterised case's name in GoogleTest's and CTest's lists, made of a
// text that says what the case is: each run of characters other than ASCII
// letters and digits becomes one '_' ("ratios 1, 2, 0.4 on" is
// "ratios_1_2_0_4_on"). Every parameterised suite names its cases: CTest
// lists a case by its name alone, the same in every run.
inline std::string caseName(const std::string &text)
{
    std::string name;
    bool gap = false;
    for (const char c : text) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !name.empty())
            name += '_';
        gap = false;
        name += c;
    }
    return name;
}
