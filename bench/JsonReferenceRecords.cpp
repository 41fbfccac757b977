/*
 * Turns the body of an instrument list into InstrumentModel records straight from parser events.
 * Depth decides what an event means: an object opening at record level clears the working record,
 * a key there selects a table row, the value after it is stored through that row's member pointer,
 * and the closing brace appends the record. referenceRecords owns the list and returns its size,
 * or -1 on a parse error.
 */
#include "JsonYardsticks.h"

#include "message/market/MarketListReader.h"
#include "model/InstrumentModel.h"
#include "util/JsonReader.h"

#include <QList>
#include <QString>

#include <boost/json/basic_parser_impl.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

namespace json = boost::json;

// Builds the records of the instrument list's elements from a basic_parser's
// own values: each key of an element names its field in a table, looked up
// first where the key after the last one found lies (servers write every
// element's keys in one order), and each text becomes its QString; a short
// text of a field whose values repeat from record to record (the exchange,
// the product, the dates) is one shared QString for each value, as the
// client's records hold them. What any reader of the list has to do at least.
class ReferenceRecords
{
public:
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);

    explicit ReferenceRecords(QList<InstrumentModel> &records)
        : m_records(records)
    {
    }

    bool on_document_begin(json::error_code &) { return true; }
    bool on_document_end(json::error_code &) { return true; }
    bool on_object_begin(json::error_code &)
    {
        // Counted first, then compared: a record's opening brace takes the depth from 3 to 4.
        // Starting from a fresh record keeps a key that this element lacks from showing the
        // previous element's value.
        if (++m_depth == elementDepth)
            m_record = InstrumentModel();
        return true;
    }
    bool on_object_end(std::size_t, json::error_code &)
    {
        // Compared before the count drops, so a record's closing brace is seen at 4 and leaves 3.
        // Objects nested in a record close at 5 or deeper and append nothing.
        if (m_depth-- == elementDepth) {
            // Derived only here because keys may come in any order; priceTick is settled once the
            // object has ended.
            m_record.tickDecimals = MarketListReader::decimalsOfTick(m_record.priceTick);
            m_records.append(m_record);
        }
        return true;
    }
    bool on_array_begin(json::error_code &)
    {
        // Arrays count as levels too: the list itself is level 3.
        ++m_depth;
        return true;
    }
    bool on_array_end(std::size_t, json::error_code &)
    {
        --m_depth;
        return true;
    }
    bool on_key_part(json::string_view, std::size_t, json::error_code &) { return true; }
    bool on_key(json::string_view key, std::size_t, json::error_code &)
    {
        // Unknown keys and keys at other depths give null, and the value that follows is then
        // dropped.
        m_field = m_depth == elementDepth ? fieldOf(std::string_view(key.data(), key.size())) : nullptr;
        return true;
    }
    bool on_string_part(json::string_view, std::size_t, json::error_code &) { return true; }
    bool on_string(json::string_view text, std::size_t, json::error_code &)
    {
        // A text arriving for a numeric field is ignored, and the member keeps its default.
        if (m_field && m_field->text)
            m_record.*m_field->text = m_field->shared ? sharedText(text) : QString::fromUtf8(text.data(), int(text.size()));
        m_field = nullptr;
        return true;
    }
    bool on_number_part(json::string_view, json::error_code &) { return true; }
    // All three number events meet in number(), because a real field may be written as 3332 or as
    // 3332.0. A double holds every qint32 exactly.
    bool on_int64(std::int64_t value, json::string_view, json::error_code &) { return number(double(value)); }
    bool on_uint64(std::uint64_t value, json::string_view, json::error_code &) { return number(double(value)); }
    bool on_double(double value, json::string_view, json::error_code &) { return number(value); }
    // A bool or null stores nothing; the next key replaces m_field.
    bool on_bool(bool, json::error_code &) { return true; }
    bool on_null(json::error_code &) { return true; }
    bool on_comment_part(json::string_view, json::error_code &) { return true; }
    bool on_comment(json::string_view, json::error_code &) { return true; }

private:
    // The records' objects lie in the list of the data object of the body:
    // the body, the data object, the list, the record.
    static constexpr int elementDepth = 4;
    // The client's bounds of the shared texts of a list.
    static constexpr std::size_t maxSharedTexts = 4096;
    // Counted in UTF-8 bytes, not characters: eleven Chinese characters of three bytes each make
    // 33 and are not shared.
    static constexpr std::size_t maxSharedTextBytes = 32;

    // Ties a key to the member its value goes to. Each row sets exactly one of the three member
    // pointers, which also decides the kind of value accepted; shared matters only beside text.
    struct Field
    {
        std::string_view key;
        QString InstrumentModel::*text = nullptr;
        bool shared = false;
        qint32 InstrumentModel::*integer = nullptr;
        double InstrumentModel::*real = nullptr;
    };

    // Must match the rows of the table below: a larger value would leave rows with an empty key, a
    // smaller one does not compile.
    static constexpr std::size_t fieldCount = 27;

    static const Field *fields()
    {
        using I = InstrumentModel;
        static const Field table[fieldCount] = {
            {"instrumentID", &I::instrumentID},
            {"productID", &I::productID, true},
            {"exchange", &I::exchange, true},
            {"volumeMultiple", nullptr, false, &I::volumeMultiple},
            {"priceTick", nullptr, false, nullptr, &I::priceTick},
            {"instrumentName", &I::instrumentName},
            {"productClass", &I::productClass, true},
            {"deliveryYear", nullptr, false, &I::deliveryYear},
            {"deliveryMonth", nullptr, false, &I::deliveryMonth},
            {"maxMarketOrderVolume", nullptr, false, &I::maxMarketOrderVolume},
            {"minMarketOrderVolume", nullptr, false, &I::minMarketOrderVolume},
            {"maxLimitOrderVolume", nullptr, false, &I::maxLimitOrderVolume},
            {"minLimitOrderVolume", nullptr, false, &I::minLimitOrderVolume},
            {"createDate", &I::createDate, true},
            {"openDate", &I::openDate, true},
            {"expireDate", &I::expireDate, true},
            {"startDelivDate", &I::startDelivDate, true},
            {"endDelivDate", &I::endDelivDate, true},
            {"longMarginRatio", nullptr, false, nullptr, &I::longMarginRatio},
            {"shortMarginRatio", nullptr, false, nullptr, &I::shortMarginRatio},
            {"strikePrice", nullptr, false, nullptr, &I::strikePrice},
            {"optionType", &I::optionType, true},
            {"underlyingInstrumentID", &I::underlyingInstrumentID, true},
            {"underlyingMultiple", nullptr, false, nullptr, &I::underlyingMultiple},
            {"underlyingProductID", &I::underlyingProductID, true},
            {"combinationType", &I::combinationType, true},
            {"formattedInstrumentID", &I::formattedInstrumentID},
        };
        return table;
    }

    const Field *fieldOf(std::string_view key)
    {
        // Starts at the row after the last hit and wraps round. After formattedInstrumentID (row
        // 26) m_next is 27, and 27 % 27 is 0, so the next record's instrumentID matches at the
        // first comparison. A skipped key costs one more comparison; an unknown key costs all 27
        // and leaves m_next as it was.
        for (std::size_t n = 0; n < fieldCount; ++n) {
            const std::size_t at = (m_next + n) % fieldCount;
            if (fields()[at].key == key) {
                m_next = at + 1;
                return &fields()[at];
            }
        }
        return nullptr;
    }

    QString sharedText(json::string_view text)
    {
        if (text.size() > maxSharedTextBytes)
            return QString::fromUtf8(text.data(), int(text.size()));
        // The lookup needs a std::string; reusing one member keeps its buffer from call to call.
        m_sharedKey.assign(text.data(), text.size());
        const auto shared = m_sharedTexts.find(m_sharedKey);
        if (shared != m_sharedTexts.end())
            return shared->second;
        const QString made = QString::fromUtf8(text.data(), int(text.size()));
        // A full table still answers for the values it holds; a further new value gets a QString
        // of its own each time.
        if (m_sharedTexts.size() < maxSharedTexts)
            m_sharedTexts.emplace(m_sharedKey, made);
        return made;
    }

    bool number(double value)
    {
        // An integer field drops any fraction, so 2.7 becomes 2. A number arriving for a text
        // field matches neither branch and is ignored.
        if (m_field && m_field->integer)
            m_record.*m_field->integer = qint32(value);
        else if (m_field && m_field->real)
            m_record.*m_field->real = value;
        m_field = nullptr;
        return true;
    }

    // Belongs to the caller and must outlive the parser that holds this handler.
    QList<InstrumentModel> &m_records;
    int m_depth = 0;
    std::size_t m_next = 0;
    const Field *m_field = nullptr;
    InstrumentModel m_record;
    std::unordered_map<std::string, QString> m_sharedTexts;
    std::string m_sharedKey;
};

} // namespace

[[gnu::noinline]] int JsonYardsticks::referenceRecords(const QByteArray &body)
{
    json::parse_options options;
    options.max_depth = std::size_t(JsonReader::maxDepth);
    QList<InstrumentModel> records;
    // The arguments after the options go to the handler's constructor.
    json::basic_parser<ReferenceRecords> parser(options, records);
    json::error_code error;
    parser.write_some(false, body.constData(), std::size_t(body.size()), error);
    // The -1 sets a failed parse apart from a list without records, which gives 0; records built
    // before the error are not counted.
    return error ? -1 : records.size();
}
