// The one pass every text of the market-data servers goes through: a
// quote-push frame, a list answer of 2,000 instruments and the instrument
// list at its cap (the payload of 32 MiB), read with nothing kept (the pass,
// its budget and its repeated-key check), read into Qt's JSON types, and Qt's
// own parse of the same text beside them. The yardsticks of the reader's own
// cost (JsonYardsticks, each in a source of its own compiled as the reader's
// is): Boost.JSON's basic_parser alone over the same text with a handler that
// does nothing (bareParse), and the records of the list at the cap as the
// client builds them (listRecords: the body read as the list's sender reads
// it) beside a basic_parser handler that builds the same records, sharing
// the same texts, straight from the parser's values (referenceRecords).
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketGetInstrumentMessage.h"
#include "message/market/MarketPayloadCaps.h"
#include "util/JsonReader.h"

#include "JsonYardsticks.h"
#include "MarketRecordTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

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

void bareParse(benchmark::State &state)
{
    const QByteArray &json = text(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonYardsticks::bareParse(json));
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

void referenceRecords(benchmark::State &state)
{
    const QByteArray &body = listAtCapBody();
    int records = 0;
    for (auto _ : state) {
        records = JsonYardsticks::referenceRecords(body);
        if (records < 0) {
            state.SkipWithError("the list was refused");
            break;
        }
    }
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
