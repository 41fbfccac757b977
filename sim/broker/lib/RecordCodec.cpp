#include "RecordCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "localctp/api/BrokerTextCodec.h"

namespace {

bool fitsInt(const nlohmann::json& v)
{
    if (v.is_number_unsigned())
        return v.get<unsigned long long>() <= static_cast<unsigned long long>(INT32_MAX);
    return v.is_number_integer() && v.get<long long>() >= INT32_MIN && v.get<long long>() <= INT32_MAX;
}

// Standard base64 with padding; false on any other character.
bool decodeBase64(const std::string& in, std::string& out)
{
    out.clear();
    unsigned value = 0;
    int bits = 0;
    std::size_t pad = 0;
    for (char c : in) {
        int d;
        if (c >= 'A' && c <= 'Z')
            d = c - 'A';
        else if (c >= 'a' && c <= 'z')
            d = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            d = c - '0' + 52;
        else if (c == '+')
            d = 62;
        else if (c == '/')
            d = 63;
        else if (c == '=' && ++pad <= 2)
            continue;
        else
            return false;
        if (pad > 0)
            return false;
        value = (value << 6) | static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return (in.size() % 4) == 0;
}

// Raw bytes are the front's own cut: copied unchanged (no character-boundary
// cut), bounded by the width and zero-terminated.
void copyRawBytes(char* field, std::size_t width, const std::string& bytes)
{
    std::memset(field, 0, width);
    std::memcpy(field, bytes.data(), std::min(bytes.size(), width - 1));
}

// A text given as {"bytes": base64} carries the field's raw bytes: how a
// front sends a statement piece cut inside a character.
bool rawBytes(const nlohmann::json& value, std::string& bytes)
{
    if (!value.is_object() || value.size() != 1)
        return false;
    const auto it = value.find("bytes");
    return it != value.end() && it->is_string() && decodeBase64(it->get_ref<const std::string&>(), bytes);
}

} // namespace

nlohmann::json RecordCodec::toJson(const void* record, const Table& fields)
{
    nlohmann::json out = nlohmann::json::object();
    const auto* base = static_cast<const char*>(record);
    for (const Field& f : fields) {
        const char* at = base + f.offset;
        switch (f.kind) {
        case Kind::Text: {
            const std::string_view bytes = BrokerTextCodec::fieldBytes(at, f.size);
            if (!bytes.empty())
                out[f.name] = BrokerTextCodec::toUtf8(bytes);
            break;
        }
        case Kind::Char:
            if (*at != 0)
                out[f.name] = std::string(1, *at);
            break;
        case Kind::Int: {
            int v;
            std::memcpy(&v, at, sizeof v);
            out[f.name] = v;
            break;
        }
        case Kind::Double: {
            double v;
            std::memcpy(&v, at, sizeof v);
            out[f.name] = v;
            break;
        }
        }
    }
    return out;
}

void RecordCodec::fromJson(const nlohmann::json& object, void* record, const Table& fields, std::string* problems)
{
    if (!object.is_object())
        return;
    auto* base = static_cast<char*>(record);
    auto complain = [problems](const Field& f) {
        if (problems) {
            if (!problems->empty())
                problems->append(", ");
            problems->append(f.name);
        }
    };
    for (const Field& f : fields) {
        const auto it = object.find(f.name);
        if (it == object.end() || it->is_null())
            continue;
        char* at = base + f.offset;
        switch (f.kind) {
        case Kind::Text: {
            std::string bytes;
            if (it->is_string())
                BrokerTextCodec::copyToField(at, f.size, it->get_ref<const std::string&>());
            else if (rawBytes(*it, bytes))
                copyRawBytes(at, f.size, bytes);
            else
                complain(f);
            break;
        }
        case Kind::Char:
            if (it->is_string() && it->get_ref<const std::string&>().size() <= 1)
                *at = it->get_ref<const std::string&>().empty() ? 0 : it->get_ref<const std::string&>()[0];
            else
                complain(f);
            break;
        case Kind::Int:
            if (fitsInt(*it)) {
                const int v = static_cast<int>(it->get<long long>());
                std::memcpy(at, &v, sizeof v);
            } else {
                complain(f);
            }
            break;
        case Kind::Double:
            if (it->is_number()) {
                const double v = it->get<double>();
                std::memcpy(at, &v, sizeof v);
            } else {
                complain(f);
            }
            break;
        }
    }
}
