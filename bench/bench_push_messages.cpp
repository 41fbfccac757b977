// Decoding of every push of the market-data connection, from the frame text
// the socket delivers to the filled message, with the payload plain and
// gzip-compressed; plus applying a decoded quote push to a stored quote, and
// every push frame taken as the connection takes it (a quote frame through
// the quote decoder and its merge; any other through its message).
#include "manager/market/MarketConnection.h"
#include "manager/market/MarketFrameCodec.h"
#include "manager/market/QuotePushDecoder.h"
#include "message/market/PushFrameDecoder.h"
#include "message/market/MarketPushDealDetailMessage.h"
#include "message/market/MarketPushInstrumentQuoteMessage.h"
#include "message/market/MarketPushInstrumentRefreshMessage.h"
#include "message/market/MarketPushInstrumentStatusMessage.h"
#include "message/market/MarketPushKlineMessage.h"
#include "message/market/MarketPushOuterInstrumentQuoteMessage.h"
#include "message/market/MarketPushOuterKlineMessage.h"
#include "message/market/MarketPushOuterProductTradeStatusMessage.h"
#include "message/market/MarketPushProductTradeStatusMessage.h"
#include "model/InstrumentQuoteModel.h"
#include "message/market/HttpCommUtil.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <sys/resource.h>

#include <string>

namespace {

// A full quote push: level-1 fields, limits and five book levels.
QJsonObject quotePayload(bool overseas)
{
    QJsonObject quote;
    // Each price is 3561.5 plus its own code, so no two of these are equal: code 1 gives 3562.5
    // and code 92 gives 3653.5. With the six codes below and the twenty of the book, the payload
    // carries 36 fields.
    const int priceCodes[] = {1, 2, 3, 4, 5, 6, 15, 16, 91, 92};
    for (int code : priceCodes)
        quote.insert(QString::number(code), 3561.5 + code);
    quote.insert("11", 1523400);
    quote.insert("12", 54231987654.5);
    quote.insert("13", 1203456);
    quote.insert("14", 1198765);
    quote.insert("41", 761200);
    quote.insert("42", 762200);
    for (int level = 0; level < 5; ++level) {
        // Each level takes four consecutive codes, so five levels fill 51 to 70. Level 2 has base
        // 59: code 59 is 3559.0, 60 is 122, 61 is 3564.0 and 62 is 87.
        const int base = 51 + 4 * level;
        quote.insert(QString::number(base), 3561.0 - level);
        quote.insert(QString::number(base + 1), 120 + level);
        quote.insert(QString::number(base + 2), 3562.0 + level);
        quote.insert(QString::number(base + 3), 85 + level);
    }
    QJsonObject data{{"instrumentID", overseas ? "CL2501" : "rb2510"}, {"quoteType", "1"}, {"type", "0"},
                     {"date", "20250102"}, {"time", "21:05:09"}, {"quote", quote}};
    // Only the overseas form names its exchange; the other payload builders with this flag follow
    // the same rule.
    if (overseas)
        data.insert("exchangeID", "NYMEX");
    return data;
}

// Only the minute and the end time depend on the argument, so bars built from the same minute
// serialise to identical text. The repeated block in klineBombFrame relies on that.
QJsonObject klineBar(int minute)
{
    return {{"kLineType", 1}, {"customValue", 0}, {"year", 2025}, {"month", 1}, {"day", 2}, {"hour", 21},
            {"minute", minute}, {"second", 0}, {"high", 3570.5}, {"open", 3560.0}, {"low", 3555.0},
            {"close", 3561.5}, {"settlement", 3561.25}, {"volume", 1520}, {"turnover", 54123456.5},
            {"oi", 1203456.0}, {"endDate", 20250102}, {"endTime", 210600 + minute * 100}};
}

// The bar being formed and the one just closed.
QJsonObject klinePayload(bool overseas)
{
    // The bars sit in an array under a key equal to the payload's type, here "1".
    QJsonObject data{{"instrumentID", overseas ? "CL2501" : "rb2510"}, {"type", "1"},
                     {"klines", QJsonObject{{"1", QJsonArray{klineBar(5), klineBar(6)}}}}};
    if (overseas)
        data.insert("exchangeID", "NYMEX");
    return data;
}

// Date and time are numbers here, while the quote payload carries them as text.
QJsonObject dealDetailPayload()
{
    return {{"instrumentID", "rb2510"}, {"type", "1"},
            {"dealDetail", QJsonObject{{"instrumentID", "rb2510"}, {"natureDate", 20250102},
                                       {"tradingTime", 210509}, {"oi", 1203456}, {"property", 3},
                                       {"tradingPrice", 3561.5}, {"volume", 12}}}};
}

QJsonObject instrumentStatusPayload()
{
    return {{"instrumentID", "rb2510"}, {"type", "1"}, {"clearFlag", false}};
}

// A session change for every product of an exchange day.
QJsonArray tradeStatusPayload(bool overseas)
{
    // The result is an array and not an object, which is why frameText has to tell the two apart.
    // Sixty products cycle through seven states, so the first four states occur nine times and the
    // other three eight times.
    QJsonArray products;
    const int states[] = {10, 20, 25, 30, 40, 0, 90};
    for (int i = 0; i < 60; ++i) {
        QJsonObject product{{"productCd", QStringLiteral("P%1").arg(i)}, {"tradeStatus", states[i % 7]}};
        if (overseas)
            product.insert("exchangeID", "NYMEX");
        products.append(product);
    }
    return products;
}

// A plain frame embeds the payload as JSON. A compressed one serialises it, gzips it and stores it
// as base64 text, with "c" set to 1 to mark the difference. A payload that is neither array nor
// object would be packed as an empty object, because toObject() returns one for other values.
QByteArray frameText(int opCode, const QJsonValue &payload, bool compressed)
{
    QJsonObject frame{{"opCode", opCode}, {"versionRet", 1}, {"result", 0}, {"message", ""}};
    if (compressed) {
        const QByteArray json = payload.isArray() ? QJsonDocument(payload.toArray()).toJson(QJsonDocument::Compact)
                                                  : QJsonDocument(payload.toObject()).toJson(QJsonDocument::Compact);
        frame.insert("c", 1);
        frame.insert("data", QString::fromLatin1(HttpCommUtil::gzipCompress(json).toBase64()));
    } else {
        frame.insert("data", payload);
    }
    return QJsonDocument(frame).toJson(QJsonDocument::Compact);
}

// Each pass starts from the frame's text and a new message, so JSON parsing, construction and
// destruction are all timed. After SkipWithError the loop has to be left explicitly, hence the
// break.
template <typename Message>
void decodePush(benchmark::State &state, const QByteArray &text)
{
    for (auto _ : state) {
        Message message(81234);
        const bool parsed = message.fromJson(QJsonDocument::fromJson(text).object());
        benchmark::DoNotOptimize(parsed);
        if (!parsed) {
            state.SkipWithError("push not decoded");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Registers two benchmarks for a message type, such as DecodePush/Kline/plain and
// DecodePush/Kline/compressed. The frame is built here, outside the timing, and captured by value
// because the benchmark runs after this function has returned.
template <typename Message>
void registerPush(const char *name, int opCode, const QJsonValue &payload)
{
    for (bool compressed : {false, true}) {
        const std::string label = std::string("DecodePush/") + name + (compressed ? "/compressed" : "/plain");
        const QByteArray text = frameText(opCode, payload, compressed);
        benchmark::RegisterBenchmark(label.c_str(), [text](benchmark::State &state) {
            decodePush<Message>(state, text);
        });
    }
}

// One quote frame through the connection's quote decoder, merged into a
// stored quote. Out of line, as is takeMessageFrameOnce, so that callgrind
// can count one call (--toggle-collect).
[[gnu::noinline]] bool takeQuoteFrameOnce(QuotePushDecoder &decoder, InstrumentQuoteModel &stored,
                                          const QByteArray &frame)
{
    if (decoder.decode(frame) != QuotePushDecoder::Decoded)
        return false;
    // This is reached only after a successful decode, so a refused frame leaves the stored quote
    // untouched. The decoder's own instrument id is passed back to it, so the merge is always for
    // the instrument just decoded.
    decoder.applyTo(stored, decoder.instrumentID());
    return true;
}

void takeQuoteFrame(benchmark::State &state, const QByteArray &frame)
{
    // Decoder and stored quote live across all passes. Only the first merge fills an empty quote;
    // later ones write the same values over it, as for an instrument already being quoted.
    QuotePushDecoder decoder(false);
    InstrumentQuoteModel stored;
    for (auto _ : state) {
        if (!takeQuoteFrameOnce(decoder, stored, frame)) {
            state.SkipWithError("quote frame not decoded");
            break;
        }
        benchmark::DoNotOptimize(stored.lastPrice);
    }
    state.SetItemsProcessed(state.iterations());
}

// Any other frame as the connection takes it: its JSON read in one pass into
// the message of its operation code on a connection of that side.
[[gnu::noinline]] bool takeMessageFrameOnce(PushFrameDecoder &decoder, const QByteArray &frame)
{
    if (decoder.decode(frame) != PushFrameDecoder::Decoded)
        return false;
    // The message is owned here and destroyed on return, so freeing it is part of the measured
    // call. A null message counts as a failure, just like one whose parse failed.
    const std::unique_ptr<MarketMessageBase> message = decoder.takeMessage();
    return message && message->parseResult;
}

void takeMessageFrame(benchmark::State &state, const QByteArray &frame, bool outer)
{
    // The connection serves only as the factory that turns an operation code into a message;
    // frames go straight to the decoder. Codes 51 and 60 are used on both sides, so the outer flag
    // has to select the right class. The callback refers to the connection, which is therefore
    // declared first and destroyed last.
    const MarketConnection connection(outer, 1000, 1000, nullptr, nullptr, nullptr);
    PushFrameDecoder decoder(MarketFrameCodec::frameBudget(),
                             [&connection](int opCode) { return connection.createMessageByOpCode(opCode); });
    for (auto _ : state) {
        const bool parsed = takeMessageFrameOnce(decoder, frame);
        benchmark::DoNotOptimize(parsed);
        if (!parsed) {
            state.SkipWithError("frame not decoded");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void registerConnectionFrames()
{
    // The payloads are built once and reused for both forms. With the quote frame, which takes its
    // own path, that makes seven frames and fourteen benchmarks.
    const struct
    {
        const char *name;
        int opCode;
        QJsonValue payload;
        bool outer;
    } pushes[] = {
        {"DealDetail", 52, dealDetailPayload(), false},
        {"Kline", 51, klinePayload(false), false},
        {"OuterKline", 51, klinePayload(true), true},
        {"InstrumentStatus", 59, instrumentStatusPayload(), false},
        {"ProductTradeStatus", 60, tradeStatusPayload(false), false},
        {"OuterProductTradeStatus", 60, tradeStatusPayload(true), true},
    };
    for (bool compressed : {false, true}) {
        const std::string form = compressed ? "/compressed" : "/plain";
        const QByteArray quote = frameText(50, quotePayload(false), compressed);
        benchmark::RegisterBenchmark(("ConnectionFrame/InstrumentQuote" + form).c_str(),
                                     [quote](benchmark::State &state) { takeQuoteFrame(state, quote); });
        for (const auto &push : pushes) {
            const QByteArray frame = frameText(push.opCode, push.payload, compressed);
            // The flag and the frame are copied into locals for the callback to capture, because
            // the table is gone by the time the benchmarks run.
            const bool outer = push.outer;
            benchmark::RegisterBenchmark((std::string("ConnectionFrame/") + push.name + form).c_str(),
                                         [frame, outer](benchmark::State &state) {
                                             takeMessageFrame(state, frame, outer);
                                         });
        }
    }
}

void applyQuotePush(benchmark::State &state)
{
    MarketPushInstrumentQuoteMessage push(81234);
    // The push is decoded once, before the loop, so only applying its fields is timed.
    push.fromJson(QJsonDocument::fromJson(frameText(50, quotePayload(false), false)).object());
    InstrumentQuoteModel stored;
    for (auto _ : state) {
        // Every pass starts again from a copy of the empty quote, so the time includes copying the
        // model.
        InstrumentQuoteModel updated = stored;
        // The time is packed into one decimal number: 21:05:09 becomes 21 * 10000 + 5 * 100 + 9 =
        // 210509.
        updated.updateTime = push.hour * 10000 + push.minute * 100 + push.second;
        updated.date = push.date;
        for (const QuoteFieldItem &item : push.quote)
            item.applyTo(updated);
        benchmark::DoNotOptimize(updated.lastPrice);
    }
    state.SetItemsProcessed(state.iterations());
}

// A K-line push whose gzip payload inflates to 255 MiB of valid bars: one
// compressed block of bars, repeated after full flushes, so the bomb is made
// without ever holding its inflated form.
QByteArray klineBombFrame()
{
    // The trailing comma lets copies of the bar follow each other as elements of the array that
    // the head opens.
    const QByteArray bar = QJsonDocument(klineBar(1)).toJson(QJsonDocument::Compact) + ',';
    const QByteArray head = R"({"instrumentID":"rb2510","type":"1","klines":{"1":[)";
    QByteArray block;
    // Only whole bars are added, up to 1 MiB, so the block ends after a comma and can be followed
    // by another block or by the closing bar.
    while (block.size() + bar.size() <= (1 << 20))
        block += bar;
    // The block falls short of 1 MiB by less than one bar, so the division gives 255.
    const int blocks = int((255LL << 20) / block.size());
    z_stream stream{};
    // Window bits of 31 are 15 + 16: zlib's largest window, with a gzip header and trailer instead
    // of the zlib ones.
    deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    QByteArray packed;
    // Compresses one piece with a single deflate call on the shared stream, so the order of calls
    // is the order of the data. The buffer is sized from deflateBound plus 64 spare bytes, then
    // cut to what was written. zlib takes a non-const input pointer but does not write through it,
    // hence the cast.
    const auto pack = [&](const QByteArray &in, int flush) {
        QByteArray out(int(deflateBound(&stream, uLong(in.size()))) + 64, '\0');
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        stream.avail_in = uInt(in.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, flush);
        out.resize(out.size() - int(stream.avail_out));
        return out;
    };
    // A full flush ends on a byte boundary and makes the compressor forget earlier data. What
    // follows holds no references back into the head, which is what allows the compressed block to
    // be copied. A sync flush would keep the history and allow such references.
    packed += pack(head, Z_FULL_FLUSH);
    const QByteArray packedBlock = pack(block, Z_FULL_FLUSH);
    for (int i = 1; i < blocks; ++i)
        packed += packedBlock;
    // The gzip trailer's CRC covers every repeated block.
    packed += pack(bar.left(bar.size() - 1) + "]}}", Z_FINISH);
    deflateEnd(&stream);
    // The inner call returns zlib's starting value. The checksum then runs on from piece to piece,
    // so the text never has to be held in one buffer.
    uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(head.constData()), uInt(head.size()));
    for (int i = 0; i < blocks; ++i)
        crc = crc32(crc, reinterpret_cast<const Bytef *>(block.constData()), uInt(block.size()));
    // The last bar loses its comma, since JSON allows none before a closing bracket. The three
    // brackets close the array, the klines object and the payload.
    const QByteArray last = bar.left(bar.size() - 1) + "]}}";
    crc = crc32(crc, reinterpret_cast<const Bytef *>(last.constData()), uInt(last.size()));
    // The product is taken in 64 bits and then narrowed, as the gzip trailer stores the length
    // modulo 2^32.
    const quint32 size = quint32(head.size() + qint64(blocks) * block.size() + last.size());
    // A gzip stream ends with two 32-bit numbers, lowest byte first: the checksum, then the
    // length. The value 0x12345678 would be written as 78 56 34 12. These loops overwrite the
    // numbers deflate wrote, which cover each piece it compressed just once.
    for (int i = 0; i < 4; ++i)
        packed[packed.size() - 8 + i] = char((crc >> (8 * i)) & 0xff);
    for (int i = 0; i < 4; ++i)
        packed[packed.size() - 4 + i] = char((size >> (8 * i)) & 0xff);
    // The frame is assembled here and not by frameText, which would need the whole payload as a
    // JSON value.
    QJsonObject frame{{"opCode", 51}, {"versionRet", 1}, {"result", 0}, {"c", 1},
                      {"data", QString::fromLatin1(packed.toBase64())}};
    return QJsonDocument(frame).toJson(QJsonDocument::Compact);
}

// On Linux ru_maxrss is in KiB. It is the highest value the process has reached, so it never falls
// when memory is freed.
long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The refusal of the K-line bomb: its time per push and how far it raises
// the process's peak memory.
void refuseKlineBomb(benchmark::State &state)
{
    // The bomb is built and its outer JSON parsed before the first peak reading, so neither counts
    // towards the time or the growth. Growth shows only above the peak already reached, so
    // benchmarks run earlier in the same process can hide it; filter to this one for a clear
    // figure.
    const QJsonObject frame = QJsonDocument::fromJson(klineBombFrame()).object();
    const long peakBefore = peakResidentKiB();
    for (auto _ : state) {
        MarketPushKlineMessage message(81234);
        const bool parsed = message.fromJson(frame);
        benchmark::DoNotOptimize(parsed);
        // Success and failure are reversed compared with decodePush: here a message that parses is
        // the error.
        if (parsed) {
            state.SkipWithError("the bomb was decoded");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["peak_growth_MiB"] = double(peakResidentKiB() - peakBefore) / 1024.0;
}

} // namespace

// Everything is registered at run time, which has to happen before RunSpecifiedBenchmarks. Inner
// and outer variants share an operation code and differ in payload and message class.
int main(int argc, char **argv)
{
    registerPush<MarketPushInstrumentQuoteMessage>("InstrumentQuote", 50, quotePayload(false));
    registerPush<MarketPushOuterInstrumentQuoteMessage>("OuterInstrumentQuote", 50, quotePayload(true));
    registerPush<MarketPushKlineMessage>("Kline", 51, klinePayload(false));
    registerPush<MarketPushOuterKlineMessage>("OuterKline", 51, klinePayload(true));
    registerPush<MarketPushDealDetailMessage>("DealDetail", 52, dealDetailPayload());
    registerPush<MarketPushInstrumentStatusMessage>("InstrumentStatus", 59, instrumentStatusPayload());
    registerPush<MarketPushProductTradeStatusMessage>("ProductTradeStatus", 60, tradeStatusPayload(false));
    registerPush<MarketPushOuterProductTradeStatusMessage>("OuterProductTradeStatus", 60, tradeStatusPayload(true));
    // This push is measured with an empty payload object, so its compressed form packs just "{}".
    registerPush<MarketPushInstrumentRefreshMessage>("InstrumentRefresh", 200, QJsonObject());
    registerConnectionFrames();
    benchmark::RegisterBenchmark("ApplyQuotePush", applyQuotePush);
    benchmark::RegisterBenchmark("RefuseKlinePushBomb", refuseKlineBomb)->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    // Initialize removes the arguments it knows, so anything left over is a mistyped option, and
    // the program exits with 1 before measuring.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
