#include "manager/market/MarketManager.h"

#include "manager/market/ByteBufReadException.h"
#include "manager/market/MarketFrameCodec.h"
#include "manager/market/MarketProductManager.h"
#include "message/market/MarketGetLoginTokenMessage.h"
#include "message/market/MarketHeartbeatMessage.h"
#include "message/market/MarketLoginMessage.h"
#include "message/market/MarketPushDealDetailMessage.h"
#include "message/market/MarketPushInstrumentQuoteMessage.h"
#include "message/market/MarketPushInstrumentRefreshMessage.h"
#include "message/market/MarketPushInstrumentStatusMessage.h"
#include "message/market/MarketPushKlineMessage.h"
#include "message/market/MarketPushOuterInstrumentQuoteMessage.h"
#include "message/market/MarketPushOuterKlineMessage.h"
#include "message/market/MarketPushOuterProductTradeStatusMessage.h"
#include "message/market/MarketPushProductTradeStatusMessage.h"
#include "util/ExitOrder.h"
#include "util/DataDirectory.h"
#include "util/GuiThreadAffinity.h"
#include "util/HttpCommUtil.h"
#include "util/MarketServerAddress.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QTcpSocket>
#include <QTime>
#include <QTimerEvent>

#include <easylogging++.h>

#include <memory>

namespace {

// Frames of this code carry nothing the client uses; they are dropped quietly.
constexpr int ignoredOpCode = 55;

QMutex &holderMutex()
{
    static QMutex mutex;
    return mutex;
}

MarketManager *&holder()
{
    static MarketManager *manager = nullptr;
    return manager;
}

QString currentThreadText()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

bool isDownStatus(int status)
{
    return status == MarketManager::MarketManagerStatus_Init
        || status == MarketManager::MarketManagerStatus_Failed
        || status == MarketManager::MarketManagerStatus_Disconnected
        || status == MarketManager::MarketManagerStatus_SocketError;
}

} // namespace

MarketManager *MarketManager::instance()
{
    QMutexLocker lock(&holderMutex());
    if (!holder()) {
        holder() = new MarketManager();
        GuiThreadAffinity::adopt(holder());
        ExitOrder::registerTeardown(ExitOrder::MarketManagerPlace, &MarketManager::releaseInstance,
                                    &MarketManager::stopInstanceThread);
    }
    return holder();
}

void MarketManager::stopInstanceThread()
{
    MarketManager *manager = nullptr;
    {
        QMutexLocker lock(&holderMutex());
        manager = holder();
    }
    if (!manager)
        return;
    // The thread's end closes the connections and timers on the thread itself.
    manager->workerThread.quit();
    manager->workerThread.wait();
}

void MarketManager::releaseInstance()
{
    MarketManager *manager = nullptr;
    {
        QMutexLocker lock(&holderMutex());
        manager = holder();
        holder() = nullptr;
    }
    if (!manager)
        return;
    manager->workerThread.quit();
    manager->workerThread.wait();
    delete manager;
}

MarketManager::MarketManager(int periodCheckMs)
    : periodCheckMs(periodCheckMs)
{
    qRegisterMetaType<MarketManager::MarketManagerStatus>("MarketManager::MarketManagerStatus");
    qRegisterMetaType<MarketManager::MarketManagerStatus>("MarketManagerStatus");
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    qRegisterMetaType<QuoteServerStatusModel>("QuoteServerStatusModel");

    instrumentLoadWatcher = new QFutureWatcher<void>(this);
    connect(instrumentLoadWatcher, &QFutureWatcher<void>::finished, this,
            [this] { prepareAllDataAfterLogin(); });

    // Emitted on the worker thread as it ends, before its event dispatcher
    // goes: the last moment at which timers and sockets can be closed on the
    // thread that owns them.
    connect(&workerThread, &QThread::finished, this,
            [this] {
                stopConnection();
                stopOuterConnection();
                for (int *id : {&periodCheckTimerId, &outerPeriodCheckTimerId}) {
                    if (*id > 0)
                        killTimer(*id);
                    *id = -1;
                }
                workerThreadEnded.store(true, std::memory_order_release);
            },
            Qt::DirectConnection);
}

MarketManager::~MarketManager()
{
    // Pairs with the release at the thread's end: QThread::wait orders them
    // too, but inside Qt, where ThreadSanitizer cannot see it.
    workerThreadEnded.load(std::memory_order_acquire);
    // The pool task writes allInstruments until it ends.
    instrumentLoadWatcher->future().waitForFinished();
    // Normally the thread's end has closed everything; a manager that never
    // ran on its own thread closes its connections here, quietly.
    for (bool outer : {false, true}) {
        delete loginMessageOf(outer);
        loginMessageOf(outer) = nullptr;
        if (QTcpSocket *s = socketOf(outer)) {
            socketOf(outer) = nullptr;
            s->disconnect(this);
            s->abort();
            delete s;
        }
    }
}

void MarketManager::init()
{
    if (initialised) {
        LOG(ERROR) << "MarketManager已经初始化";
        return;
    }
    initialised = true;
    connect(this, &MarketManager::signalStartQuote, this, &MarketManager::slotStartQuote,
            Qt::QueuedConnection);
    connect(this, &MarketManager::signalStopQuote, this, &MarketManager::slotStopQuote,
            Qt::QueuedConnection);
    moveToThread(&workerThread);
    workerThread.start();
}

MarketManager::MarketManagerStatus MarketManager::getStatus() const
{
    return MarketManagerStatus(status.load());
}

MarketManager::MarketManagerStatus MarketManager::getOuterStatus() const
{
    return MarketManagerStatus(outerStatus.load());
}

qint32 MarketManager::getSessionId() const
{
    return sessionId.load();
}

qint32 MarketManager::getOuterSessionId() const
{
    return outerSessionId.load();
}

QString MarketManager::getTradingDay() const
{
    QReadLocker lock(&tradingDayLock);
    return tradingDay;
}

QString MarketManager::getOuterTradingDay() const
{
    QReadLocker lock(&tradingDayLock);
    return outerTradingDay;
}

int MarketManager::heartbeatIntervalMs(qint32 sessionTimeoutCount, qint32 sessionTimeoutUnit)
{
    const qint64 interval = qint64(sessionTimeoutCount) * sessionTimeoutUnit / 3;
    return int(qBound<qint64>(minHeartbeatIntervalMs, interval, maxHeartbeatIntervalMs));
}

QString MarketManager::tradeStatusNoticeText(int tradeStatus, int hour)
{
    if (tradeStatus == 0)
        return hour < 17 ? QStringLiteral("即将开始交易") : QStringLiteral("夜盘即将开始交易");
    if (tradeStatus == 1)
        return QStringLiteral("交易时间已经结束");
    return QString();
}

QString MarketManager::readTokenSegment(const QString &configPath)
{
    QSettings settings(configPath, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QString segment = settings.value(QStringLiteral("Market/TokenSegment")).toString().trimmed();
    return segment.isEmpty() ? QString::fromLatin1(defaultTokenSegment) : segment;
}

void MarketManager::setStatus(MarketManagerStatus value)
{
    if (status.exchange(value) != value)
        emit signalStatusChanged(value);
}

void MarketManager::setOuterStatus(MarketManagerStatus value)
{
    if (outerStatus.exchange(value) != value)
        emit signalOuterStatusChanged(value);
}

void MarketManager::setConnectionStatus(bool outer, MarketManagerStatus value)
{
    if (outer)
        setOuterStatus(value);
    else
        setStatus(value);
}

MarketManager::MarketManagerStatus MarketManager::connectionStatus(bool outer) const
{
    return outer ? getOuterStatus() : getStatus();
}

void MarketManager::slotStartQuote(const QString &host, int port)
{
    const int current = status.load();
    if (current != MarketManagerStatus_Init && current != MarketManagerStatus_Failed
        && current != MarketManagerStatus_Disconnected) {
        LOG(ERROR) << QStringLiteral("行情管理器已经处于连接状态[%1]。无需再次连接").arg(current);
        return;
    }
    innerHost = host;
    innerPort = quint16(port);

    // The token requests wait in local event loops, in which a stop may run;
    // what it stopped must stay stopped.
    const quint64 stopsBefore = stopCount;
    stopConnection();
    startQuoteImpl();
    if (stopCount != stopsBefore)
        return;
    if (outerMarketEnabled) {
        startOuterQuoteImpl();
        if (stopCount != stopsBefore)
            return;
        startOuterPeriodCheckTimer();
    }
    startPeriodCheckTimer();
}

void MarketManager::slotStopQuote()
{
    ++stopCount;
    for (int *id : {&periodCheckTimerId, &outerPeriodCheckTimerId}) {
        if (*id > 0)
            killTimer(*id);
        *id = -1;
    }
    stopConnection();
    stopOuterConnection();
    setStatus(MarketManagerStatus_Init);
    setOuterStatus(MarketManagerStatus_Init);
    clearAllQuoteListeners();
    workerThread.quit();
}

void MarketManager::startQuoteImpl()
{
    startConnection(false);
}

void MarketManager::startOuterQuoteImpl()
{
    startConnection(true);
}

void MarketManager::startConnection(bool outer)
{
    // A connection left over from an earlier start is closed first, so that
    // no socket or login request is ever dropped without being freed.
    if (socketOf(outer) || loginMessageOf(outer))
        stopConnectionOf(outer);

    setConnectionStatus(outer, MarketManagerStatus_FetchingToken);
    const QString segment = readTokenSegment(DataDirectory::filePath(QStringLiteral("DefaultConfig.ini")));
    const std::unique_ptr<MarketGetLoginTokenMessage> answer =
        outer ? HttpCommUtil::requestOuterMarketToken(segment) : HttpCommUtil::requestMarketToken(segment);
    if (connectionStatus(outer) != MarketManagerStatus_FetchingToken)
        return;
    if (!answer || answer->result != 0) {
        LOG(ERROR) << QStringLiteral("%1获取行情登录token失败。错误代码:%2，错误消息:%3")
                          .arg(outer ? QStringLiteral("Outer") : QString())
                          .arg(answer ? answer->result : -1)
                          .arg(answer ? answer->message : QString());
        setConnectionStatus(outer, MarketManagerStatus_Failed);
        return;
    }
    setConnectionStatus(outer, MarketManagerStatus_Connecting);
    // The token opens a session: only a masked form goes to the log.
    LOG(INFO) << (outer ? QStringLiteral("收到Outertoken:") : QStringLiteral("收到token:"))
              << MarketGetLoginTokenMessage::maskedToken(answer->token);

    loginMessageOf(outer) = new MarketLoginMessage(answer->token);
    QTcpSocket *created = new QTcpSocket();
    socketOf(outer) = created;
    if (outer) {
        connect(created, &QTcpSocket::connected, this, [this] { onConnected(true); });
        connect(created, &QTcpSocket::disconnected, this, [this] { onDisconnected(true); });
        connect(created, &QTcpSocket::readyRead, this, [this] { readFrames(true); });
        connect(created, &QAbstractSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError error) { onSocketError(true, error); });
        created->connectToHost(currentOuterMarketServer.IP, quint16(currentOuterMarketServer.Port),
                               QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    } else {
        connect(created, &QTcpSocket::connected, this, &MarketManager::slotLongConnectionConnected);
        connect(created, &QTcpSocket::disconnected, this, &MarketManager::slotLongConnectionDisconnected);
        connect(created, &QTcpSocket::readyRead, this, &MarketManager::slotLongConnectionReadyRead);
        connect(created, &QAbstractSocket::errorOccurred, this,
                &MarketManager::slotLongConnectionError);
        created->connectToHost(innerHost, innerPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    }
}

void MarketManager::startPeriodCheckTimer()
{
    if (periodCheckTimerId > 0)
        killTimer(periodCheckTimerId);
    periodCheckTimerId = startTimer(periodCheckMs, Qt::CoarseTimer);
    if (periodCheckTimerId < 1) {
        periodCheckTimerId = -1;
        LOG(ERROR) << "无法启动周期检查的定时器";
    }
}

void MarketManager::startOuterPeriodCheckTimer()
{
    if (outerPeriodCheckTimerId > 0)
        killTimer(outerPeriodCheckTimerId);
    outerPeriodCheckTimerId = startTimer(periodCheckMs, Qt::CoarseTimer);
    if (outerPeriodCheckTimerId < 1) {
        outerPeriodCheckTimerId = -1;
        LOG(ERROR) << "无法启动OUTER周期检查的定时器";
    }
}

void MarketManager::startHeartbeatTimer()
{
    startHeartbeat(false);
}

void MarketManager::startOuterHeartbeatTimer()
{
    startHeartbeat(true);
}

void MarketManager::startHeartbeat(bool outer)
{
    int &timerId = heartbeatTimerIdOf(outer);
    if (timerId > 0)
        killTimer(timerId);
    timerId = -1;

    const qint32 count = outer ? outerSessionTimeoutCount : sessionTimeoutCount;
    const qint32 unit = outer ? outerSessionTimeoutUnit : sessionTimeoutUnit;
    const int interval = heartbeatIntervalMs(count, unit);
    // The server's values can make a third of the time-out zero, negative or
    // beyond 32 bits; the session is kept alive within sane bounds instead.
    if (qint64(count) * unit / 3 != interval)
        LOG(INFO) << QStringLiteral("%1心跳间隔超出范围(超时次数:%2，单位:%3)，使用%4毫秒")
                         .arg(outer ? QStringLiteral("outer") : QStringLiteral("inner"))
                         .arg(count)
                         .arg(unit)
                         .arg(interval);

    timerId = startTimer(interval, Qt::CoarseTimer);
    if (timerId < 1) {
        timerId = -1;
        LOG(ERROR) << (outer ? "无法启动OUTER行情服务器的心跳定时器" : "无法启动行情服务器的心跳定时器");
        return;
    }
    QTcpSocket *target = socketOf(outer);
    if (target && target->isOpen())
        sendHeartbeat(outer);
}

void MarketManager::sendHeartbeat(bool outer)
{
    MarketHeartbeatMessage heartbeat(outer ? outerSessionId.load() : sessionId.load());
    sendMessage(&heartbeat, outer);
}

void MarketManager::stopConnection()
{
    stopConnectionOf(false);
}

void MarketManager::stopOuterConnection()
{
    stopConnectionOf(true);
}

void MarketManager::stopConnectionOf(bool outer)
{
    ++(outer ? outerConnectionEpoch : innerConnectionEpoch);
    int &timerId = heartbeatTimerIdOf(outer);
    if (timerId > 0)
        killTimer(timerId);
    timerId = -1;

    delete loginMessageOf(outer);
    loginMessageOf(outer) = nullptr;

    QTcpSocket *closing = socketOf(outer);
    if (!closing)
        return;
    // Closing a connected socket emits disconnected at once, whose handler
    // comes back here; whichever call sees the socket still stored frees it.
    if (closing->isOpen())
        closing->close();
    if (socketOf(outer) == closing) {
        socketOf(outer) = nullptr;
        closing->disconnect(this);
        closing->deleteLater();
    }
}

void MarketManager::slotLongConnectionConnected()
{
    onConnected(false);
}

void MarketManager::slotLongConnectionDisconnected()
{
    onDisconnected(false);
}

void MarketManager::slotLongConnectionReadyRead()
{
    readFrames(false);
}

void MarketManager::slotLongConnectionError(QAbstractSocket::SocketError error)
{
    onSocketError(false, error);
}

void MarketManager::onConnected(bool outer)
{
    LOG(DEBUG) << (outer ? QStringLiteral("quote Outer long connected。当前threadID:[%1]")
                         : QStringLiteral("quote long connected。当前threadID:[%1]"))
                      .arg(currentThreadText());
    setConnectionStatus(outer, MarketManagerStatus_Connected);
    if (MarketLoginMessage *login = loginMessageOf(outer))
        sendMessage(login, outer);
}

void MarketManager::onDisconnected(bool outer)
{
    LOG(INFO) << (outer ? "Outer行情长连接终止" : "行情长连接终止");
    setConnectionStatus(outer, MarketManagerStatus_Disconnected);
    stopConnectionOf(outer);
}

void MarketManager::onSocketError(bool outer, QAbstractSocket::SocketError error)
{
    LOG(ERROR) << (outer ? QStringLiteral("Outer长连接错误。错误代码:%1") : QStringLiteral("长连接错误。错误代码:%1"))
                      .arg(int(error));
    setConnectionStatus(outer, MarketManagerStatus_SocketError);
    stopConnectionOf(outer);
}

void MarketManager::dropBrokenConnection(bool outer)
{
    setConnectionStatus(outer, MarketManagerStatus_Disconnected);
    stopConnectionOf(outer);
}

void MarketManager::readFrames(bool outer)
{
    const QString side = outer ? QStringLiteral("Outer") : QString();
    // Handlers may stop or replace the connection, so the socket is looked up
    // afresh for every frame.
    while (QTcpSocket *current = socketOf(outer)) {
        QByteArray payload;
        quint32 length = 0;
        MarketFrameCodec::ReadResult read = MarketFrameCodec::NeedMoreData;
        try {
            read = MarketFrameCodec::readFrame(*current, payload, length);
        } catch (const ByteBufReadException &e) {
            LOG(ERROR) << QStringLiteral("%1行情数据帧头读取失败。位置:%2，需要:%3，实际:%4，断开连接")
                              .arg(side)
                              .arg(e.position)
                              .arg(e.wanted)
                              .arg(e.available);
            dropBrokenConnection(outer);
            return;
        }
        if (read == MarketFrameCodec::NeedMoreData)
            return;
        if (read == MarketFrameCodec::FrameTooLong) {
            LOG(ERROR) << QStringLiteral("%1行情数据帧长度[%2]超过上限[%3]，断开连接")
                              .arg(side)
                              .arg(length)
                              .arg(MarketFrameCodec::maxFrameLength);
            dropBrokenConnection(outer);
            return;
        }

        QJsonObject object;
        int opCode = 0;
        if (!MarketFrameCodec::decodeFrame(payload, object, opCode)) {
            // An empty frame carries nothing to report.
            if (!payload.isEmpty())
                LOG(ERROR) << QStringLiteral("%1行情数据帧无法解析为JSON，已丢弃。长度:%2").arg(side).arg(payload.size());
            continue;
        }

        MarketMessageBase *message = outer ? createOuterMessageByOpCode(opCode) : createMessageByOpCode(opCode);
        if (!message) {
            if (opCode != ignoredOpCode)
                LOG(ERROR) << QStringLiteral("%1无法获取opCode为%2的message解码对象").arg(side).arg(opCode);
            continue;
        }
        const bool isLogin = opCode == MarketLoginMessage::operationCode;
        message->fromJson(object);
        // Login and heartbeat answers that report an error refuse to parse
        // their data, yet the error itself must be acted on: a refused login
        // left alone would hold the connection in the connected state for good.
        const bool errorAnswer = !message->parseResult && message->result != 0
                              && (isLogin || opCode == MarketHeartbeatMessage::operationCode);
        if (!message->parseResult && !errorAnswer) {
            LOG(ERROR) << QStringLiteral("%1message解码出现了失败。opcode[%2]").arg(side).arg(opCode);
            if (!isLogin)
                delete message;
            continue;
        }
        processMessageFromConnection(message, outer);
    }
}

MarketMessageBase *MarketManager::createMessageByOpCode(int opCode)
{
    const qint32 session = sessionId.load();
    switch (opCode) {
    case MarketPushInstrumentQuoteMessage::operationCode:
        return new MarketPushInstrumentQuoteMessage(session);
    case MarketPushKlineMessage::operationCode:
        return new MarketPushKlineMessage(session);
    case MarketPushDealDetailMessage::operationCode:
        return new MarketPushDealDetailMessage(session);
    case MarketPushInstrumentStatusMessage::operationCode:
        return new MarketPushInstrumentStatusMessage(session);
    case MarketPushProductTradeStatusMessage::operationCode:
        return new MarketPushProductTradeStatusMessage(session);
    case MarketLoginMessage::operationCode:
        return loginMessage;
    case MarketHeartbeatMessage::operationCode:
        return new MarketHeartbeatMessage(session);
    case MarketPushInstrumentRefreshMessage::operationCode:
        return new MarketPushInstrumentRefreshMessage(session);
    default:
        return nullptr;
    }
}

MarketMessageBase *MarketManager::createOuterMessageByOpCode(int opCode)
{
    const qint32 session = outerSessionId.load();
    switch (opCode) {
    case MarketPushOuterInstrumentQuoteMessage::operationCode:
        return new MarketPushOuterInstrumentQuoteMessage(session);
    case MarketPushOuterKlineMessage::operationCode:
        return new MarketPushOuterKlineMessage(session);
    case MarketPushDealDetailMessage::operationCode:
        return new MarketPushDealDetailMessage(session);
    case MarketPushInstrumentStatusMessage::operationCode:
        return new MarketPushInstrumentStatusMessage(session);
    case MarketPushOuterProductTradeStatusMessage::operationCode:
        return new MarketPushOuterProductTradeStatusMessage(session);
    case MarketLoginMessage::operationCode:
        return outerLoginMessage;
    case MarketHeartbeatMessage::operationCode:
        return new MarketHeartbeatMessage(session);
    case MarketPushInstrumentRefreshMessage::operationCode:
        return new MarketPushInstrumentRefreshMessage(session);
    default:
        return nullptr;
    }
}

bool MarketManager::processMessageFromConnection(MarketMessageBase *message, bool outer)
{
    const int opCode = message->opCode;
    switch (opCode) {
    case MarketPushInstrumentQuoteMessage::operationCode:
        if (outer) {
            if (auto *push = qobject_cast<MarketPushOuterInstrumentQuoteMessage *>(message))
                mergeInstrumentQuoteInfo(*push);
        } else if (auto *push = qobject_cast<MarketPushInstrumentQuoteMessage *>(message)) {
            mergeInstrumentQuoteInfo(*push);
        }
        break;
    case MarketPushKlineMessage::operationCode:
        if (outer) {
            if (auto *push = qobject_cast<MarketPushOuterKlineMessage *>(message))
                dispatchKLinePush(*push);
        } else if (auto *push = qobject_cast<MarketPushKlineMessage *>(message)) {
            dispatchKLinePush(*push);
        }
        break;
    case MarketPushDealDetailMessage::operationCode:
        // Deal details of the overseas server are not passed on.
        if (!outer) {
            if (auto *push = qobject_cast<MarketPushDealDetailMessage *>(message))
                dispatchDealDetailPush(*push);
        }
        break;
    case MarketPushInstrumentStatusMessage::operationCode:
        break;
    case MarketPushProductTradeStatusMessage::operationCode:
        processTradeStatusPush(message, outer);
        break;
    case MarketLoginMessage::operationCode:
        // The answer lives in the connection's login request, which the
        // connection owns (and a refused login frees).
        if (auto *answer = qobject_cast<MarketLoginMessage *>(message))
            processLoginAnswer(answer, outer);
        return false;
    case MarketHeartbeatMessage::operationCode:
        processHeartbeatAnswer(message, outer);
        break;
    case MarketPushInstrumentRefreshMessage::operationCode:
        refreshInstrumentLists(outer);
        break;
    default:
        LOG(ERROR) << QStringLiteral("%1无法处理opCode为%2的message解码对象")
                          .arg(outer ? QStringLiteral("outer") : QStringLiteral("inner"))
                          .arg(opCode);
        break;
    }
    delete message;
    return false;
}

void MarketManager::processLoginAnswer(MarketLoginMessage *answer, bool outer)
{
    if (answer->result != 0) {
        LOG(ERROR) << (outer ? QStringLiteral("OUTER登录错误。错误代码:%1，错误消息:%2")
                             : QStringLiteral("登录错误。错误代码:%1，错误消息:%2"))
                          .arg(answer->result)
                          .arg(answer->message);
        setConnectionStatus(outer, MarketManagerStatus_Failed);
        stopConnectionOf(outer);
        return;
    }

    if (outer) {
        outerSessionId = answer->sessionId;
        outerLoadBalanceInterval = answer->loadBalanceInterval;
        outerSessionTimeoutCount = answer->sessionTimeoutCount;
        outerSessionTimeoutUnit = answer->sessionTimeoutUnit;
        LOG(INFO) << QStringLiteral("收到新的outersessionID:%1").arg(answer->sessionId);
    } else {
        sessionId = answer->sessionId;
        loadBalanceInterval = answer->loadBalanceInterval;
        sessionTimeoutCount = answer->sessionTimeoutCount;
        sessionTimeoutUnit = answer->sessionTimeoutUnit;
        LOG(INFO) << QStringLiteral("收到新的sessionID:%1").arg(answer->sessionId);
    }
    startHeartbeat(outer);
    setConnectionStatus(outer, MarketManagerStatus_Connected);
    if (outer ? outerDataLoaded : innerDataLoaded)
        resumeAfterLogin(outer);
    else
        loadReferenceDataAfterLogin(outer);
}

void MarketManager::processHeartbeatAnswer(MarketMessageBase *message, bool outer)
{
    auto *heartbeat = qobject_cast<MarketHeartbeatMessage *>(message);
    if (!heartbeat)
        return;
    if (heartbeat->result != 0) {
        LOG(ERROR) << QStringLiteral("%1收到了错误的心跳消息。错误代码:%2，错误消息:%3")
                          .arg(outer ? QStringLiteral("outer") : QStringLiteral("inner"))
                          .arg(heartbeat->result)
                          .arg(heartbeat->message);
        return;
    }

    const QuoteServerStatusModel &answer = heartbeat->serverStatus;
    if (!outer && (serverStatus.year == 0 || answer.tradingDay != serverStatus.tradingDay
                   || answer.period != serverStatus.period))
        emit signalQuoteServerStatus(answer);
    (outer ? outerServerStatus : serverStatus) = answer;

    if (answer.tradingDay.isEmpty())
        return;
    QString changedTo;
    {
        QWriteLocker lock(&tradingDayLock);
        QString &day = outer ? outerTradingDay : tradingDay;
        if (day != answer.tradingDay) {
            if (!day.isEmpty())
                changedTo = answer.tradingDay;
            day = answer.tradingDay;
        }
    }
    if (!changedTo.isEmpty())
        LOG(INFO) << (outer ? QStringLiteral("outer交易日变化:%1") : QStringLiteral("交易日变化:%1")).arg(changedTo);
}

void MarketManager::processTradeStatusPush(MarketMessageBase *message, bool outer)
{
    QVector<ProductTradeStatusItem> entries;
    if (outer) {
        if (auto *push = qobject_cast<MarketPushOuterProductTradeStatusMessage *>(message))
            entries = push->tradeStatusList;
    } else if (auto *push = qobject_cast<MarketPushProductTradeStatusMessage *>(message)) {
        entries = push->tradeStatusList;
    }

    for (const ProductTradeStatusItem &entry : qAsConst(entries)) {
        // Gold's session boundaries stand for the domestic market's.
        if (!outer && entry.productCd == QLatin1String("AU")) {
            const QString notice = tradeStatusNoticeText(entry.tradeStatus, QTime::currentTime().hour());
            if (!notice.isEmpty())
                emit signalTradeStatusNotice(QStringLiteral("提示"), notice);
            if (entry.tradeStatus == 1)
                LOG(ERROR) << "测试日志：交易时间已经结束";
            emit signalBeforeTradingSound();
        }
        MarketProductManager::instance()->setProductTradeStatus(entry.productCd, entry.tradeStatus);
    }
}

bool MarketManager::sendMessage(MarketMessageBase *message, bool outer)
{
    if (!message)
        return false;
    const QByteArray bytes = QJsonDocument(message->toJson()).toJson(QJsonDocument::Indented);
    return writeBytesToConnection(bytes.constData(), unsigned(bytes.size()), outer);
}

bool MarketManager::writeBytesToConnection(const char *data, unsigned int length, bool outer)
{
    QTcpSocket *target = socketOf(outer);
    if (!target || !target->isOpen()) {
        LOG(ERROR) << "行情服务器的长连接对象无法写入";
        return false;
    }
    qint64 written = 0;
    if (!MarketFrameCodec::writeAll(*target, QByteArray::fromRawData(data, int(length)), written)) {
        LOG(ERROR) << QStringLiteral("请求写入[%1]字节，实际写入[%2]字节").arg(length).arg(written);
        return false;
    }
    return true;
}

void MarketManager::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    if (id == heartbeatTimerId || id == outerHeartbeatTimerId) {
        const bool outer = id == outerHeartbeatTimerId;
        QTcpSocket *target = socketOf(outer);
        if (target && target->isOpen())
            sendHeartbeat(outer);
    } else if (id == periodCheckTimerId) {
        if (isDownStatus(status.load())) {
            LOG(INFO) << "重新连接行情";
            stopConnection();
            startQuoteImpl();
        }
    } else if (id == outerPeriodCheckTimerId) {
        if (isDownStatus(outerStatus.load())) {
            LOG(INFO) << "outer重新连接行情";
            stopOuterConnection();
            startOuterQuoteImpl();
        }
    } else {
        QObject::timerEvent(event);
    }
}

template <class QuotePush>
void MarketManager::mergeInstrumentQuoteInfo(const QuotePush &push)
{
    mergeQuotePush(push);
}

template <class KLinePush>
void MarketManager::dispatchKLinePush(const KLinePush &push)
{
    dispatchKLineBars(push);
}

void MarketManager::resumeAfterLogin(bool outer)
{
    reregisterQuotes(outer);
    setConnectionStatus(outer, MarketManagerStatus_Ready);
    emit signalNeedRefreshQd();
}
