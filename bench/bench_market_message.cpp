// Hot paths of the market-data connection: every quote push frame goes through
// the envelope and the payload rule, and every quote update through mergeQuote.
#include "message/market/MarketMessageBase.h"
#include "model/InstrumentQuoteModel.h"
#include "message/market/HttpCommUtil.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <iterator>

namespace {

// Stands for a quote push class: takes the id and the code-value pairs.
class BenchQuotePush : public MarketMessageBase
{
public:
    QString toString() override { return QStringLiteral("BenchQuotePush"); }

    QString instrumentID;
    // Adds up across calls of fromJsonImpl, so a message read twice would hold both totals;
    // envelope builds a new one for each frame.
    double sum = 0.0;

protected:
    // The same code serves plain and compressed frames: payloadObject delivers the payload as an
    // object in both cases, and its failure ends the parse before anything is read.
    bool fromJsonImpl(const QJsonObject &answer) override
    {
        QJsonObject payload;
        if (!payloadObject(answer, payload))
            return false;
        instrumentID = readText(payload.value(QLatin1String("instrumentID")));
        // A missing "quote", or one that is no object, becomes an empty object: the loop adds
        // nothing and the frame still counts as parsed.
        const QJsonObject quote = payload.value(QLatin1String("quote")).toObject();
        for (auto it = quote.constBegin(); it != quote.constEnd(); ++it)
            sum += it.value().toDouble();
        return true;
    }
    void toJsonImpl(QJsonObject &) override {}
};

// A typical domestic quote push: level-1 fields and five book levels.
QJsonObject quotePayload()
{
    QJsonObject quote;
    const int codes[] = {1, 2, 3, 4, 5, 11, 12, 13, 14, 15, 41, 42, 91, 92};
    for (int code : codes)
        quote.insert(QString::number(code), 3500.0 + code);
    // Odd codes get prices and even ones volumes. The division is an integer one: 51 gives 3499 +
    // 12 = 3511, while 52 gives 12 + 52 = 64. With the 14 codes above, the quote has 34 members.
    for (int code = 51; code <= 70; ++code)
        quote.insert(QString::number(code), code % 2 == 1 ? 3499.0 + code / 4 : 12.0 + code);
    QJsonObject data;
    data.insert(QStringLiteral("instrumentID"), QStringLiteral("rb2405"));
    data.insert(QStringLiteral("quoteType"), QStringLiteral("1"));
    data.insert(QStringLiteral("type"), QStringLiteral("0"));
    data.insert(QStringLiteral("date"), QStringLiteral("20240105"));
    data.insert(QStringLiteral("time"), QStringLiteral("10:15:30"));
    data.insert(QStringLiteral("quote"), quote);
    return data;
}

QByteArray frameText(bool compressed)
{
    QJsonObject frame;
    frame.insert(QStringLiteral("opCode"), 50);
    frame.insert(QStringLiteral("versionRet"), 1);
    frame.insert(QStringLiteral("result"), 0);
    frame.insert(QStringLiteral("message"), QString());
    const QJsonObject data = quotePayload();
    if (compressed) {
        frame.insert(QStringLiteral("c"), 1);
        const QByteArray json = QJsonDocument(data).toJson(QJsonDocument::Compact);
        frame.insert(QStringLiteral("data"),
                     QString::fromLatin1(HttpCommUtil::gzipCompress(json).toBase64()));
    } else {
        frame.insert(QStringLiteral("data"), data);
    }
    return QJsonDocument(frame).toJson(QJsonDocument::Compact);
}

// Times a frame from its text to the summed values: Qt's parse, the envelope, the payload and the
// walk over the quote. Only the building of the text stays outside the loop.
void envelope(benchmark::State &state, bool compressed)
{
    const QByteArray text = frameText(compressed);
    for (auto _ : state) {
        BenchQuotePush push;
        // Text that Qt cannot parse yields an empty object here, so that failure too has to show
        // up in the result of fromJson.
        const bool ok = push.fromJson(QJsonDocument::fromJson(text).object());
        if (!ok) {
            state.SkipWithError("frame not parsed");
            break;
        }
        benchmark::DoNotOptimize(push.sum);
    }
    state.SetItemsProcessed(state.iterations());
    // Counts the frame's text as sent, so the compressed case's byte rate refers to the compressed
    // size; compare the two cases by time per frame.
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_QuotePushEnvelopePlain(benchmark::State &state)
{
    envelope(state, false);
}

void BM_QuotePushEnvelopeCompressed(benchmark::State &state)
{
    envelope(state, true);
}

// Bid and ask lie one either side of the base: 3500 gives 3499 and 3501. Fields not set here keep
// the model's defaults.
InstrumentQuoteModel pushedQuote(const QString &id, float base)
{
    InstrumentQuoteModel quote;
    quote.instrumentID = id;
    quote.updateTime = 101530;
    quote.lastPrice = base;
    quote.bidPrice1 = base - 1;
    quote.askPrice1 = base + 1;
    quote.bidVolume1 = 12;
    quote.askVolume1 = 30;
    quote.volume = 120334;
    quote.turnover = 4.2e9;
    quote.openInterest = 1500000;
    return quote;
}

// One held quote takes all the updates in turn, so each merge starts from what the previous ones
// left.
void mergeQuotes(benchmark::State &state, const QString &id)
{
    InstrumentQuoteModel held = pushedQuote(id, 3500.0f);
    // The two prices differ, so a merge brings a new last price rather than repeating the held
    // one; the third update is a default-constructed quote with nothing filled in.
    const InstrumentQuoteModel updates[] = {pushedQuote(id, 3501.0f), pushedQuote(id, 3499.0f),
                                            InstrumentQuoteModel()};
    std::size_t i = 0;
    for (auto _ : state) {
        held.mergeQuote(updates[i]);
        // Runs 0, 1, 2, 0 and so on, so the reported time is an average over the three updates.
        i = (i + 1) % std::size(updates);
        benchmark::DoNotOptimize(held.lastPrice);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MergeQuoteOrdinary(benchmark::State &state)
{
    mergeQuotes(state, QStringLiteral("rb2405"));
}

void BM_MergeQuoteCombination(benchmark::State &state)
{
    // Only the id differs from the ordinary case, so a gap between the two figures comes from how
    // mergeQuote treats such an id.
    mergeQuotes(state, QStringLiteral("SP rb2405&rb2410"));
}

} // namespace

BENCHMARK(BM_QuotePushEnvelopePlain);
BENCHMARK(BM_QuotePushEnvelopeCompressed);
BENCHMARK(BM_MergeQuoteOrdinary);
BENCHMARK(BM_MergeQuoteCombination);

BENCHMARK_MAIN();
