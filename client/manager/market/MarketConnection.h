#pragma once

#include "manager/market/MarketManager.h"
#include "message/market/PushFrameDecoder.h"
#include "model/QuoteServerStatusModel.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class MarketGetLoginTokenMessage;
class MarketHeartbeatMessage;
class MarketLoginMessage;
class MarketMessageBase;
class PostedCalls;
class QTcpSocket;
class QTimerEvent;

// One long connection of MarketManager to a market-data server, the inner
// (domestic) or the outer (overseas) one: the token request, the TCP
// connection and its login, the heartbeats and the watch on the server's
// silence, the period check that reopens a connection that is down, the
// frames in both directions and the connection's state.
//
// Threads: made by the manager as its child and moved with it; everything but
// the getters runs on the manager's thread. The token request runs on a pool
// task and its answer comes back as an event of that thread, which never
// waits for the token server: the other connection's frames and heartbeats
// run meanwhile. A stop or a new start while the request is out wins over
// its answer. status, sessionId and the trading day are read from any
// thread.
class MarketConnection : public QObject
{
    Q_OBJECT

public:
    using Status = MarketManager::MarketManagerStatus;
    // Gets every decoded message that is not a login or heartbeat answer.
    using MessageHandler = std::function<void(std::unique_ptr<MarketMessageBase>)>;
    // Sees every frame first; true when it took the frame (quote pushes are
    // decoded in one pass straight into their slot, without a message).
    using QuoteFrameHandler = std::function<bool(const QByteArray &)>;

    // Without an answer to its login request for this many period checks a
    // connection counts as dead.
    static constexpr int loginWaitPeriodChecks = 3;
    // A server that sends no frame at all for this many heartbeat intervals is
    // gone, whatever TCP says. Counted in timer ticks, not on the clock: a
    // manager thread held up (by a long wait of its own) must not take the
    // frames still queued in the socket for silence.
    static constexpr int silentHeartbeatIntervals = 3;

    MarketConnection(bool outer, int periodCheckMs, int heartbeatFloorMs, MessageHandler handler,
                     QuoteFrameHandler quoteFrameHandler, QObject *parent);
    ~MarketConnection() override;

    bool isOuter() const { return outer; }
    Status status() const { return Status(currentStatus.load()); }
    // Assigns and, when the value changes, emits statusChanged.
    void setStatus(Status value);
    qint32 sessionId() const { return currentSessionId.load(); }
    QString tradingDay() const;
    // Counts the closings of the connection: a task that began on one
    // connection can tell that it is gone.
    quint64 epoch() const { return closings; }

    // The domestic server comes from the start signal; the overseas one is
    // read from the configured address at each start.
    void setServer(const QString &host, quint16 port);
    // Token, socket, connect. Closes a connection left over first.
    void start();
    // Closes the connection without changing the status; safe to re-enter
    // from the disconnected handler that closing a socket calls.
    void stop();
    void startPeriodCheck();
    void stopPeriodCheck();

    // count × unit / 3 milliseconds within [floorMs, maxHeartbeatIntervalMs].
    static int heartbeatIntervalMs(qint32 sessionTimeoutCount, qint32 sessionTimeoutUnit,
                                   int floorMs = MarketManager::minHeartbeatIntervalMs);

    // A new message of the class that decodes the code on this connection,
    // owned by the caller; null for codes without one.
    std::unique_ptr<MarketMessageBase> createMessageByOpCode(int opCode) const;
    // Indented JSON without a length; false when nothing or not everything
    // was written.
    bool sendMessage(MarketMessageBase &message);

    // The end of a reference-data load that began at `loadEpoch`: the
    // connection becomes ready only if it is still the one the load began on
    // and logged in. Returns whether it did.
    bool setReadyAfterLoad(quint64 loadEpoch);

signals:
    void statusChanged(MarketManager::MarketManagerStatus status);
    // The first heartbeat answer and each one with a new period or trading day.
    void serverStatusChanged(QuoteServerStatusModel status);
    // A login answer without error; the session values are stored.
    void loggedIn();
    // A period check found the connection logged in but not ready.
    void loggedInButNotReady();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void tokenArrived(const MarketGetLoginTokenMessage *answer, quint64 request);
    void onConnected();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void readFrames();
    void processFrame(const QByteArray &payload);
    void processLoginAnswer(const MarketLoginMessage &answer);
    void processHeartbeatAnswer(const MarketHeartbeatMessage &answer);
    void startHeartbeat();
    void sendHeartbeat();
    void checkSilence();
    // Closes a connection that can no longer be trusted; the period check
    // opens a new one.
    void drop();
    void killTimerId(int &id);
    // "Outer" in the log lines of the overseas connection.
    QString side() const;

    const bool outer;
    const int periodCheckMs;
    const int heartbeatFloorMs;
    const MessageHandler handler;
    const QuoteFrameHandler quoteFrameHandler;
    // Every frame the quote handler leaves, read into its message.
    PushFrameDecoder frameDecoder;

    QString host;
    quint16 port = 0;

    std::unique_ptr<MarketLoginMessage> loginRequest;
    QTcpSocket *socket = nullptr;

    std::atomic<int> currentStatus{MarketManager::MarketManagerStatus_Init};
    std::atomic<qint32> currentSessionId{0};
    qint32 loadBalanceInterval = 0;
    qint32 sessionTimeoutCount = -1;
    qint32 sessionTimeoutUnit = -1;
    // A login answer arrived on the open connection.
    bool loggedInNow = false;

    QuoteServerStatusModel serverStatus;
    mutable std::mutex tradingDayMutex;
    QString currentTradingDay;

    int heartbeatTimerId = -1;
    int heartbeatMs = 0;
    int periodCheckTimerId = -1;
    quint64 closings = 0;
    // Counts the token requests and the stops: an answer to an older request
    // is dropped.
    quint64 tokenRequests = 0;
    // The token's answer comes back through it (a child, so that it moves
    // with the connection).
    PostedCalls *calls;
    // Heartbeat ticks since the last frame from the server, and period checks
    // since the connect while the login is unanswered; the clocks only
    // measure for the log.
    int silentTicks = 0;
    int loginWaitTicks = 0;
    QElapsedTimer lastFrame;
    QElapsedTimer connectingSince;
};
