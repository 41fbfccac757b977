/*
 * Copies plain records to JSON objects and back, driven by a table that gives each field's name,
 * offset, size and kind. Both directions walk the table, not the object, so a name outside it is
 * never touched. toJson leaves out empty texts and zero characters but writes numbers even at
 * zero; fromJson leaves the record's bytes alone for a missing field, which is why the record must
 * start zeroed.
 */
#include "RecordCodec.h"

#include <cstdint>
#include <cstring>

#include "localctp/api/BrokerTextCodec.h"

namespace {

// Unsigned values are tested first, since one above the long long range would turn negative in the
// second test. 2147483647 fits, 2147483648 does not, and 3.0 is refused as a floating-point
// number.
bool fitsInt(const nlohmann::json& v)
{
    if (v.is_number_unsigned())
        return v.get<unsigned long long>() <= static_cast<unsigned long long>(INT32_MAX);
    return v.is_number_integer() && v.get<long long>() >= INT32_MIN && v.get<long long>() <= INT32_MAX;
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
            // memcpy reads the number without relying on the alignment of its address.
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
    // Anything but an object leaves the record as it was, with nothing added to problems.
    if (!object.is_object())
        return;
    auto* base = static_cast<char*>(record);
    auto complain = [problems](const Field& f) {
        if (problems) {
            if (!problems->empty())
                problems->append(", ");
            // Names are appended to what the caller's string already holds, as in "Volume, Price".
            problems->append(f.name);
        }
    };
    for (const Field& f : fields) {
        const auto it = object.find(f.name);
        if (it == object.end() || it->is_null())
            continue;
        char* at = base + f.offset;
        switch (f.kind) {
        case Kind::Text:
            if (it->is_string())
                BrokerTextCodec::copyToField(at, f.size, it->get_ref<const std::string&>());
            else
                complain(f);
            break;
        case Kind::Char:
            // The size counts bytes, so one non-ASCII character, two or more bytes in UTF-8, is
            // refused.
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
            // Integers are accepted too: 5 is stored as 5.0.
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
