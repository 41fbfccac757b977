// What a hostile HTTP server costs a sender before it gives up: for each
// shape of HostileHttpServer, the wall time from the request to the sender's
// refusal or end (the benchmark's time), the processor time of every thread
// of the process meanwhile (cpu_ms), and what the exchange added to the peak
// resident memory (peak_MB: the high-water mark above what the process held
// before). Each exchange runs in a child process of its own, so that no
// earlier case's heap hides a later one's; the server runs in the parent.
//
// Senders: the market-data sender (HttpCommUtil, cap 32 MiB, the 10 s limit
// of MarketServerRedirect), and the Updater's package (cap 512 MiB) and
// signature with their own limits. The Updater writes its package to a file
// of its installation (a temporary folder here) as it arrives, so its
// peak_MB is what it holds besides: the file's bytes are the disk's (an
// endless package refused at the cap, the package held in memory: 746 ms,
// 542 MB; written to its file: 500-700 ms, 5 MB, on the shared machine). An Updater that has not ended after
// kBoundSeconds is left there and reported with ended = 0. A short
// signature before an endless package shows what the package costs before
// the signature is judged. The goals: an endless or oversized body refused
// within 0.5 s of its cap and 150 MB, the header shapes within 0.5 s and
// 50 MB, a silent or trickling server ended within each sender's limit.
//
// Burst: what a burst of small answers costs the market sender, as a chart
// or a quote table asks for snapshots and bars one after another: kBurst
// snapshot requests from one thread, against a server that keeps its
// connections open, on the loopback and with a new connection costing
// kRoundTripMs first (the round trip of a connection on a real line); and
// the same with a quote registration after each snapshot, each on a new
// connection of its own, as every request that is sent once goes. The time
// is the whole burst's; answers_per_s and the connections the server saw
// (connections) are its counters.
#include "UpdateSession.h"

#include "message/market/HttpCommUtil.h"
#include "message/market/MarketFetchQuoteMessage.h"
#include "message/market/MarketGetProductMessage.h"
#include "message/market/MarketRegistMessage.h"

#include "support/GzipSamples.h"
#include "support/HostileHttpServer.h"
#include "support/MarketServerRedirect.h"
#include "support/ResidentPeak.h"

#include "ChildMeasure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <easylogging++.h>

#include <time.h>

#include <functional>
#include <string>

namespace {

using Shape = HostileHttpServer::Shape;

constexpr int kBoundSeconds = 90;
const QString kProductList = QStringLiteral("/vktquote2/product/list");
const QString kSignature = QStringLiteral("/deduroradize/download/programsig/vorbek");
const QString kPackage = QStringLiteral("/deduroradize/download/program/vorbek");
constexpr qint64 kUpdaterPackageCap = 512LL * 1024 * 1024;
const QString kSnapshot = QStringLiteral("/vktquote2/instrument/snapshot");
const QString kRegist = QStringLiteral("/vktquote2/quote/regist");
constexpr int kBurst = 200;
constexpr int kRoundTripMs = 2;

struct Measured
{
    double seconds = 0;
    double cpuSeconds = 0;
    qint64 peakBytes = 0;
    // The sender gave up on the answer (refused it, or ended the exchange).
    bool ended = false;
    bool failedToRun = false;
};

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

int g_argc = 1;
char g_program[] = "bench_hostile_http";
char *g_argv[] = {g_program, nullptr};

// Runs the exchange in a child process with an application object of its
// own; `exchange` returns whether the sender gave up on the answer.
Measured inChild(const std::function<bool()> &exchange)
{
    Measured measured;
    const bool reported = measuredInChild<Measured>(
        [&exchange] {
            QCoreApplication app(g_argc, g_argv);
            el::Loggers::reconfigureAllLoggers(el::ConfigurationType::Enabled, "false");
            ResidentPeak peak;
            Measured inside;
            inside.failedToRun = !peak.reset();
            const double cpuBefore = processCpuSeconds();
            QElapsedTimer timer;
            timer.start();
            inside.ended = exchange();
            inside.seconds = double(timer.nsecsElapsed()) / 1e9;
            inside.cpuSeconds = processCpuSeconds() - cpuBefore;
            inside.peakBytes = peak.growth();
            return inside;
        },
        measured);
    measured.failedToRun = measured.failedToRun || !reported;
    return measured;
}

HostileHttpServer::Answer hostile(Shape shape, qint64 cap)
{
    HostileHttpServer::Answer answer = HostileHttpServer::shaped(shape);
    answer.size = shape == Shape::OversizedBody ? cap + 1024 * 1024 : 2 * cap;
    // A gzip bomb beyond the market's cap once inflated.
    answer.body = GzipSamples::zerosMember(256LL * 1024 * 1024);
    return answer;
}

bool marketExchange(quint16 port)
{
    const MarketServerRedirect market(port, QStringLiteral("/vktquote2/"));
    return HttpCommUtil::getProductList(1)->result == -1;
}

// A snapshot answer of one instrument, as small as the servers send.
QByteArray snapshotAnswer()
{
    const QJsonObject quote{{"instrumentID", "rb2410"},
                            {"valid", 1},
                            {"clearFlag", 0},
                            {"snapshotData", QJsonObject{{"lastPrice", 3500.0}}}};
    const QJsonObject data{{"instrumentSnapshot", QJsonArray{quote}}};
    return QJsonDocument(QJsonObject{{"result", 0}, {"message", ""}, {"c", 0}, {"data", data}})
        .toJson(QJsonDocument::Compact);
}

// Every answer of the burst came whole.
bool burstExchange(quint16 port)
{
    const MarketServerRedirect market(port, QStringLiteral("/vktquote2/"));
    int answered = 0;
    for (int i = 0; i < kBurst; ++i)
        answered += HttpCommUtil::fetchQuote(1, {QStringLiteral("rb2410")})->result == 0 ? 1 : 0;
    return answered == kBurst;
}

// The same with a quote registration after each snapshot, as a scrolled
// quote table asks: every answer came whole.
bool burstWithRegistrations(quint16 port)
{
    const MarketServerRedirect market(port, QStringLiteral("/vktquote2/"));
    int answered = 0;
    for (int i = 0; i < kBurst; ++i) {
        answered += HttpCommUtil::fetchQuote(1, {QStringLiteral("rb2410")})->result == 0 ? 1 : 0;
        answered += HttpCommUtil::registQuote(1, 10, true, {QStringLiteral("rb2410")})->result == 0 ? 1 : 0;
    }
    return answered == 2 * kBurst;
}

// An Updater run to its end, or to the bound.
bool updaterRun(quint16 port)
{
    QTemporaryDir installDir;
    UpdateSession session(QUrl(QStringLiteral("http://127.0.0.1:%1/deduroradize/").arg(port)),
                          QStringLiteral("vorbek"), installDir.path(), QByteArray());
    session.pauseMs = 0;
    QEventLoop loop;
    bool ended = false;
    session.onFinished = [&](UpdateSession::Result) {
        ended = true;
        loop.quit();
    };
    QTimer::singleShot(kBoundSeconds * 1000, &loop, &QEventLoop::quit);
    session.start();
    if (!ended)
        loop.exec();
    return ended;
}

void report(benchmark::State &state, const Measured &measured)
{
    if (measured.failedToRun) {
        state.SkipWithError("the exchange's process reported nothing");
        return;
    }
    state.SetIterationTime(measured.seconds);
    state.counters["peak_MB"] = double(measured.peakBytes) / 1e6;
    state.counters["cpu_ms"] = measured.cpuSeconds * 1e3;
    state.counters["ended"] = measured.ended ? 1 : 0;
}

// One case: the server set up by `routes`, the exchange in a child; a burst
// of `answers` reports its rate and the connections it took.
void registerCase(const std::string &name, std::function<void(HostileHttpServer &)> routes,
                  std::function<bool(quint16)> exchange, int answers = 0)
{
    benchmark::RegisterBenchmark(name.c_str(), [routes, exchange, answers](benchmark::State &state) {
        for (auto _ : state) {
            HostileHttpServer server;
            if (!server.start()) {
                state.SkipWithError("no port for the server");
                return;
            }
            routes(server);
            const quint16 port = server.port();
            const Measured measured = inChild([&exchange, port] { return exchange(port); });
            report(state, measured);
            if (answers > 0 && measured.seconds > 0) {
                state.counters["answers_per_s"] = answers / measured.seconds;
                state.counters["connections"] = server.connectionCount();
            }
        }
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

std::string caseName(const char *sender, Shape shape)
{
    std::string name = std::string(sender) + "/";
    for (const char c : std::string(HostileHttpServer::shapeName(shape)))
        name += c == ' ' ? '_' : c;
    return name;
}

void registerCases()
{
    const QByteArray wellFormedSignature = QByteArray(64, 's').toBase64();
    for (const Shape shape : HostileHttpServer::hostileShapes()) {
        registerCase(caseName("Market", shape),
                     [shape](HostileHttpServer &server) {
                         server.route(kProductList, hostile(shape, HttpCommUtil::maxMarketAnswerBytes));
                     },
                     marketExchange);
        registerCase(caseName("UpdaterPackage", shape),
                     [shape, wellFormedSignature](HostileHttpServer &server) {
                         server.route(kSignature, HostileHttpServer::plain(wellFormedSignature));
                         server.route(kPackage, hostile(shape, kUpdaterPackageCap));
                     },
                     updaterRun);
    }
    for (const Shape shape : {Shape::Silent, Shape::Trickling}) {
        registerCase(caseName("UpdaterSignature", shape),
                     [shape](HostileHttpServer &server) { server.route(kSignature, hostile(shape, 1024)); },
                     updaterRun);
    }
    for (const int roundTripMs : {0, kRoundTripMs}) {
        const auto routes = [roundTripMs](HostileHttpServer &server) {
            HostileHttpServer::Answer answer = HostileHttpServer::plain(snapshotAnswer());
            answer.keepOpen = true;
            answer.newConnectionDelayMs = roundTripMs;
            server.route(kSnapshot, answer);
            answer.body = R"({"result":0,"message":"","c":0})";
            server.route(kRegist, answer);
        };
        const std::string cost = "/new_connection_costs_" + std::to_string(roundTripMs) + "ms";
        registerCase("Burst/" + std::to_string(kBurst) + "_snapshots" + cost, routes, burstExchange, kBurst);
        registerCase("Burst/" + std::to_string(kBurst) + "_snapshots_each_with_a_registration" + cost, routes,
                     burstWithRegistrations, 2 * kBurst);
    }
    registerCase("UpdaterPackage/four_byte_signature_before_an_endless_package",
                 [](HostileHttpServer &server) {
                     server.route(kSignature, HostileHttpServer::plain("AAAA"));
                     server.route(kPackage, hostile(Shape::EndlessChunkedBody, kUpdaterPackageCap));
                 },
                 updaterRun);
}

} // namespace

int main(int argc, char **argv)
{
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::Enabled, "false");
    benchmark::Initialize(&argc, argv);
    registerCases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
