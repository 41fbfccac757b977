// The one pass every text of the market-data servers goes through: a
// quote-push frame and a large list answer, read with nothing kept (the
// pass, its budget and its repeated-key check), read into Qt's JSON types,
// and Qt's own parse of the same text beside them.
#include "util/JsonReader.h"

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

const QByteArray &text(int which)
{
    static const QByteArray texts[] = {quoteFrame(), listAnswer()};
    return texts[which];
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

} // namespace

// Argument 0: a quote-push frame; 1: a list answer of 2000 instruments.
BENCHMARK(readPass)->Arg(0)->Arg(1);
BENCHMARK(readDocument)->Arg(0)->Arg(1);
BENCHMARK(qtParse)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
