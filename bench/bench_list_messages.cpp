// Parsing of the large HTTP answers: the instrument list loaded after every
// market-data login and the snapshot of a whole quote list.
#include "message/market/MarketFetchQuoteMessage.h"
#include "message/market/MarketGetInstrumentMessage.h"
#include "message/market/HttpCommUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

constexpr int instrumentCount = 50000;
constexpr int snapshotKeyCount = 2000;

// The index keeps every id distinct while i % 300 makes products shared, so the 50,000 instruments
// fall on 300 products of 166 or 167 instruments each.
QJsonObject instrumentElement(int i)
{
    QJsonObject element;
    element.insert("instrumentID", QString("ab%1").arg(i));
    element.insert("productID", QString("ab%1").arg(i % 300));
    element.insert("exchange", "SHFE");
    element.insert("volumeMultiple", 10);
    // An even index gets 0.25 and an odd one 0.5, so ticks of two decimals and of one both occur;
    // element 0, whose tickDecimals the benchmark reads, has 0.25.
    element.insert("priceTick", i % 2 ? 0.5 : 0.25);
    element.insert("instrumentName", QString::fromUtf8("品种%1").arg(i));
    element.insert("productClass", "1");
    element.insert("deliveryYear", 2025);
    // Stays within 1 to 12: index 11 gives 12 and index 12 starts again at 1.
    element.insert("deliveryMonth", 1 + i % 12);
    element.insert("maxMarketOrderVolume", 100);
    element.insert("minMarketOrderVolume", 1);
    element.insert("maxLimitOrderVolume", 500);
    element.insert("minLimitOrderVolume", 1);
    element.insert("createDate", "20240101");
    element.insert("openDate", "20240102");
    element.insert("expireDate", "20250115");
    element.insert("startDelivDate", "20250116");
    element.insert("endDelivDate", "20250120");
    element.insert("longMarginRatio", 0.1);
    element.insert("shortMarginRatio", 0.1);
    element.insert("strikePrice", 0);
    element.insert("optionType", "");
    element.insert("underlyingInstrumentID", "");
    element.insert("underlyingMultiple", 1);
    element.insert("underlyingProductID", "");
    element.insert("combinationType", "");
    element.insert("formattedInstrumentID", QString("AB%1").arg(i));
    return element;
}

// Wraps a payload in the answer's envelope. The plain form holds the payload as a JSON object and
// has no member "c"; the compressed form sets "c" to 1 and holds the gzipped compact JSON as
// Base64 text, since raw gzip bytes cannot stand in a JSON string.
QJsonObject answerOf(const QJsonObject &data, bool compressed)
{
    QJsonObject answer;
    answer.insert("result", 0);
    answer.insert("message", "ok");
    if (compressed) {
        const QByteArray json = QJsonDocument(data).toJson(QJsonDocument::Compact);
        answer.insert("c", 1);
        answer.insert("data", QString::fromLatin1(HttpCommUtil::gzipCompress(json).toBase64()));
    } else {
        answer.insert("data", data);
    }
    return answer;
}

// The envelope is built before the loop and handed over as a QJsonObject, so parsing the outer
// text is not timed. With argument 1 the unpacking and parsing of the payload happen inside
// fromJson and are timed.
void BM_InstrumentListAnswer(benchmark::State &state)
{
    QJsonArray list;
    for (int i = 0; i < instrumentCount; ++i)
        list.append(instrumentElement(i));
    QJsonObject data;
    data.insert("instrumentList", list);
    const QJsonObject answer = answerOf(data, state.range(0) != 0);

    for (auto _ : state) {
        // A new message for each iteration keeps records of the last one out of the count;
        // building and destroying it is part of the time.
        MarketGetInstrumentMessage message(1, 0);
        // The full count is required, so a list taken in part ends the run instead of passing as a
        // fast one. It also guarantees that constFirst below has an element.
        if (!message.fromJson(answer) || message.instrumentList.size() != instrumentCount) {
            state.SkipWithError("instrument list not parsed");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        benchmark::DoNotOptimize(message.instrumentList.constFirst().tickDecimals);
    }
    state.SetItemsProcessed(state.iterations() * instrumentCount);
    state.SetLabel(state.range(0) ? "compressed" : "plain");
}
BENCHMARK(BM_InstrumentListAnswer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SnapshotAnswer(benchmark::State &state)
{
    QStringList keys;
    for (int i = 0; i < snapshotKeyCount; ++i)
        keys << QString("ab%1").arg(i);
    // The server answers in its own order.
    QStringList answerOrder = keys;
    // The fixed seed repeats the same order on each run, which keeps the figures comparable.
    std::shuffle(answerOrder.begin(), answerOrder.end(), std::mt19937(42));
    QJsonArray elements;
    for (const QString &key : answerOrder) {
        QJsonObject snapshot;
        snapshot.insert("updateTime", "10:15:30");
        snapshot.insert("lastPrice", 3500.5);
        snapshot.insert("volume", 1200);
        snapshot.insert("turnover", 4.2e9);
        snapshot.insert("openInterest", 30000);
        // Bids fall and asks rise with the level: level 1 is 3499 and 3501, level 5 is 3495 and
        // 3505.
        for (int level = 1; level <= 5; ++level) {
            snapshot.insert(QString("bidPrice%1").arg(level), 3500 - level);
            snapshot.insert(QString("bidVolume%1").arg(level), level);
            snapshot.insert(QString("askPrice%1").arg(level), 3500 + level);
            snapshot.insert(QString("askVolume%1").arg(level), level);
        }
        QJsonObject element;
        element.insert("instrumentID", key);
        element.insert("valid", 1);
        element.insert("clearFlag", 0);
        element.insert("snapshotData", snapshot);
        elements.append(element);
    }
    QJsonObject data;
    data.insert("instrumentSnapshot", elements);
    const QJsonObject answer = answerOf(data, state.range(0) != 0);

    for (auto _ : state) {
        // The message gets the keys in their original order while the answer holds them shuffled,
        // so position alone does not pair an element with its key.
        MarketFetchQuoteMessage message(1, keys);
        if (!message.fromJson(answer) || message.quoteList().last().second.instrumentID.isEmpty()) {
            state.SkipWithError("snapshot not parsed");
            break;
        }
        benchmark::DoNotOptimize(message.quoteList().constData());
    }
    state.SetItemsProcessed(state.iterations() * snapshotKeyCount);
    state.SetLabel(state.range(0) ? "compressed" : "plain");
}
BENCHMARK(BM_SnapshotAnswer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
