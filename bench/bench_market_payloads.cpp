// What a market-data answer costs to decode: the hostile ones (a bomb, one
// byte beyond a kind's cap, a cut or damaged stream, garbage, JSON of tiny
// values) and the largest real answer of each kind. Each decoding runs in a
// child process of its own, so that the time and the peak memory it adds
// (peak_MB: the high-water mark of resident memory above what the process
// held before) are its own and no earlier case's heap hides them; cpu_ms is
// its processor time, which a busy machine does not stretch. The goal: every
// hostile answer refused or decoded within 0.5 s and 150 MB.
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketFetchQuoteMessage.h"
#include "message/market/MarketGetContinuousMainInstrumentMessage.h"
#include "message/market/MarketGetDayKLineMessage.h"
#include "message/market/MarketGetExchangeMessage.h"
#include "message/market/MarketGetInstrumentMessage.h"
#include "message/market/MarketGetMainInstrumentMessage.h"
#include "message/market/MarketGetMinuteKLineDateMessage.h"
#include "message/market/MarketGetOptionProductMessage.h"
#include "message/market/MarketGetProductMessage.h"
#include "message/market/MarketGetSegmentMessage.h"
#include "message/market/MarketGetTimeshareMessage.h"
#include "manager/market/MarketConnection.h"
#include "manager/market/MarketFrameCodec.h"
#include "message/market/PushFrameDecoder.h"
#include "util/JsonReader.h"

#include "support/CollidingKeys.h"
#include "support/GzipSamples.h"

#include "ChildMeasure.h"
#include "MarketRecordTexts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>

#include <benchmark/benchmark.h>
#include <easylogging++.h>

#include <malloc.h>
#include <time.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using Make = std::function<std::unique_ptr<MarketMessageBase>()>;

using MarketRecordTexts::instrumentRecord;
using MarketRecordTexts::records;
using MarketRecordTexts::recordsIn;

// Records as the simulator's reference data writes them (compact JSON).
const QByteArray productRecord
    = R"({"productID":"p%1","name":"黄金","exchange":"SHFE","tick":0.02,)"
      R"("tradeTime":["21:00-02:30,1,0","09:00-10:15,0,0","10:30-11:30,0,0","13:30-15:00,0,0"]})";
const QByteArray exchangeRecord = R"({"code":"X%1","name":"上海期货交易所"})";
const QByteArray snapshotRecord
    = R"({"instrumentID":"i%1","valid":1,"clearFlag":0,"snapshotData":{"updateTime":"14:59:59","openPrice":3994,)"
      R"("highestPrice":4034,"lowestPrice":3994,"preClosePrice":3992,"lastPrice":3994,"volume":259582,)"
      R"("turnover":10367705080,"openInterest":299582,"preSettlementPrice":3991,"buyVolume":522,"sellVolume":309,)"
      R"("preOpenInterest":599582,"upperLimitPrice":4270,"lowerLimitPrice":3712,"settlementPrice":3993,)"
      R"("bidPrice1":3993,"bidVolume1":192,"askPrice1":3995,"askVolume1":100,"bidPrice2":3992,"bidVolume2":96,)"
      R"("askPrice2":3996,"askVolume2":200,"bidPrice3":3991,"bidVolume3":198,"askPrice3":3997,"askVolume3":250,)"
      R"("bidPrice4":3990,"bidVolume4":99,"askPrice4":3998,"askVolume4":125,"bidPrice5":3989,"bidVolume5":200,)"
      R"("askPrice5":3999,"askVolume5":63}})";
const QByteArray dayBarRecord
    = R"({"ts":1704200%1,"startDate":20240102,"startTime":2100,"endDate":20240103,"endTime":1500,)"
      R"("tradingDay":20240103,"open":4010,"high":4012,"low":4001,"close":4007,"volume":39686,)"
      R"("value":1590218020,"oi":176851,"settlement":4006,"fin":1})";
const QByteArray minuteBarRecord
    = R"({"ts":1704437%1,"startDate":20240105,"startTime":1458,"startIndex":343,"endDate":20240105,)"
      R"("endTime":1459,"endIndex":343,"tradingDay":20240105,"open":3994,"high":4015,"low":3989,"close":4014,)"
      R"("vol":612,"val":24565680,"oi":246905,"settlement":4002,"fin":1,"startFlag":false,"endFlag":0})";
const QByteArray timesharePoint
    = R"({"date":20240104,"time":%1,"volume":2926,"oi":212072,"lastPrice":478.82,"settlementPrice":478.82,"partial":0})";
const QByteArray segmentDay
    = R"({"tradingDay":202312%1,"segmentList":[{"segmentStartDate":20231208,"segmentStartTime":2100,)"
      R"("segmentEndDate":20231209,"segmentEndTime":230},{"segmentStartDate":20231211,"segmentStartTime":900,)"
      R"("segmentEndDate":20231211,"segmentEndTime":1015},{"segmentStartDate":20231211,"segmentStartTime":1030,)"
      R"("segmentEndDate":20231211,"segmentEndTime":1130},{"segmentStartDate":20231211,"segmentStartTime":1330,)"
      R"("segmentEndDate":20231211,"segmentEndTime":1500}]})";

QJsonObject compressedAnswer(const QByteArray &stream)
{
    QJsonObject answer{{"opCode", 1}, {"result", 0}, {"message", ""}, {"c", 1}};
    answer.insert("data", QString::fromLatin1(stream.toBase64()));
    return answer;
}

QJsonObject packed(const QByteArray &json)
{
    return compressedAnswer(HttpCommUtil::gzipCompress(json));
}

// JSON of about `size` bytes whose member "a" holds `items` values of
// `element` and whose last member a string that fills the rest; one
// instrument, as an instrument list must list one with an id.
QByteArray paddedOut(const QByteArray &element, qint64 items, qint64 size)
{
    QByteArray json = "{\"instrumentList\":[{\"instrumentID\":\"IF2406\"}],\"a\":[" + QByteArray(element + ",").repeated(int(items - 1))
                      + element + "],\"pad\":\"";
    json += QByteArray(int(qMax<qint64>(0, size - json.size() - 2)), 'k');
    return json + "\"}";
}

// An array of `objects` objects of `keys` distinct keys each, and a string
// filling it to `size`.
QByteArray objectsOfKeysPaddedOut(qint64 keys, qint64 objects, qint64 size)
{
    QByteArray object = "{";
    for (qint64 n = 0; n < keys; ++n)
        object += "\"k" + QByteArray::number(n, 36) + "\":0,";
    object.chop(1);
    object += "}";
    return paddedOut(object, objects, size);
}

struct Measured
{
    double seconds = 0;
    // What the decoding took of the processor: its time on a core of its
    // own, whatever else the machine runs.
    double cpuSeconds = 0;
    qint64 peakBytes = 0;
    bool parsed = false;
    int result = 0;
};

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs `decode` in a child process; the peak is the high-water mark of
// resident memory (reset before) above the resident memory before.
Measured inChild(const std::function<Measured()> &decode)
{
    Measured measured;
    const bool reported = measuredInChild<Measured>(
        [&decode] {
            QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
            if (clearRefs.open(QIODevice::WriteOnly))
                clearRefs.write("5");
            clearRefs.close();
            const qint64 before = statusKiB("VmRSS:");
            const double cpuBefore = cpuSeconds();
            Measured inside = decode();
            inside.cpuSeconds = cpuSeconds() - cpuBefore;
            inside.peakBytes = (statusKiB("VmHWM:") - before) * 1024;
            return inside;
        },
        measured);
    if (!reported)
        measured.result = -999;
    return measured;
}

void report(benchmark::State &state, const std::function<Measured()> &decode, bool expectParsed)
{
    Measured last;
    for (auto _ : state) {
        last = inChild(decode);
        state.SetIterationTime(last.seconds);
    }
    if (last.parsed != expectParsed || last.result == -999) {
        state.SkipWithError(expectParsed ? "the answer was refused" : "the answer was taken");
        return;
    }
    state.counters["peak_MB"] = double(last.peakBytes) / 1e6;
    state.counters["cpu_ms"] = last.cpuSeconds * 1e3;
    state.counters["result"] = last.result;
    state.SetItemsProcessed(state.iterations());
}

// One decoding, timed; `decode` says whether it parsed and the result.
void registerDecoding(const std::string &name, const std::function<void(Measured &measured)> &decode,
                      bool expectParsed)
{
    benchmark::RegisterBenchmark(name.c_str(), [decode, expectParsed](benchmark::State &state) {
        report(state,
               [&] {
                   QElapsedTimer timer;
                   timer.start();
                   Measured measured;
                   decode(measured);
                   measured.seconds = double(timer.nsecsElapsed()) / 1e9;
                   return measured;
               },
               expectParsed);
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

// One answer decoded by its message class.
void registerAnswer(const std::string &name, const Make &make, const QJsonObject &answer, bool expectParsed)
{
    registerDecoding(name,
                     [make, answer](Measured &measured) {
                         const std::unique_ptr<MarketMessageBase> message = make();
                         measured.parsed = message->fromJson(answer);
                         measured.result = message->result;
                     },
                     expectParsed);
}

// One plain answer body read as the HTTP senders read it, then decoded by
// its message class.
void registerPlainAnswer(const std::string &name, const Make &make, const QByteArray &body, bool expectParsed)
{
    registerDecoding(name,
                     [make, body](Measured &measured) {
                         const std::unique_ptr<MarketMessageBase> message = make();
                         QJsonObject answer;
                         if (message->readAnswerText(body, HttpCommUtil::plainAnswerBudget(*message), answer)
                             == MarketMessageBase::AnswerObject) {
                             measured.parsed = message->fromJson(answer);
                             measured.result = message->result;
                         }
                     },
                     expectParsed);
}

template <class Message, class... Args>
Make maker(Args... args)
{
    return [=] { return std::make_unique<Message>(args...); };
}

void registerHostile()
{
    const Make list = maker<MarketGetInstrumentMessage>(1, 0);
    const qint64 listCap = MarketPayloadCaps::instrumentList;
    const QByteArray realList = "{\"instrumentList\":[" + records(instrumentRecord, 35000) + "]}";
    const QByteArray realPacked = HttpCommUtil::gzipCompress(realList);

    registerAnswer("Hostile/InstrumentListBomb256MiB", list,
                   compressedAnswer(GzipSamples::zerosMember(256LL * 1024 * 1024 - 1)), false);
    registerAnswer("Hostile/TimeshareBomb256MiB", maker<MarketGetTimeshareMessage>(1, QString("rb2405")),
                   compressedAnswer(GzipSamples::zerosMember(256LL * 1024 * 1024 - 1)), false);
    const struct
    {
        const char *name;
        Make make;
    } kinds[] = {
        {"InstrumentList", list},
        {"MainList", maker<MarketGetMainInstrumentMessage>(1)},
        {"ProductList", maker<MarketGetProductMessage>(1)},
        {"ExchangeList", maker<MarketGetExchangeMessage>(1)},
        {"Snapshot1", maker<MarketFetchQuoteMessage>(1, QStringList{"rb2405"})},
        {"DayKLine200", maker<MarketGetDayKLineMessage>(1, QString("rb2405"), qint64(0), 200)},
        {"Timeshare", maker<MarketGetTimeshareMessage>(1, QString("rb2405"))},
        {"Segments1", maker<MarketGetSegmentMessage>(1, QStringList{"rb2405"}, 20240105)},
    };
    for (const auto &kind : kinds)
        registerAnswer(std::string("Hostile/OneByteBeyondCap/") + kind.name, kind.make,
                       compressedAnswer(GzipSamples::zerosMember(kind.make()->maxPayloadBytes() + 1)), false);

    registerAnswer("Hostile/InstrumentListCutInHalf", list,
                   compressedAnswer(realPacked.left(realPacked.size() / 2)), false);
    registerAnswer("Hostile/InstrumentListWrongCrc", list, compressedAnswer(GzipSamples::withBadCrc(realPacked)),
                   false);
    QByteArray garbage(348 * 1024, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (char &c : garbage)
        c = char(random.generate());
    registerAnswer("Hostile/Garbage348KB", list, compressedAnswer(garbage), false);

    // JSON shapes that cost Qt's parser most, as much of each as the budget
    // lets through and a string filling the rest of the cap: decoded, at a
    // cost.
    const JsonReader::Budget budget = list()->payloadBudget();
    const qint64 room = listCap - 1024;
    registerAnswer("Hostile/InstrumentListTinyValuesAtBudget", list,
                   packed(paddedOut("0", qint64(budget.items) - 16, room)), true);
    registerAnswer("Hostile/InstrumentListTinyObjectsAtBudget", list,
                   packed(paddedOut("{\"k\":0}", qint64(budget.containers) - 16, room)), true);
    registerAnswer("Hostile/InstrumentListObjectsOfMostKeysAtBudget", list,
                   packed(objectsOfKeysPaddedOut(qint64(budget.objectKeys),
                                                 qint64(budget.items) / qint64(2 * budget.objectKeys + 2), room)),
                   true);
    registerAnswer("Hostile/InstrumentListTinyValuesBeyondBudget", list,
                   packed(paddedOut("0", listCap / 2 - 16, listCap)), false);

    // A list of zeros: each element is one item of the budget, but it would
    // become a whole record. As many as the items allow, compressed (about
    // 9 KB) and plain, refused; and as many as the list may build records,
    // refused too, as a list that names no instrument.
    const QByteArray zeros = "{\"instrumentList\":[" + QByteArray("0,").repeated(3355439) + "0]}";
    registerAnswer("Hostile/InstrumentListOfZeros", list, packed(zeros), false);
    registerPlainAnswer("Hostile/InstrumentListOfZerosPlain", list, "{\"result\":0,\"data\":" + zeros + "}", false);
    registerAnswer("Hostile/InstrumentListOfZerosAtRecordBudget", list,
                   packed("{\"instrumentList\":[" + QByteArray("0,").repeated(int(budget.containers) - 17) + "0]}"),
                   false);

    // A plain body goes through the same count, with the answer's header,
    // read as the list's sender reads it.
    const QByteArray plainBody
        = "{\"result\":0,\"data\":{\"a\":[" + QByteArray("0,").repeated(int(HttpCommUtil::maxMarketAnswerBytes / 2 - 64))
          + "0]}}";
    registerPlainAnswer("Hostile/PlainBodyTinyValues32MiB", list, plainBody, false);
}

void registerLargestReal()
{
    const Make list = maker<MarketGetInstrumentMessage>(1, 0);
    const auto object = [](const char *key, const QByteArray &array) {
        return "{\"" + QByteArray(key) + "\":[" + array + "]}";
    };
    registerAnswer("Real/InstrumentList35000", list, packed(object("instrumentList", records(instrumentRecord, 35000))),
                   true);
    const QJsonObject listAtCap = packed(object(
        "instrumentList", records(instrumentRecord, recordsIn(instrumentRecord, MarketPayloadCaps::instrumentList - 64))));
    registerAnswer("Real/InstrumentListAtCap", list, listAtCap, true);
    // The same answer as the client reads it: the body of the HTTP reply.
    registerPlainAnswer("Real/InstrumentListAtCapAsBody", list, QJsonDocument(listAtCap).toJson(QJsonDocument::Compact),
                        true);
    registerAnswer("Real/MainList400", maker<MarketGetMainInstrumentMessage>(1),
                   packed("{\"mainInstrument\":[" + records(instrumentRecord, 200) + "],\"submainInstrument\":["
                          + records(instrumentRecord, 200) + "]}"),
                   true);
    registerAnswer("Real/ContinuousMainList200", maker<MarketGetContinuousMainInstrumentMessage>(1),
                   packed(object("continuousMainInstrument", records(instrumentRecord, 200))), true);
    registerAnswer("Real/ProductList300", maker<MarketGetProductMessage>(1),
                   packed(object("productList", records(productRecord, 300))), true);
    registerAnswer("Real/OptionProductList100", maker<MarketGetOptionProductMessage>(1),
                   packed(object("optionProductList", records(productRecord, 100))), true);
    registerAnswer("Real/ExchangeList10", maker<MarketGetExchangeMessage>(1),
                   packed(object("exchangeList", records(exchangeRecord, 10))), true);
    QStringList ids;
    for (int n = 0; n < 10000; ++n)
        ids << QStringLiteral("i%1").arg(n);
    registerAnswer("Real/Snapshot10000", maker<MarketFetchQuoteMessage>(1, ids),
                   packed(object("instrumentSnapshot", records(snapshotRecord, 10000))), true);
    registerAnswer("Real/DayKLine200", maker<MarketGetDayKLineMessage>(1, QString("rb2405"), qint64(0), 200),
                   packed("{\"klinedata\":[{\"instrumentID\":\"rb2405\",\"kline\":[" + records(dayBarRecord, 200)
                          + "],\"partialkline\":" + QByteArray(dayBarRecord).replace("%1", "0") + "}]}"),
                   true);
    registerAnswer("Real/MinuteKLine200",
                   maker<MarketGetMinuteKLineDateMessage>(1, QString("rb2405"), qint64(0), 1, 200),
                   packed("{\"klinedata\":[{\"instrumentID\":\"rb2405\",\"kline\":[" + records(minuteBarRecord, 200)
                          + "]}]}"),
                   true);
    registerAnswer("Real/Timeshare1440", maker<MarketGetTimeshareMessage>(1, QString("rb2405")),
                   packed("{\"tradingDay\":20240105,\"timeshare\":[{\"instrumentID\":\"rb2405\",\"timeshare\":["
                          + records(timesharePoint, 1440) + "]}]}"),
                   true);
    registerAnswer("Real/Segments20Days", maker<MarketGetSegmentMessage>(1, QStringList{"rb2405"}, 20240105),
                   packed("{\"tradingDaySegments\":{\"rb2405\":[" + records(segmentDay, 20) + "]}}"), true);
}

// A push frame read as the connection reads a frame the quote decoder leaves:
// its JSON read in one pass into the message of its operation code.
void registerPushFrame(const std::string &name, const QByteArray &frame, bool expectParsed)
{
    registerDecoding(name,
                     [frame](Measured &measured) {
                         const MarketConnection connection(false, 1000, 1000, nullptr, nullptr, nullptr);
                         PushFrameDecoder decoder(MarketFrameCodec::frameBudget(), [&connection](int opCode) {
                             return connection.createMessageByOpCode(opCode);
                         });
                         if (decoder.decode(frame) != PushFrameDecoder::Decoded)
                             return;
                         if (const std::unique_ptr<MarketMessageBase> message = decoder.takeMessage()) {
                             measured.parsed = message->parseResult;
                             measured.result = message->result;
                         }
                     },
                     expectParsed);
}

// As many objects of the keys as fit in `bytes`, joined by commas.
QByteArray objectsOfKeys(const QList<QByteArray> &keys, qint64 bytes)
{
    QByteArray object = "{";
    for (const QByteArray &key : keys)
        object += "\"" + key + "\":0,";
    object.chop(1);
    object += "}";
    return (object + ",").repeated(int(bytes / (object.size() + 1)) - 1) + object;
}

void registerCollidingKeys()
{
    QSet<quint64> formerHashes;
    for (const QByteArray &key : CollidingKeys::sharingFormerHash())
        formerHashes.insert(CollidingKeys::formerHash(key));
    if (formerHashes.size() != 1) {
        std::fprintf(stderr, "the colliding keys have %d hashes\n", int(formerHashes.size()));
        return;
    }
    const Make list = maker<MarketGetInstrumentMessage>(1, 0);
    const struct
    {
        const char *name;
        QList<QByteArray> keys;
    } sets[] = {{"CollidingKeys", CollidingKeys::sharingFormerHash()}, {"OrdinaryKeys", CollidingKeys::ordinary()}};
    for (const auto &set : sets) {
        const std::string prefix = std::string("Hostile/") + set.name + "/";
        // Read whole, then refused: no element names an instrument.
        const QByteArray answerList = objectsOfKeys(set.keys, MarketPayloadCaps::instrumentList - 64);
        const QJsonObject compressed = packed("{\"instrumentList\":[" + answerList + "]}");
        registerAnswer(prefix + "CompressedAnswerAtCap", list, compressed, false);
        registerPlainAnswer(prefix + "CompressedAnswerAtCapAsBody", list,
                            QJsonDocument(compressed).toJson(QJsonDocument::Compact), false);
        registerPlainAnswer(prefix + "PlainAnswer32MiB", list,
                            "{\"result\":0,\"data\":{\"instrumentList\":["
                                + objectsOfKeys(set.keys, HttpCommUtil::maxMarketAnswerBytes - 64) + "]}}",
                            false);
        const QByteArray frame = "{\"opCode\":51,\"result\":0,\"data\":{\"instrumentID\":\"rb2405\",\"type\":\"1\","
                                 "\"klines\":{\"1\":["
                                 + objectsOfKeys(set.keys, MarketFrameCodec::maxFrameLength - 128) + "]}}}";
        registerPushFrame(prefix + "KLinePush16MiB", frame, true);
    }
}

// Objects of eight keys that never come twice, as many as fit in `bytes`,
// with keys long enough to keep a frame of them within its budget, or short
// enough to take it past.
QByteArray distinctKeyObjects(qint64 bytes, bool withinBudget)
{
    QByteArray objects;
    int key = 0;
    while (objects.size() < bytes) {
        objects += objects.isEmpty() ? "{" : ",{";
        for (int n = 0; n < 8; ++n)
            objects += QByteArray(n ? ",\"" : "\"") + (withinBudget ? "distinct-key-" : "k") + QByteArray::number(key++)
                       + "\":0";
        objects += '}';
    }
    return objects;
}

// Push frames at the frame's length of objects whose keys never come twice,
// the shape that costs a tree the most (no object's shape serves another):
// for each push the connection reads as a message, those objects where its
// payload reads its records (the bars of a K-line push, the entries of a
// trade-status push) or beside the members it reads.
void registerDistinctKeys()
{
    const qint64 room = qint64(MarketFrameCodec::maxFrameLength) - 1024;
    const auto frame = [](int opCode, const QByteArray &data) {
        return "{\"opCode\":" + QByteArray::number(opCode) + ",\"result\":0,\"data\":" + data + "}";
    };
    for (const bool withinBudget : {true, false}) {
        registerPushFrame(std::string("Hostile/DistinctKeys/KLinePush16MiB") + (withinBudget ? "" : "BeyondBudget"),
                          frame(51, "{\"instrumentID\":\"rb2405\",\"type\":\"1\",\"klines\":{\"1\":["
                                        + distinctKeyObjects(room, withinBudget) + "]}}"),
                          withinBudget);
    }
    const QByteArray objects = distinctKeyObjects(room, true);
    registerPushFrame("Hostile/DistinctKeys/DealDetailPush16MiB",
                      frame(52, "{\"instrumentID\":\"rb2405\",\"dealDetail\":{\"tradingTime\":93005},\"more\":["
                                    + objects + "]}"),
                      true);
    registerPushFrame("Hostile/DistinctKeys/InstrumentStatusPush16MiB",
                      frame(59, "{\"instrumentID\":\"rb2405\",\"clearFlag\":true,\"more\":[" + objects + "]}"), true);
    registerPushFrame("Hostile/DistinctKeys/ProductTradeStatusPush16MiB", frame(60, "[" + objects + "]"), true);
    registerPushFrame("Hostile/DistinctKeys/HeartbeatAnswer16MiB",
                      frame(120, "{\"timestamp\":\"2025-01-02-21-05-09-123\",\"more\":[" + objects + "]}"), true);
}

} // namespace

int main(int argc, char **argv)
{
    // Refusals log; the figures are what this program reports.
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::Enabled, "false");
    // The inputs, built here and handed to each child, are large: a fixed
    // threshold keeps them in mappings of their own, so the heap a child
    // starts from is not the debris of building them.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    registerHostile();
    registerLargestReal();
    registerCollidingKeys();
    registerDistinctKeys();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
