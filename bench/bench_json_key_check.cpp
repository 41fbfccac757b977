// The repeated-key check that every text of the market-data servers passes
// before Qt's parser: a quote-push frame and a large list answer, each beside
// Qt's own parse of the same text, so the share the check adds is visible.
#include "util/JsonKeyCheck.h"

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

void keyCheck(benchmark::State &state)
{
    const QByteArray &json = text(int(state.range(0)));
    JsonKeyCheck checker;
    for (auto _ : state)
        benchmark::DoNotOptimize(checker.check(json));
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
BENCHMARK(keyCheck)->Arg(0)->Arg(1);
BENCHMARK(qtParse)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
