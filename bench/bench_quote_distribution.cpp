// The quote path of the market-data manager on one set of frames, 2,000
// registered instruments with ten full listeners each:
// - rawJsonParse: QJsonDocument::fromJson of the frame bodies alone, the
//   yardstick;
// - quotePath: the full path, frame bytes -> one-pass decode -> merge into
//   the instrument's slot -> ten listeners;
// - quotePathCompressed: the full path with gzip-compressed payloads, which
//   allocate for their inflation;
// - quotePathThroughMessages: the same through a JSON document and the push
//   message classes, as every frame went before;
// - memoryAfterPushes: the memory the process holds after 1,000,000 pushes,
//   which must not grow with their number.
// Each reports heap allocations per push: `new_per_push` counts the global
// operator new, `malloc_per_push` every allocation of the process (Qt's
// containers allocate with malloc).
#include "manager/market/MarketManager.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPushQuoteMessageBase.h"
#include "message/market/HttpCommUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <unistd.h>
#include <vector>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void __libc_free(void *pointer);
}

namespace {

std::atomic<long long> newCalls{0};
std::atomic<long long> mallocCalls{0};

void *counted(std::size_t size)
{
    newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

extern "C" {
void *malloc(size_t size)
{
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size)
{
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void *realloc(void *pointer, size_t size)
{
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
void free(void *pointer)
{
    __libc_free(pointer);
}
}

void *operator new(std::size_t size)
{
    return counted(size);
}
void *operator new[](std::size_t size)
{
    return counted(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    newCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    newCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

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

// The body of a full quote push (level-1 fields, limits and five book
// levels), as the frame codec takes it off the stream.
QByteArray quoteFrame(const QString &id, int n, bool compressed)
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
    const QJsonObject data{{"instrumentID", id}, {"quoteType", "1"}, {"type", "0"},
                           {"date", "20250102"}, {"time", "21:05:09"}, {"quote", quote}};
    QJsonObject push{{"opCode", 50}, {"versionRet", 1}, {"result", 0}, {"message", ""}, {"c", 0}, {"data", data}};
    if (compressed) {
        push.insert("c", 1);
        push.insert("data", QString::fromLatin1(
                                HttpCommUtil::gzipCompress(QJsonDocument(data).toJson(QJsonDocument::Compact)).toBase64()));
    }
    return QJsonDocument(push).toJson(QJsonDocument::Compact);
}

// A manager with every instrument registered by every listener, and one
// frame per instrument.
struct QuotePath
{
    explicit QuotePath(bool compressed = false)
    {
        QStringList ids;
        for (int n = 0; n < kInstruments; ++n) {
            ids << instrumentId(n);
            manager.assignQuoteSlot(ids.last());
            frames.push_back(quoteFrame(ids.last(), n, compressed));
        }
        // Not connected: the lists change, no request goes out.
        for (CountingListener &listener : listeners)
            manager.registQuote(&listener, QuoteRegistType_Full, false, ids, nullptr);
    }

    const QByteArray &nextFrame()
    {
        const QByteArray &frame = frames[size_t(next)];
        next = (next + 1) % kInstruments;
        return frame;
    }

    void pushOne() { manager.takeQuoteFrame(nextFrame(), false); }

    void pushOneThroughMessages()
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(nextFrame(), &error);
        if (error.error != QJsonParseError::NoError)
            return;
        const QJsonObject object = document.object();
        const std::unique_ptr<MarketMessageBase> message(
            manager.createMessageByOpCode(object.value(QStringLiteral("opCode")).toInt()));
        if (message && message->fromJson(object))
            manager.mergeQuotePush(static_cast<const MarketPushQuoteMessageBase &>(*message));
    }

    qint64 listenerCalls() const
    {
        qint64 calls = 0;
        for (const CountingListener &listener : listeners)
            calls += listener.quotes;
        return calls;
    }

    MarketManager manager;
    std::array<CountingListener, kListeners> listeners;
    std::vector<QByteArray> frames;
    int next = 0;
};

// Runs `push` once per iteration after one warm-up round over every frame,
// and reports the allocations per push of the timed part.
template <class Push>
void measure(benchmark::State &state, Push push)
{
    for (int n = 0; n < kInstruments; ++n)
        push();
    const long long news = newCalls.load();
    const long long mallocs = mallocCalls.load();
    for (auto _ : state)
        push();
    const double pushes = double(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["new_per_push"] = double(newCalls.load() - news) / pushes;
    state.counters["malloc_per_push"] = double(mallocCalls.load() - mallocs) / pushes;
}

void rawJsonParse(benchmark::State &state)
{
    QuotePath path;
    measure(state, [&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(path.nextFrame())); });
}

void quotePath(benchmark::State &state)
{
    QuotePath path;
    measure(state, [&] { path.pushOne(); });
    state.counters["listener_calls"] = benchmark::Counter(double(path.listenerCalls()), benchmark::Counter::kIsRate);
}

void quotePathCompressed(benchmark::State &state)
{
    QuotePath path(true);
    measure(state, [&] { path.pushOne(); });
}

void quotePathThroughMessages(benchmark::State &state)
{
    QuotePath path;
    measure(state, [&] { path.pushOneThroughMessages(); });
    state.counters["listener_calls"] = benchmark::Counter(double(path.listenerCalls()), benchmark::Counter::kIsRate);
}

// Resident set size of the process, in bytes.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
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

BENCHMARK(rawJsonParse);
BENCHMARK(quotePath);
BENCHMARK(quotePathCompressed);
BENCHMARK(quotePathThroughMessages);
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
