#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

// Texts kept where they stay until a pass over a JSON text ends: those that
// do not lie in the text read (the parser unescapes a string into a buffer
// of its own, which it reuses once the string is handed on), or that a walk
// over a tree of Qt's types wrote as UTF-8. Blocks grow by doubling; none
// moves.
//
// Used by one pass at a time, on the thread of the pass.
class JsonKeptTexts
{
public:
    // A first block of this size stays from pass to pass while a pass
    // needs no more; a pass that needed more gives all its blocks back.
    static constexpr std::size_t firstBlock = 4096;

    std::string_view keep(std::string_view text);
    // After a pass.
    void clear();

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_room = 0;
    std::size_t m_used = 0;
};
