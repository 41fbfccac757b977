/*
 * Copies texts into the newest heap block, leaving earlier views valid until clear().
 */
#include "util/JsonKeptTexts.h"

#include <algorithm>
#include <cstring>

std::string_view JsonKeptTexts::keep(std::string_view text)
{
    if (m_blocks.empty() || text.size() > m_room - m_used) {
        // After a 4096-byte block, a text of 100 that no longer fits gets 8192, one of 10000 gets
        // 10000.
        const std::size_t size = std::max(text.size(), m_blocks.empty() ? firstBlock : 2 * m_room);
        m_blocks.emplace_back(new char[size]);
        m_room = size;
        m_used = 0;
    }
    char *at = m_blocks.back().get() + m_used;
    std::memcpy(at, text.data(), text.size());
    m_used += text.size();
    return std::string_view(at, text.size());
}

void JsonKeptTexts::clear()
{
    if (m_blocks.size() > 1 || m_room > firstBlock) {
        m_blocks.clear();
        m_room = 0;
    }
    m_used = 0;
}
