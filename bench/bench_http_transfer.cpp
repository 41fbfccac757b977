// How fast an answer reaches its sender on the loopback, and where the time
// goes: the same 32 MiB answer (with a Content-Length, chunked, and ended by
// a close) taken by
// - Curl: libcurl's command-line tool writing to /dev/null, the honest
//   reference (its own process, started for each answer);
// - Libcurl: libcurl's easy interface in the process, its body thrown away:
//   the library's floor, its write callbacks counted (writes);
// - LibcurlKeeping: the same keeping the body in a buffer that grows as it
//   comes, as a plain program would: the floor with the body held;
// - HttpTransfer: one transfer on an HttpPollLoop, the body into memory:
//   the HTTP thread's loop and HttpTransfer's rules and copies, without the
//   service (writes: the pieces of the body);
// - HttpClient: HttpClient::send, the whole path a sender takes (the
//   service, the hand-over to the waiting thread, the answer's copies);
// - HttpCurlLoop: one transfer from a Qt event loop, as the Updater runs
//   its downloads;
// and what reaching a cap costs: an endless chunked body and an endless
// body without a length, refused at a cap of 32 MiB by HttpClient.
//
// Each answer is taken in a child process of its own (the server runs in
// the parent). The time is the wall time from the request to the answer;
// cpu_ms is the processor time of every thread of the child (of curl's
// process for Curl), wakeups the times its threads blocked and were woken
// (voluntary context switches: each wait of the poll loop, of the waiting
// sender and of curl's own loop), MB_per_s the answer's bytes over the time,
// ok whether the answer came whole (or was refused at the cap).
#include "platform/HeapSettings.h"
#include "util/HttpBody.h"
#include "util/HttpClient.h"
#include "util/HttpCurlLoop.h"
#include "util/HttpPollLoop.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"
#include "util/HttpTransfer.h"

#include "support/HostileHttpServer.h"

#include "ChildMeasure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <easylogging++.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace {

using Shape = HostileHttpServer::Shape;
using namespace Tulvane::Http;

constexpr qint64 kAnswerBytes = 32LL * 1024 * 1024;
constexpr int kDeadlineMs = 60000;

struct Measured
{
    double seconds = 0;
    double cpuSeconds = 0;
    long wakeups = 0;
    qint64 writes = 0;
    bool ok = false;
    bool failedToRun = false;
};

struct Usage
{
    double cpuSeconds;
    long wakeups;
};

Usage usageOf(const rusage &usage)
{
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_nvcsw};
}

Usage ownUsage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usageOf(usage);
}

int g_argc = 1;
char g_program[] = "bench_http_transfer";
char *g_argv[] = {g_program, nullptr};

// `take` runs in a child with an application object of its own and returns
// whether the answer came as it should; `writes` it may fill.
Measured inChild(const std::function<bool(qint64 *writes)> &take)
{
    Measured measured;
    const bool reported = measuredInChild<Measured>(
        [&take] {
            // As the client sets its heap at start (the server's, in the
            // parent, is the C library's own).
            HeapSettings::returnLargeBlocks();
            QCoreApplication app(g_argc, g_argv);
            el::Loggers::reconfigureAllLoggers(el::ConfigurationType::Enabled, "false");
            Measured inside;
            const Usage before = ownUsage();
            QElapsedTimer timer;
            timer.start();
            inside.ok = take(&inside.writes);
            inside.seconds = double(timer.nsecsElapsed()) / 1e9;
            const Usage after = ownUsage();
            inside.cpuSeconds = after.cpuSeconds - before.cpuSeconds;
            inside.wakeups = after.wakeups - before.wakeups;
            return inside;
        },
        measured);
    measured.failedToRun = measured.failedToRun || !reported;
    return measured;
}

// libcurl's command-line tool, in a process of its own.
Measured curlCommandLine(const QUrl &url)
{
    Measured measured;
    const std::string address = url.toString().toStdString();
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("curl", "curl", "--silent", "--http1.1", "--output", "/dev/null", address.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        measured.failedToRun = true;
        return measured;
    }
    measured.seconds = double(timer.nsecsElapsed()) / 1e9;
    const Usage used = usageOf(usage);
    measured.cpuSeconds = used.cpuSeconds;
    measured.wakeups = used.wakeups;
    measured.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    measured.failedToRun = WIFEXITED(status) && WEXITSTATUS(status) == 127;
    return measured;
}

size_t discard(char *, size_t size, size_t count, void *writes)
{
    ++*static_cast<qint64 *>(writes);
    return size * count;
}

struct Kept
{
    qint64 writes = 0;
    QByteArray body;
};

size_t keep(char *data, size_t size, size_t count, void *kept)
{
    auto *into = static_cast<Kept *>(kept);
    ++into->writes;
    into->body.append(data, int(size * count));
    return size * count;
}

// The body thrown away, or kept in memory as a sender must.
bool libcurlEasy(const QUrl &url, qint64 *writes, bool keeping)
{
    CURL *easy = curl_easy_init();
    const QByteArray address = url.toEncoded();
    Kept kept;
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    if (keeping) {
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &keep);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &kept);
    } else {
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, writes);
    }
    const CURLcode result = curl_easy_perform(easy);
    if (keeping)
        *writes = kept.body.size() == kAnswerBytes ? kept.writes : 0;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(easy);
    return result == CURLE_OK && status == 200;
}

HttpTransfer::Limits limits(qint64 cap)
{
    HttpTransfer::Limits limits;
    limits.maxBodyBytes = cap;
    limits.deadlineMs = kDeadlineMs;
    return limits;
}

bool wholeAnswer(const HttpTransfer::Answer &answer)
{
    return answer.end == HttpTransfer::End::Completed && answer.status == 200 && answer.body.size() == kAnswerBytes;
}

bool onPollLoop(const QUrl &url, qint64 *writes)
{
    HttpTransfer::Request request;
    request.url = url;
    HttpTransfer::Answer answer;
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    HttpPollLoop loop;
    std::unique_ptr<HttpTransfer> transfer;
    loop.post([&] {
        transfer = std::make_unique<HttpTransfer>(request, limits(2 * kAnswerBytes));
        transfer->onProgress = [writes](qint64, qint64) { ++*writes; };
        transfer->start(loop, [&](const HttpTransfer::Answer &taken) {
            std::lock_guard<std::mutex> lock(mutex);
            answer = taken;
            done = true;
            answered.notify_all();
        });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        answered.wait(lock, [&done] { return done; });
    }
    loop.close([&transfer] { transfer.reset(); });
    return wholeAnswer(answer);
}

bool onCurlLoop(const QUrl &url, qint64 *writes)
{
    HttpTransfer::Request request;
    request.url = url;
    HttpCurlLoop loop;
    HttpTransfer transfer(request, limits(2 * kAnswerBytes));
    transfer.onProgress = [writes](qint64, qint64) { ++*writes; };
    QEventLoop events;
    bool whole = false;
    transfer.start(loop, [&](const HttpTransfer::Answer &answer) {
        whole = wholeAnswer(answer);
        events.quit();
    });
    events.exec();
    return whole;
}

// Whole, or refused at the cap when the answer has no end.
bool sent(const QUrl &url, qint64 cap, bool endless)
{
    HttpClient client;
    client.setMaxBodyBytes(cap);
    client.setTimeoutMs(kDeadlineMs);
    HttpRequest request;
    request.method = QStringLiteral("GET");
    request.url = url;
    const std::unique_ptr<HttpResponse> response(client.send(&request));
    if (endless)
        return response->bodyTooLarge;
    return response->status == 200 && response->body()->data.size() == kAnswerBytes;
}

void report(benchmark::State &state, const Measured &measured, qint64 bytes)
{
    if (measured.failedToRun) {
        state.SkipWithError("the answer's process reported nothing");
        return;
    }
    state.SetIterationTime(measured.seconds);
    state.counters["cpu_ms"] = measured.cpuSeconds * 1e3;
    state.counters["wakeups"] = double(measured.wakeups);
    state.counters["MB_per_s"] = measured.seconds > 0 ? double(bytes) / 1e6 / measured.seconds : 0;
    state.counters["ok"] = measured.ok ? 1 : 0;
    if (measured.writes > 0)
        state.counters["writes"] = double(measured.writes);
}

using Taker = std::function<Measured(const QUrl &url)>;

void registerCase(const std::string &name, HostileHttpServer::Answer answer, qint64 bytes, Taker taker)
{
    benchmark::RegisterBenchmark(name.c_str(), [answer, bytes, taker](benchmark::State &state) {
        for (auto _ : state) {
            HostileHttpServer server;
            if (!server.start()) {
                state.SkipWithError("no port for the server");
                return;
            }
            server.route(QStringLiteral("/answer"), answer);
            report(state, taker(server.url(QStringLiteral("/answer"))), bytes);
        }
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

Taker inChildTaker(std::function<bool(const QUrl &, qint64 *)> take)
{
    return [take](const QUrl &url) { return inChild([&take, &url](qint64 *writes) { return take(url, writes); }); };
}

void registerCases()
{
    struct Form
    {
        const char *name;
        Shape shape;
    };
    const Form forms[] = {{"with_length", Shape::Plain}, {"chunked", Shape::Chunked}, {"until_close", Shape::UntilClose}};
    const std::pair<const char *, Taker> takers[] = {
        {"Curl", curlCommandLine},
        {"Libcurl", inChildTaker([](const QUrl &url, qint64 *writes) { return libcurlEasy(url, writes, false); })},
        {"LibcurlKeeping", inChildTaker([](const QUrl &url, qint64 *writes) { return libcurlEasy(url, writes, true); })},
        {"HttpTransfer", inChildTaker(onPollLoop)},
        {"HttpClient", inChildTaker([](const QUrl &url, qint64 *) { return sent(url, 2 * kAnswerBytes, false); })},
        {"HttpCurlLoop", inChildTaker(onCurlLoop)},
    };
    for (const Form &form : forms) {
        HostileHttpServer::Answer answer = HostileHttpServer::shaped(form.shape);
        if (form.shape == Shape::Plain)
            answer.body = QByteArray(int(kAnswerBytes), 'x');
        else
            answer.size = kAnswerBytes;
        for (const auto &taker : takers)
            registerCase(std::string(taker.first) + "/32MiB_" + form.name, answer, kAnswerBytes, taker.second);
    }
    for (const Shape shape : {Shape::EndlessChunkedBody, Shape::EndlessBodyWithoutLength}) {
        std::string name = "HttpClient/refused_at_32MiB_cap/";
        for (const char c : std::string(HostileHttpServer::shapeName(shape)))
            name += c == ' ' ? '_' : c;
        registerCase(name, HostileHttpServer::shaped(shape), kAnswerBytes,
                     inChildTaker([](const QUrl &url, qint64 *) { return sent(url, kAnswerBytes, true); }));
    }
}

} // namespace

// The parent only serves: its logs stay as they are (each child quiets its
// own).
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    registerCases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
