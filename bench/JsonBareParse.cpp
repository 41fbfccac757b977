/*
 * Runs Boost.JSON's event parser over a text with a handler that discards each event, which leaves
 * the cost of the scan itself. bareParse takes the depth limit from JsonReader, feeds the whole
 * text in one call and returns how many bytes were consumed.
 */
#include "JsonYardsticks.h"

#include "util/JsonReader.h"

#include <boost/json/basic_parser_impl.hpp>

#include <cstdint>

namespace {

namespace json = boost::json;

// Takes every event and keeps nothing.
struct NothingKept
{
    // The parser checks its counts against these four limits; with the largest size_t, no size
    // ends the parse.
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);

    // A handler that returns false stops the parse, so each event answers true.
    bool on_document_begin(json::error_code &) { return true; }
    bool on_document_end(json::error_code &) { return true; }
    bool on_object_begin(json::error_code &) { return true; }
    bool on_object_end(std::size_t, json::error_code &) { return true; }
    bool on_array_begin(json::error_code &) { return true; }
    bool on_array_end(std::size_t, json::error_code &) { return true; }
    bool on_key_part(json::string_view, std::size_t, json::error_code &) { return true; }
    bool on_key(json::string_view, std::size_t, json::error_code &) { return true; }
    bool on_string_part(json::string_view, std::size_t, json::error_code &) { return true; }
    bool on_string(json::string_view, std::size_t, json::error_code &) { return true; }
    bool on_number_part(json::string_view, json::error_code &) { return true; }
    bool on_int64(std::int64_t, json::string_view, json::error_code &) { return true; }
    bool on_uint64(std::uint64_t, json::string_view, json::error_code &) { return true; }
    bool on_double(double, json::string_view, json::error_code &) { return true; }
    bool on_bool(bool, json::error_code &) { return true; }
    bool on_null(json::error_code &) { return true; }
    bool on_comment_part(json::string_view, json::error_code &) { return true; }
    bool on_comment(json::string_view, json::error_code &) { return true; }
};

} // namespace

[[gnu::noinline]] std::size_t JsonYardsticks::bareParse(const QByteArray &text)
{
    json::parse_options options;
    options.max_depth = std::size_t(JsonReader::maxDepth);
    json::basic_parser<NothingKept> parser(options);
    json::error_code error;
    // The false says that no more text follows, so the parser can finish a value that ends with
    // the text, such as a bare number. The error stays here; the caller gets only the count.
    return parser.write_some(false, text.constData(), std::size_t(text.size()), error);
}
