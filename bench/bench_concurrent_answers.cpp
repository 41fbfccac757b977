// What many answers at once cost the client's memory: kAnswers answers of
// kAnswerBytes each, all out at the same time on the client's HTTP thread
// (HttpService, the cap of HttpClient::defaultMaxBodyBytes), each held by
// its sender until the last has come, as pool tasks asking for bars and
// lists hold theirs. The same bytes come with a Content-Length, chunked, and
// ended by a close: a body that announces no length must grow as it comes.
//
// Each round runs in a child process of its own (the server runs in the
// parent). The time is the wall time from the first request to the last
// answer; peak_MB is what the round added to the child's peak resident
// memory, vm_peak_MB what it added to its peak address space (VmPeak): room
// reserved and never written costs address space only, but address space is
// what a 32-bit build, a ulimit -v or a container's overcommit rule counts.
// answers_MB is the bytes held at the end (kAnswers times kAnswerBytes), the
// floor of peak_MB; ok whether every answer came whole.
#include "platform/HeapSettings.h"
#include "util/HttpClient.h"
#include "util/HttpService.h"
#include "util/HttpTransfer.h"

#include "support/HostileHttpServer.h"
#include "support/ResidentPeak.h"

#include "ChildMeasure.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <easylogging++.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Shape = HostileHttpServer::Shape;
using namespace Tulvane::Http;

constexpr int kAnswers = 50;
constexpr qint64 kAnswerBytes = 5LL * 1000 * 1000;
constexpr int kDeadlineMs = 120000;

struct Measured
{
    double seconds = 0;
    qint64 peakBytes = 0;
    qint64 addressBytes = 0;
    bool ok = false;
    bool failedToRun = false;
};

int g_argc = 1;
char g_program[] = "bench_concurrent_answers";
char *g_argv[] = {g_program, nullptr};

// Every answer out at once; true when all came whole. They are held until
// the last has come.
bool takeAll(const QUrl &url)
{
    HttpService service;
    HttpTransfer::Limits limits;
    limits.maxBodyBytes = HttpClient::defaultMaxBodyBytes;
    limits.deadlineMs = kDeadlineMs;
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<HttpTransfer::Answer> answers;
    for (int i = 0; i < kAnswers; ++i) {
        HttpTransfer::Request request;
        request.url = url;
        service.submit(request, limits, [&](const HttpTransfer::Answer &answer) {
            std::lock_guard<std::mutex> lock(mutex);
            answers.push_back(answer);
            answered.notify_all();
        });
    }
    std::unique_lock<std::mutex> lock(mutex);
    answered.wait(lock, [&answers] { return answers.size() == std::size_t(kAnswers); });
    bool whole = true;
    for (const HttpTransfer::Answer &answer : answers)
        whole = whole && answer.end == HttpTransfer::End::Completed && answer.body.size() == kAnswerBytes;
    return whole;
}

Measured inChild(const QUrl &url)
{
    Measured measured;
    const bool reported = measuredInChild<Measured>(
        [&url] {
            // As the client sets its heap at start.
            HeapSettings::returnLargeBlocks();
            QCoreApplication app(g_argc, g_argv);
            el::Loggers::reconfigureAllLoggers(el::ConfigurationType::Enabled, "false");
            ResidentPeak peak;
            Measured inside;
            inside.failedToRun = !peak.reset();
            QElapsedTimer timer;
            timer.start();
            inside.ok = takeAll(url);
            inside.seconds = double(timer.nsecsElapsed()) / 1e9;
            inside.peakBytes = peak.growth();
            inside.addressBytes = peak.addressGrowth();
            return inside;
        },
        measured);
    measured.failedToRun = measured.failedToRun || !reported;
    return measured;
}

void registerCase(const std::string &name, const HostileHttpServer::Answer &answer)
{
    benchmark::RegisterBenchmark(name.c_str(), [answer](benchmark::State &state) {
        for (auto _ : state) {
            HostileHttpServer server;
            if (!server.start()) {
                state.SkipWithError("no port for the server");
                return;
            }
            server.route(QStringLiteral("/answer"), answer);
            const Measured measured = inChild(server.url(QStringLiteral("/answer")));
            if (measured.failedToRun) {
                state.SkipWithError("the answers' process reported nothing");
                return;
            }
            state.SetIterationTime(measured.seconds);
            state.counters["peak_MB"] = double(measured.peakBytes) / 1e6;
            state.counters["vm_peak_MB"] = double(measured.addressBytes) / 1e6;
            state.counters["answers_MB"] = double(kAnswers * kAnswerBytes) / 1e6;
            state.counters["ok"] = measured.ok ? 1 : 0;
        }
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

void registerCases()
{
    struct Form
    {
        const char *name;
        Shape shape;
    };
    const Form forms[] = {{"with_length", Shape::Plain}, {"chunked", Shape::Chunked}, {"until_close", Shape::UntilClose}};
    for (const Form &form : forms) {
        HostileHttpServer::Answer answer = HostileHttpServer::shaped(form.shape);
        answer.body = QByteArray(int(kAnswerBytes), 'x');
        registerCase("HttpService/" + std::to_string(kAnswers) + "_answers_of_5MB_" + form.name, answer);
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
