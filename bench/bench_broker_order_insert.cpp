// The adapter side of an order insert: the state guard, the code checks, the
// fill of the vendor's input-order record and the call into the simulated
// trader library (loaded from localctplib/ as the client loads it), which
// frames the record and writes it to the front. The front here is a sink
// that greets the library and discards what follows, so the figure is the
// client's cost, not the simulator's. Debug logging is off, as in a trading
// session.
#include "localctp/velkranto/LOCKivCTPObject.h"
#include "localctp/velkrantoouter/LOCKivOuterCTPObject.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <benchmark/benchmark.h>
#include <easylogging++.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Accepts one library connection, answers its Hello and reads every later
// frame away.
class SinkFront
{
public:
    SinkFront()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(listener, 1);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        reader = std::thread([this] { serve(); });
    }

    ~SinkFront()
    {
        shutdown(listener, SHUT_RDWR);
        close(listener);
        reader.join();
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    std::atomic<int> frames{0};

private:
    bool readAll(int fd, char *to, size_t n)
    {
        while (n > 0) {
            const ssize_t got = read(fd, to, n);
            if (got <= 0)
                return false;
            to += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    void serve()
    {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        QByteArray frame;
        char header[4];
        while (readAll(fd, header, 4)) {
            frame.resize(static_cast<int>(qFromBigEndian<quint32>(header)));
            if (!readAll(fd, frame.data(), static_cast<size_t>(frame.size())))
                break;
            if (frames++ == 0) {
                const QByteArray ack = QJsonDocument(QJsonObject{{"type", "HelloAck"}, {"tradingDay", "20240105"}})
                                           .toJson(QJsonDocument::Compact);
                char length[4];
                qToBigEndian<quint32>(static_cast<quint32>(ack.size()), length);
                if (write(fd, length, 4) != 4 || write(fd, ack.constData(), ack.size()) != ack.size())
                    break;
            }
        }
        close(fd);
    }

    int listener = -1;
    quint16 port = 0;
    std::thread reader;
};

template <class Adapter>
void orderInsert(benchmark::State &state)
{
    SinkFront front;
    Adapter adapter(nullptr);
    if (!adapter.reqConnect("9999", "880001", "sim123456", "", "", "", {front.address()})) {
        state.SkipWithError("the simulated trader library did not load");
        return;
    }
    // Hello and the authentication the Spi sends once connected.
    while (front.frames.load() < 2)
        std::this_thread::yield();
    adapter.state = LOCCTPAdapterBase::StateReady;
    int ref = 0;
    for (auto _ : state) {
        const bool sent = adapter.reqOrderInsert(
            QStringLiteral("rb2405"), QString::number(++ref).rightJustified(12, QLatin1Char('0')),
            LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3901.0, 1,
            LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation);
        benchmark::DoNotOptimize(sent);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK_TEMPLATE(orderInsert, LOCKivOuterCTPObject)->UseRealTime();
BENCHMARK_TEMPLATE(orderInsert, LOCKivCTPObject)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    el::Loggers::reconfigureAllLoggers(el::Level::Debug, el::ConfigurationType::Enabled, "false");
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "false");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
