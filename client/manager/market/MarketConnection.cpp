/*
 * Drives one connection to a market-data server through Qt events on a single thread. start()
 * fetches a login token on a pool task, tokenArrived() opens the socket, onConnected() sends the
 * login request, and processLoginAnswer() stores the session values and starts the heartbeat.
 * Received bytes go from readFrames() through processFrame() to the quote handler, to the login or
 * heartbeat step, or to the message handler. A failed step leads to a down status and stop(), and
 * the period-check timer starts again from there. stop() raises two counters, so that token
 * answers and data loads begun earlier are recognised as out of date.
 */
#include "manager/market/MarketConnection.h"

#include "manager/market/ByteBufReadException.h"
#include "manager/market/MarketFrameCodec.h"
#include "message/market/MarketGetLoginTokenMessage.h"
#include "message/market/MarketHeartbeatMessage.h"
#include "message/market/MarketLoginMessage.h"
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketFrameMessages.h"
#include "util/DataDirectory.h"
#include "util/MarketServerAddress.h"
#include "util/PooledTask.h"
#include "util/PostedCalls.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>
#include <QTimerEvent>

#include <easylogging++.h>

namespace {

// Frames of this code carry nothing the client uses; they are dropped quietly.
constexpr int ignoredOpCode = 55;

// The states from which the period check opens a new connection. Fetching a token, connecting,
// connected and ready are not among them, so a tick does not restart an attempt that is still
// running.
bool isDownStatus(int status)
{
    return status == MarketManager::MarketManagerStatus_Init
        || status == MarketManager::MarketManagerStatus_Failed
        || status == MarketManager::MarketManagerStatus_Disconnected
        || status == MarketManager::MarketManagerStatus_SocketError;
}

} // namespace

// The decoder's factory calls back into createMessageByOpCode() while a frame is being decoded, so
// each message is made with the session id held at that moment. Nothing is opened here; the socket
// is made in tokenArrived().
MarketConnection::MarketConnection(bool outer, int periodCheckMs, int heartbeatFloorMs,
                                   MessageHandler handler, QuoteFrameHandler quoteFrameHandler,
                                   QObject *parent)
    : QObject(parent)
    , outer(outer)
    , periodCheckMs(periodCheckMs)
    , heartbeatFloorMs(heartbeatFloorMs)
    , handler(std::move(handler))
    , quoteFrameHandler(std::move(quoteFrameHandler))
    , frameDecoder(MarketFrameCodec::frameBudget(), [this](int opCode) { return createMessageByOpCode(opCode); })
    , calls(new PostedCalls(this))
{
}

MarketConnection::~MarketConnection()
{
    // Normally the manager's thread closed the connection as it ended; one
    // that never ran there is closed here, quietly.
    if (socket) {
        QTcpSocket *closing = socket;
        socket = nullptr;
        // The signals are cut before abort(), which can emit disconnected: onDisconnected() would
        // otherwise call stop() on an object that is being destroyed.
        closing->disconnect(this);
        closing->abort();
        delete closing;
    }
}

void MarketConnection::setStatus(Status value)
{
    // exchange() stores the new value and returns the old one in one atomic step, so a status set
    // twice is announced once, as when a login answer sets Connected after onConnected() already
    // did.
    if (currentStatus.exchange(value) != value)
        emit statusChanged(value);
}

QString MarketConnection::tradingDay() const
{
    // The string is copied under the mutex, since processHeartbeatAnswer() may replace it while
    // another thread asks for it.
    std::lock_guard<std::mutex> lock(tradingDayMutex);
    return currentTradingDay;
}

void MarketConnection::setServer(const QString &serverHost, quint16 serverPort)
{
    host = serverHost;
    port = serverPort;
}

QString MarketConnection::side() const
{
    return outer ? QStringLiteral("Outer") : QString();
}

int MarketConnection::heartbeatIntervalMs(qint32 count, qint32 unit, int floorMs)
{
    // The product is formed in 64 bits because two 32-bit factors can overflow 32 bits. A count of
    // 3 and a unit of 10000 give 30000 / 3 = 10000 ms before the bounds apply; the values -1 and
    // -1 held before a login give 1 / 3 = 0 and therefore the floor. floorMs must not exceed the
    // maximum, or qBound has no valid range.
    const qint64 interval = qint64(count) * unit / 3;
    return int(qBound<qint64>(floorMs, interval, MarketManager::maxHeartbeatIntervalMs));
}

void MarketConnection::start()
{
    // A start while only a token is being fetched finds neither of these; the new request number
    // below is what makes that older answer stale.
    if (socket || loginRequest)
        stop();

    // tokenArrived() goes on only while this status holds, so any status change in the meantime
    // discards the answer as well.
    setStatus(MarketManager::MarketManagerStatus_FetchingToken);
    const quint64 request = ++tokenRequests;
    const QString segment =
        MarketManager::readTokenSegment(DataDirectory::filePath(QStringLiteral("DefaultConfig.ini")));
    // The pool task gets its own copies of the values it needs, because the connection may be gone
    // by the time the task runs.
    const bool overseas = outer;
    const PostedCalls::Poster toConnection = calls->poster();
    // `this` is used only by the posted call, which runs while the
    // connection lives.
    PooledTask::start([this, toConnection, segment, overseas, request] {
        // The shared pointer keeps the answer alive until the posted call has run; tokenArrived()
        // gets a plain pointer that it must not keep.
        const std::shared_ptr<MarketGetLoginTokenMessage> answer(
            overseas ? HttpCommUtil::requestOuterMarketToken(segment) : HttpCommUtil::requestMarketToken(segment));
        toConnection([this, answer, request] { tokenArrived(answer.get(), request); });
    });
}

// Second half of start(). If start() is called twice and makes requests 1 and 2, the answer to 1
// is dropped when it arrives and only the answer to 2 opens a socket.
void MarketConnection::tokenArrived(const MarketGetLoginTokenMessage *answer, quint64 request)
{
    // A stop, or a newer start, while the request was out wins.
    if (request != tokenRequests || status() != MarketManager::MarketManagerStatus_FetchingToken)
        return;
    // A missing answer is logged as code -1 and handled like a refusal: the connection is Failed,
    // and the next period check tries again.
    if (!answer || answer->result != 0) {
        LOG(ERROR) << QStringLiteral("%1获取行情登录token失败。错误代码:%2，错误消息:%3")
                          .arg(side(), QString::number(answer ? answer->result : -1),
                               answer ? answer->message : QString());
        setStatus(MarketManager::MarketManagerStatus_Failed);
        return;
    }
    setStatus(MarketManager::MarketManagerStatus_Connecting);
    // The token opens a session: only a masked form goes to the log.
    LOG(INFO) << (outer ? QStringLiteral("收到Outertoken:") : QStringLiteral("收到token:"))
              << MarketGetLoginTokenMessage::maskedToken(answer->token);

    // Kept as a member because it can be sent only once onConnected() runs, and connectToHost()
    // returns before the connection is made.
    loginRequest = std::make_unique<MarketLoginMessage>(answer->token);
    loggedInNow = false;
    socket = new QTcpSocket(this);
    connect(socket, &QTcpSocket::connected, this, &MarketConnection::onConnected);
    connect(socket, &QTcpSocket::disconnected, this, &MarketConnection::onDisconnected);
    connect(socket, &QTcpSocket::readyRead, this, &MarketConnection::readFrames);
    connect(socket, &QAbstractSocket::errorOccurred, this, &MarketConnection::onSocketError);
    // The wait for the login answer is counted from here, so time spent on connecting uses up the
    // same allowance.
    connectingSince.start();
    loginWaitTicks = 0;
    if (outer)
        socket->connectToHost(currentOuterMarketServer.IP, quint16(currentOuterMarketServer.Port),
                              QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    else
        socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

void MarketConnection::stop()
{
    // Both counters go up even when no socket is open: tokenRequests makes a token answer still
    // under way stale, and closings makes setReadyAfterLoad() refuse a load begun before. Only the
    // heartbeat timer is killed here; the period check keeps running, as it is what reopens the
    // connection.
    ++closings;
    ++tokenRequests;
    killTimerId(heartbeatTimerId);
    loginRequest.reset();
    loggedInNow = false;

    QTcpSocket *closing = socket;
    if (!closing)
        return;
    // Closing a connected socket emits disconnected at once, whose handler
    // comes back here; whichever call sees the socket still stored frees it.
    if (closing->isOpen())
        closing->close();
    // The pointer is cleared before the socket is released, so a nested or later call finds
    // nothing left to free. deleteLater() is used because stop() can be reached from a slot the
    // socket itself is calling, such as readFrames(), and the object has to outlive that call.
    if (socket == closing) {
        socket = nullptr;
        closing->disconnect(this);
        closing->deleteLater();
    }
}

// Takes the id by reference so that the member itself goes back to -1, which matches no running
// timer in timerEvent(). Calling it again for the same member does nothing.
void MarketConnection::killTimerId(int &id)
{
    if (id > 0)
        killTimer(id);
    id = -1;
}

void MarketConnection::startPeriodCheck()
{
    killTimerId(periodCheckTimerId);
    periodCheckTimerId = startTimer(periodCheckMs, Qt::CoarseTimer);
    // startTimer() returns 0 on failure; the member is set to -1 so that there is one value for
    // "no timer".
    if (periodCheckTimerId < 1) {
        periodCheckTimerId = -1;
        LOG(ERROR) << (outer ? "无法启动OUTER周期检查的定时器" : "无法启动周期检查的定时器");
    }
}

void MarketConnection::stopPeriodCheck()
{
    killTimerId(periodCheckTimerId);
}

void MarketConnection::startHeartbeat()
{
    // The old timer goes first, so that a second login answer does not leave two heartbeat timers
    // running.
    killTimerId(heartbeatTimerId);
    heartbeatMs = heartbeatIntervalMs(sessionTimeoutCount, sessionTimeoutUnit, heartbeatFloorMs);
    // The server's values can make a third of the time-out zero, negative or
    // beyond 32 bits; the session is kept alive within sane bounds instead.
    if (qint64(sessionTimeoutCount) * sessionTimeoutUnit / 3 != heartbeatMs)
        LOG(INFO) << QStringLiteral("%1心跳间隔超出范围(超时次数:%2，单位:%3)，使用%4毫秒")
                         .arg(outer ? QStringLiteral("outer") : QStringLiteral("inner"))
                         .arg(sessionTimeoutCount)
                         .arg(sessionTimeoutUnit)
                         .arg(heartbeatMs);

    heartbeatTimerId = startTimer(heartbeatMs, Qt::CoarseTimer);
    if (heartbeatTimerId < 1) {
        heartbeatTimerId = -1;
        LOG(ERROR) << (outer ? "无法启动OUTER行情服务器的心跳定时器" : "无法启动行情服务器的心跳定时器");
        return;
    }
    // The first heartbeat goes out at once instead of after a whole interval, since its answer
    // brings the server status and the trading day.
    if (socket && socket->isOpen())
        sendHeartbeat();
}

void MarketConnection::sendHeartbeat()
{
    MarketHeartbeatMessage heartbeat(currentSessionId.load());
    sendMessage(heartbeat);
}

void MarketConnection::checkSilence()
{
    // With a limit of 3, the first two ticks without a frame only count and the third drops the
    // connection. As the last frame may have come at any point between two ticks, the silence by
    // then lasts between two and three intervals.
    if (++silentTicks < silentHeartbeatIntervals)
        return;
    LOG(ERROR) << QStringLiteral("%1行情服务器已有%2毫秒没有任何数据(心跳间隔%3毫秒)，断开连接")
                      .arg(side())
                      .arg(lastFrame.elapsed())
                      .arg(heartbeatMs);
    drop();
}

void MarketConnection::drop()
{
    setStatus(MarketManager::MarketManagerStatus_Disconnected);
    stop();
}

void MarketConnection::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == heartbeatTimerId) {
        if (!socket || !socket->isOpen())
            return;
        checkSilence();
        // checkSilence() may have dropped the connection and cleared the socket, so it is tested
        // again before anything is sent.
        if (socket)
            sendHeartbeat();
    } else if (id == periodCheckTimerId) {
        // A tick reopens a connection that is down, counts against one whose login is unanswered,
        // or reports one that is logged in but not ready. With a limit of 3, the third unanswered
        // tick drops the connection and the tick after it starts a new one. Nothing is done while
        // a token is being fetched or once the connection is ready.
        const int current = currentStatus.load();
        if (isDownStatus(current)) {
            LOG(INFO) << (outer ? "outer重新连接行情" : "重新连接行情");
            stop();
            start();
        } else if ((current == MarketManager::MarketManagerStatus_Connecting
                    || current == MarketManager::MarketManagerStatus_Connected)
                   && !loggedInNow && ++loginWaitTicks >= loginWaitPeriodChecks) {
            LOG(ERROR) << QStringLiteral("%1行情服务器在%2毫秒内没有应答登录，断开连接")
                              .arg(side())
                              .arg(connectingSince.elapsed());
            drop();
        } else if (current == MarketManager::MarketManagerStatus_Connected && loggedInNow) {
            emit loggedInButNotReady();
        }
    } else {
        QObject::timerEvent(event);
    }
}

void MarketConnection::onConnected()
{
    LOG(DEBUG) << (outer ? QStringLiteral("quote Outer long connected。当前threadID:[%1]")
                         : QStringLiteral("quote long connected。当前threadID:[%1]"))
                      .arg(QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId())));
    // Keep-alive probes let the system notice a peer that vanished; the
    // silence watch notices it sooner.
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // The silence watch starts afresh for each connection; ticks counted on an earlier one would
    // otherwise be charged to this one.
    lastFrame.start();
    silentTicks = 0;
    setStatus(MarketManager::MarketManagerStatus_Connected);
    if (loginRequest)
        sendMessage(*loginRequest);
}

void MarketConnection::onDisconnected()
{
    // Reached when the server closes the connection and also, nested, when stop() closes an open
    // socket.
    LOG(INFO) << (outer ? "Outer行情长连接终止" : "行情长连接终止");
    setStatus(MarketManager::MarketManagerStatus_Disconnected);
    stop();
}

void MarketConnection::onSocketError(QAbstractSocket::SocketError error)
{
    LOG(ERROR) << QStringLiteral("%1长连接错误。错误代码:%2").arg(side()).arg(int(error));
    setStatus(MarketManager::MarketManagerStatus_SocketError);
    stop();
}

void MarketConnection::readFrames()
{
    // Handlers may stop or replace the connection, so the socket is looked up
    // afresh for every frame.
    while (QTcpSocket *current = socket) {
        QByteArray payload;
        quint32 length = 0;
        MarketFrameCodec::ReadResult read = MarketFrameCodec::NeedMoreData;
        try {
            // One readyRead may bring several frames or part of one, hence the loop. Bytes of an
            // unfinished frame stay in the socket's buffer until a later readyRead.
            read = MarketFrameCodec::readFrame(*current, payload, length);
        } catch (const ByteBufReadException &e) {
            LOG(ERROR) << QStringLiteral("%1行情数据帧头读取失败。位置:%2，需要:%3，实际:%4，断开连接")
                              .arg(side())
                              .arg(e.position)
                              .arg(e.wanted)
                              .arg(e.available);
            drop();
            return;
        }
        if (read == MarketFrameCodec::NeedMoreData)
            return;
        // Nothing in the stream marks where a frame begins, so after an impossible length only a
        // new connection gets back in step.
        if (read == MarketFrameCodec::FrameTooLong) {
            LOG(ERROR) << QStringLiteral("%1行情数据帧长度[%2]超过上限[%3]，断开连接")
                              .arg(side())
                              .arg(length)
                              .arg(MarketFrameCodec::maxFrameLength);
            drop();
            return;
        }
        // Reset before the frame is processed, so that a frame dropped as unreadable still counts
        // as a sign of life.
        lastFrame.start();
        silentTicks = 0;
        processFrame(payload);
    }
}

void MarketConnection::processFrame(const QByteArray &payload)
{
    if (quoteFrameHandler && quoteFrameHandler(payload))
        return;
    // A rejected frame is dropped alone and the connection stays open: the length has already
    // separated it from the next one.
    switch (frameDecoder.decode(payload)) {
    case PushFrameDecoder::Decoded:
        break;
    case PushFrameDecoder::NotJson:
        // An empty frame carries nothing to report.
        if (!payload.isEmpty())
            LOG(ERROR) << QStringLiteral("%1行情数据帧无法解析为JSON，已丢弃。长度:%2").arg(side()).arg(payload.size());
        return;
    case PushFrameDecoder::RepeatedKey:
        LOG(ERROR) << QStringLiteral("%1行情数据帧含有重复的键，已丢弃。长度:%2").arg(side()).arg(payload.size());
        return;
    case PushFrameDecoder::OverBudget:
        LOG(ERROR) << QStringLiteral("%1行情数据帧含有的数值、对象或键过多，已丢弃。长度:%2").arg(side()).arg(payload.size());
        return;
    }

    const int opCode = frameDecoder.opCode();
    std::unique_ptr<MarketMessageBase> message = frameDecoder.takeMessage();
    if (!message) {
        if (opCode != ignoredOpCode)
            LOG(ERROR) << QStringLiteral("%1无法获取opCode为%2的message解码对象").arg(side()).arg(opCode);
        return;
    }
    // The casts below rely on the factory making exactly these two classes for these two codes.
    const bool isLogin = opCode == MarketLoginMessage::operationCode;
    const bool isHeartbeat = opCode == MarketHeartbeatMessage::operationCode;
    // Login and heartbeat answers that report an error refuse to parse
    // their data, yet the error itself must be acted on: a refused login
    // left alone would hold the connection in the connected state for good.
    const bool errorAnswer = !message->parseResult && message->result != 0 && (isLogin || isHeartbeat);
    // A login answer with parseResult false and result 7 goes on to processLoginAnswer(); the same
    // answer with result 0 has no error to act on and is dropped here.
    if (!message->parseResult && !errorAnswer) {
        LOG(ERROR) << QStringLiteral("%1message解码出现了失败。opcode[%2]").arg(side()).arg(opCode);
        return;
    }
    if (isLogin)
        processLoginAnswer(static_cast<const MarketLoginMessage &>(*message));
    else if (isHeartbeat)
        processHeartbeatAnswer(static_cast<const MarketHeartbeatMessage &>(*message));
    else
        handler(std::move(message));
}

std::unique_ptr<MarketMessageBase> MarketConnection::createMessageByOpCode(int opCode) const
{
    return MarketFrameMessages::create(opCode, outer, currentSessionId.load());
}

void MarketConnection::processLoginAnswer(const MarketLoginMessage &answer)
{
    if (answer.result != 0) {
        LOG(ERROR) << (outer ? QStringLiteral("OUTER登录错误。错误代码:%1，错误消息:%2")
                             : QStringLiteral("登录错误。错误代码:%1，错误消息:%2"))
                          .arg(answer.result)
                          .arg(answer.message);
        setStatus(MarketManager::MarketManagerStatus_Failed);
        stop();
        return;
    }

    // The session values are stored before startHeartbeat(), which works out its interval from
    // them and sends the first heartbeat with the new session id.
    currentSessionId = answer.sessionId;
    loadBalanceInterval = answer.loadBalanceInterval;
    sessionTimeoutCount = answer.sessionTimeoutCount;
    sessionTimeoutUnit = answer.sessionTimeoutUnit;
    LOG(INFO) << (outer ? QStringLiteral("收到新的outersessionID:%1") : QStringLiteral("收到新的sessionID:%1"))
                     .arg(answer.sessionId);
    loggedInNow = true;
    startHeartbeat();
    setStatus(MarketManager::MarketManagerStatus_Connected);
    // Emitted last, so that receivers find the session values, the heartbeat and the status
    // already in place.
    emit loggedIn();
}

void MarketConnection::processHeartbeatAnswer(const MarketHeartbeatMessage &heartbeat)
{
    // An error answer does not close the connection: its frame has already reset the silence
    // count, and the stored server status and trading day stay as they were.
    if (heartbeat.result != 0) {
        LOG(ERROR) << QStringLiteral("%1收到了错误的心跳消息。错误代码:%2，错误消息:%3")
                          .arg(outer ? QStringLiteral("outer") : QStringLiteral("inner"))
                          .arg(heartbeat.result)
                          .arg(heartbeat.message);
        return;
    }

    const QuoteServerStatusModel &answer = heartbeat.serverStatus;
    // A stored year of 0 stands for no answer so far, so the first one is passed on. The
    // comparison has to come before the assignment below, which overwrites the old values.
    const bool news = serverStatus.year == 0 || answer.tradingDay != serverStatus.tradingDay
                   || answer.period != serverStatus.period;
    serverStatus = answer;
    if (news)
        emit serverStatusChanged(answer);

    if (answer.tradingDay.isEmpty())
        return;
    QString changedTo;
    {
        std::lock_guard<std::mutex> lock(tradingDayMutex);
        // The first trading day is stored without a log line; only a move from one day to another
        // is logged, and after the lock is released, so that tradingDay() on other threads does
        // not wait for the log.
        if (currentTradingDay != answer.tradingDay) {
            if (!currentTradingDay.isEmpty())
                changedTo = answer.tradingDay;
            currentTradingDay = answer.tradingDay;
        }
    }
    if (!changedTo.isEmpty())
        LOG(INFO) << (outer ? QStringLiteral("outer交易日变化:%1") : QStringLiteral("交易日变化:%1")).arg(changedTo);
}

// The login and heartbeat senders ignore a false result: a request that was not sent shows up as a
// missing answer, which the login wait or the silence watch then acts on.
bool MarketConnection::sendMessage(MarketMessageBase &message)
{
    const QByteArray bytes = QJsonDocument(message.toJson()).toJson(QJsonDocument::Indented);
    if (!socket || !socket->isOpen()) {
        LOG(ERROR) << "行情服务器的长连接对象无法写入";
        return false;
    }
    qint64 written = 0;
    if (!MarketFrameCodec::writeAll(*socket, bytes, written)) {
        LOG(ERROR) << QStringLiteral("请求写入[%1]字节，实际写入[%2]字节").arg(bytes.size()).arg(written);
        return false;
    }
    return true;
}

bool MarketConnection::setReadyAfterLoad(quint64 loadEpoch)
{
    const Status current = status();
    // If a load begins at epoch 4 and the connection closes meanwhile, closings is at least 5 and
    // the load is refused, even when a new connection is already Connected. Ready is accepted too,
    // so a repeated load succeeds without a second statusChanged.
    if (loadEpoch == closings
        && (current == MarketManager::MarketManagerStatus_Connected
            || current == MarketManager::MarketManagerStatus_Ready)) {
        setStatus(MarketManager::MarketManagerStatus_Ready);
        return true;
    }
    LOG(INFO) << (outer ? QStringLiteral("OUTER行情连接在加载基础数据期间已断开，重新登录后再就绪")
                        : QStringLiteral("行情连接在加载基础数据期间已断开，重新登录后再就绪"));
    return false;
}
