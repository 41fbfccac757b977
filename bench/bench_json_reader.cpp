// The one pass every text of the market-data servers goes through: a
// quote-push frame, a list answer of 2,000 instruments and the instrument
// list at its cap (the payload of 32 MiB), read with nothing kept (the pass,
// its budget and its repeated-key check), read into Qt's JSON types, and Qt's
// own parse of the same text beside them. The yardsticks of the reader's own
// cost: Boost.JSON's basic_parser alone over the same text with a handler
// that does nothing (bareParse), and the records of the list at the cap as
// the client builds them (listRecords: the body read as the list's sender
// reads it) beside a basic_parser handler that builds the same records
// straight from the parser's values (referenceRecords).
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketGetInstrumentMessage.h"
#include "message/market/MarketListReader.h"
#include "message/market/MarketPayloadCaps.h"
#include "util/JsonReader.h"

#include "MarketRecordTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <boost/json/basic_parser_impl.hpp>

#include <string_view>

namespace {

namespace json = boost::json;

QByteArray quoteFrame()
{
    QJsonObject quote;
    for (int code = 1; code <= 70; ++code)
        quote.insert(QString::number(code), 3561.5 + code);
    const QJsonObject data{{"instrumentID", "rb2510"}, {"date", "20250102"}, {"time", "21:05:09"},
                           {"quote", quote}};
    return QJsonDocument(QJsonObject{{"opCode", 50}, {"result", 0}, {"data", data}}).toJson(QJsonDocument::Compact);
}

QByteArray listAnswer()
{
    QJsonArray list;
    for (int n = 0; n < 2000; ++n)
        list.append(QJsonObject{{"instrumentID", QStringLiteral("rb%1").arg(2500 + n)}, {"exchange", "SHFE"},
                                {"productID", "rb"}, {"volumeMultiple", 10}, {"priceTick", 1.0},
                                {"instrumentName", QStringLiteral("螺纹钢%1").arg(n)}});
    return QJsonDocument(QJsonObject{{"result", 0}, {"data", QJsonObject{{"instrumentList", list}}}})
        .toJson(QJsonDocument::Compact);
}

// The payload of an instrument list at its cap, as the simulator writes it.
QByteArray listAtCap()
{
    using namespace MarketRecordTexts;
    return "{\"instrumentList\":["
           + records(instrumentRecord, recordsIn(instrumentRecord, MarketPayloadCaps::instrumentList - 64)) + "]}";
}

const QByteArray &text(int which)
{
    static const QByteArray texts[] = {quoteFrame(), listAnswer(), listAtCap()};
    return texts[which];
}

// The same list as the body of a plain answer.
const QByteArray &listAtCapBody()
{
    static const QByteArray body = "{\"result\":0,\"message\":\"\",\"data\":" + text(2) + "}";
    return body;
}

void readPass(benchmark::State &state)
{
    const QByteArray &json = text(int(state.range(0)));
    JsonReader::Sink sink;
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonReader::ofThisThread().read(json, JsonReader::Budget(), sink));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * json.size());
}

// A basic_parser handler that takes every event and keeps nothing.
struct NothingKept
{
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);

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

json::parse_options readerOptions()
{
    json::parse_options options;
    options.max_depth = std::size_t(JsonReader::maxDepth);
    return options;
}

// Out of line, as are the other bodies of a benchmark's loop here, so that
// callgrind can count one call (--toggle-collect).
template <class Handler, class... Args>
[[gnu::noinline]] std::size_t parseWith(const QByteArray &text, Args &...args)
{
    json::basic_parser<Handler> parser(readerOptions(), args...);
    json::error_code error;
    return parser.write_some(false, text.constData(), std::size_t(text.size()), error);
}

void bareParse(benchmark::State &state)
{
    const QByteArray &json = text(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseWith<NothingKept>(json));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * json.size());
}

void readDocument(benchmark::State &state)
{
    const QByteArray &json = text(int(state.range(0)));
    for (auto _ : state) {
        QJsonDocument document;
        benchmark::DoNotOptimize(JsonReader::readDocument(json, document));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * json.size());
}

void qtParse(benchmark::State &state)
{
    const QByteArray &json = text(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(json));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * json.size());
}

// The records of a list's body as the client builds them; -1 when refused.
[[gnu::noinline]] int readList(const QByteArray &body)
{
    MarketGetInstrumentMessage message(1, 0);
    QJsonObject answer;
    if (message.readAnswerText(body, HttpCommUtil::plainAnswerBudget(message), answer)
            != MarketMessageBase::AnswerObject
        || !message.fromJson(answer))
        return -1;
    return message.instrumentList.size();
}

void listRecords(benchmark::State &state)
{
    const QByteArray &body = listAtCapBody();
    int records = 0;
    for (auto _ : state) {
        records = readList(body);
        if (records < 0) {
            state.SkipWithError("the list was refused");
            break;
        }
    }
    state.counters["records"] = records;
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * body.size());
}

// Builds the records of the instrument list's elements from a basic_parser's
// own values: each key of an element names its field in a table, looked up
// first where the key after the last one found lies (servers write every
// element's keys in one order), and each text becomes its QString. What any
// reader of the list has to do at least.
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
        if (++m_depth == elementDepth)
            m_record = InstrumentModel();
        return true;
    }
    bool on_object_end(std::size_t, json::error_code &)
    {
        if (m_depth-- == elementDepth) {
            m_record.tickDecimals = MarketListReader::decimalsOfTick(m_record.priceTick);
            m_records.append(m_record);
        }
        return true;
    }
    bool on_array_begin(json::error_code &)
    {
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
        m_field = m_depth == elementDepth ? fieldOf(std::string_view(key.data(), key.size())) : nullptr;
        return true;
    }
    bool on_string_part(json::string_view, std::size_t, json::error_code &) { return true; }
    bool on_string(json::string_view text, std::size_t, json::error_code &)
    {
        if (m_field && m_field->text)
            m_record.*m_field->text = QString::fromUtf8(text.data(), int(text.size()));
        m_field = nullptr;
        return true;
    }
    bool on_number_part(json::string_view, json::error_code &) { return true; }
    bool on_int64(std::int64_t value, json::string_view, json::error_code &) { return number(double(value)); }
    bool on_uint64(std::uint64_t value, json::string_view, json::error_code &) { return number(double(value)); }
    bool on_double(double value, json::string_view, json::error_code &) { return number(value); }
    bool on_bool(bool, json::error_code &) { return true; }
    bool on_null(json::error_code &) { return true; }
    bool on_comment_part(json::string_view, json::error_code &) { return true; }
    bool on_comment(json::string_view, json::error_code &) { return true; }

private:
    // The records' objects lie in the list of the data object of the body:
    // the body, the data object, the list, the record.
    static constexpr int elementDepth = 4;

    struct Field
    {
        std::string_view key;
        QString InstrumentModel::*text = nullptr;
        qint32 InstrumentModel::*integer = nullptr;
        double InstrumentModel::*real = nullptr;
    };

    static constexpr std::size_t fieldCount = 27;

    static const Field *fields()
    {
        using I = InstrumentModel;
        static const Field table[fieldCount] = {
            {"instrumentID", &I::instrumentID},
            {"productID", &I::productID},
            {"exchange", &I::exchange},
            {"volumeMultiple", nullptr, &I::volumeMultiple},
            {"priceTick", nullptr, nullptr, &I::priceTick},
            {"instrumentName", &I::instrumentName},
            {"productClass", &I::productClass},
            {"deliveryYear", nullptr, &I::deliveryYear},
            {"deliveryMonth", nullptr, &I::deliveryMonth},
            {"maxMarketOrderVolume", nullptr, &I::maxMarketOrderVolume},
            {"minMarketOrderVolume", nullptr, &I::minMarketOrderVolume},
            {"maxLimitOrderVolume", nullptr, &I::maxLimitOrderVolume},
            {"minLimitOrderVolume", nullptr, &I::minLimitOrderVolume},
            {"createDate", &I::createDate},
            {"openDate", &I::openDate},
            {"expireDate", &I::expireDate},
            {"startDelivDate", &I::startDelivDate},
            {"endDelivDate", &I::endDelivDate},
            {"longMarginRatio", nullptr, nullptr, &I::longMarginRatio},
            {"shortMarginRatio", nullptr, nullptr, &I::shortMarginRatio},
            {"strikePrice", nullptr, nullptr, &I::strikePrice},
            {"optionType", &I::optionType},
            {"underlyingInstrumentID", &I::underlyingInstrumentID},
            {"underlyingMultiple", nullptr, nullptr, &I::underlyingMultiple},
            {"underlyingProductID", &I::underlyingProductID},
            {"combinationType", &I::combinationType},
            {"formattedInstrumentID", &I::formattedInstrumentID},
        };
        return table;
    }

    const Field *fieldOf(std::string_view key)
    {
        for (std::size_t n = 0; n < fieldCount; ++n) {
            const std::size_t at = (m_next + n) % fieldCount;
            if (fields()[at].key == key) {
                m_next = at + 1;
                return &fields()[at];
            }
        }
        return nullptr;
    }

    bool number(double value)
    {
        if (m_field && m_field->integer)
            m_record.*m_field->integer = qint32(value);
        else if (m_field && m_field->real)
            m_record.*m_field->real = value;
        m_field = nullptr;
        return true;
    }

    QList<InstrumentModel> &m_records;
    int m_depth = 0;
    std::size_t m_next = 0;
    const Field *m_field = nullptr;
    InstrumentModel m_record;
};

[[gnu::noinline]] int buildReference(const QByteArray &body)
{
    QList<InstrumentModel> list;
    parseWith<ReferenceRecords>(body, list);
    return list.size();
}

void referenceRecords(benchmark::State &state)
{
    const QByteArray &body = listAtCapBody();
    int records = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(records = buildReference(body));
    state.counters["records"] = records;
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * body.size());
}

} // namespace

// Argument 0: a quote-push frame; 1: a list answer of 2000 instruments; 2:
// the instrument list at its cap.
BENCHMARK(readPass)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(bareParse)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(readDocument)->Arg(0)->Arg(1);
BENCHMARK(qtParse)->Arg(0)->Arg(1);
BENCHMARK(listRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(referenceRecords)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
