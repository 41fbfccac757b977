// The quote path of the market-data manager from the bytes of a frame to the
// listeners: frame reading, JSON decoding, the push message, the merge into
// the instrument's slot and the fan-out to ten full listeners, with 2,000
// registered instruments; and the memory the process holds after 1,000,000
// such pushes, which must not grow with their number.
#include "manager/market/MarketFrameCodec.h"
#include "manager/market/MarketManager.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPushQuoteMessageBase.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kInstruments = 2000;
constexpr int kListeners = 10;
constexpr qint64 kMemoryPushes = 1000000;

class CountingListener : public MarketManager::IQuoteDataListener
{
public:
    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override
    {
        lastPriceSum += quote.lastPrice;
        ++quotes;
    }

    double lastPriceSum = 0.0;
    qint64 quotes = 0;
};

QString instrumentId(int n)
{
    return QStringLiteral("bq%1").arg(n, 4, 10, QLatin1Char('0'));
}

// A full quote push: level-1 fields, limits and five book levels.
QByteArray quoteFrame(const QString &id, int n)
{
    QJsonObject quote;
    for (int code : {1, 2, 3, 4, 5, 6, 15, 16, 91, 92})
        quote.insert(QString::number(code), 3561.5 + code + n % 7);
    quote.insert("11", 1523400 + n);
    quote.insert("12", 54231987654.5);
    quote.insert("13", 1203456);
    quote.insert("14", 1198765);
    quote.insert("41", 761200);
    quote.insert("42", 762200);
    for (int level = 0; level < 5; ++level) {
        const int base = 51 + 4 * level;
        quote.insert(QString::number(base), 3561.0 - level);
        quote.insert(QString::number(base + 1), 120 + level);
        quote.insert(QString::number(base + 2), 3562.0 + level);
        quote.insert(QString::number(base + 3), 85 + level);
    }
    const QJsonObject push{{"opCode", 50}, {"versionRet", 1}, {"result", 0}, {"message", ""}, {"c", 0},
                           {"data", QJsonObject{{"instrumentID", id}, {"quoteType", "1"}, {"type", "0"},
                                                {"date", "20250102"}, {"time", "21:05:09"}, {"quote", quote}}}};
    const QByteArray payload = QJsonDocument(push).toJson(QJsonDocument::Compact);
    QByteArray frame(MarketFrameCodec::headerLength, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    return frame + payload;
}

// A manager with every instrument registered by every listener, and one
// stream holding one push per instrument.
struct QuotePath
{
    QuotePath()
    {
        QStringList ids;
        QByteArray bytes;
        for (int n = 0; n < kInstruments; ++n) {
            ids << instrumentId(n);
            manager.assignQuoteSlot(ids.last());
            bytes += quoteFrame(ids.last(), n);
        }
        // Not connected: the lists change, no request goes out.
        for (CountingListener &listener : listeners)
            manager.registQuote(&listener, QuoteRegistType_Full, false, ids, nullptr);
        stream.setData(bytes);
        stream.open(QIODevice::ReadOnly);
    }

    // One frame of the stream through the whole path; the stream starts over
    // at its end.
    void pushOne()
    {
        if (stream.atEnd())
            stream.seek(0);
        QByteArray payload;
        quint32 length = 0;
        if (MarketFrameCodec::readFrame(stream, payload, length) != MarketFrameCodec::FrameRead)
            return;
        QJsonObject object;
        int opCode = 0;
        if (!MarketFrameCodec::decodeFrame(payload, object, opCode))
            return;
        const std::unique_ptr<MarketMessageBase> message(manager.createMessageByOpCode(opCode));
        if (message && message->fromJson(object))
            manager.mergeQuotePush(static_cast<const MarketPushQuoteMessageBase &>(*message));
    }

    MarketManager manager;
    std::array<CountingListener, kListeners> listeners;
    QBuffer stream;
};

// Resident set size of the process, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

void quoteDistribution(benchmark::State &state)
{
    QuotePath path;
    for (auto _ : state)
        path.pushOne();
    state.SetItemsProcessed(state.iterations());
    qint64 calls = 0;
    for (const CountingListener &listener : path.listeners)
        calls += listener.quotes;
    state.counters["listener_calls"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
}

void memoryAfterPushes(benchmark::State &state)
{
    for (auto _ : state) {
        QuotePath path;
        // Every slot holds a quote before the baseline is taken.
        for (int n = 0; n < kInstruments; ++n)
            path.pushOne();
        const qint64 before = residentBytes();
        for (qint64 n = 0; n < kMemoryPushes; ++n)
            path.pushOne();
        const qint64 after = residentBytes();
        state.counters["resident_bytes"] = double(after);
        state.counters["growth_bytes_over_1M_pushes"] = double(after - before);
        state.SetItemsProcessed(kMemoryPushes);
    }
}

} // namespace

BENCHMARK(quoteDistribution);
BENCHMARK(memoryAfterPushes)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
