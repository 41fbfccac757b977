#pragma once

#include "model/QuoteServerStatusModel.h"

#include <QAbstractSocket>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QThread>

#include <atomic>

class MarketLoginMessage;
class MarketMessageBase;
class MarketPushDealDetailMessage;
class QTcpSocket;
class QTimerEvent;

// The client's one market-data client: the inner (domestic) and the outer
// (overseas) long connection, each opened with an HTTP login token, a TCP
// connect and a login frame, kept alive by heartbeats and reopened by a
// period check while it is down.
//
// Threads: instance() (first call), init(), the getters and the emission of
// signalStartQuote / signalStopQuote belong to the caller (the GUI thread).
// Everything else - the slots, the socket handlers, the timers, the frame
// reader and the dispatch - runs on the manager's own thread (workerThread
// after init()). The two connections share that thread, so their handlers
// never overlap; a synchronous HTTP request still lets socket signals,
// timer ticks and queued slots of the thread run while it waits, which is
// why every handler re-reads the connection's members instead of keeping
// pointers across a call. Statuses, session ids and the trading day are
// read from any thread.
class MarketManager : public QObject
{
    Q_OBJECT

public:
    enum MarketManagerStatus {
        MarketManagerStatus_Init = 0,
        MarketManagerStatus_FetchingToken = 1,
        MarketManagerStatus_Failed = 2,
        MarketManagerStatus_Connecting = 3,
        MarketManagerStatus_Connected = 4,
        MarketManagerStatus_Ready = 5,
        MarketManagerStatus_Disconnected = 6,
        MarketManagerStatus_SocketError = 7,
    };
    Q_ENUM(MarketManagerStatus)

    // Reconnection checks of both connections while they are down.
    static constexpr int defaultPeriodCheckMs = 7000;
    // Heartbeats run at a third of the server's session time-out, kept within
    // these bounds whatever the login answer says.
    static constexpr int minHeartbeatIntervalMs = 1000;
    static constexpr int maxHeartbeatIntervalMs = 60000;
    // Segment of the token request unless DefaultConfig.ini sets
    // "Market/TokenSegment".
    static constexpr const char *defaultTokenSegment = "mirok_te_lu_sa_bo_273";

    // Created on first use; its exit-time teardown quits the thread, waits for
    // it and deletes the manager.
    static MarketManager *instance();

    // The client uses instance(); tests build their own with short periods.
    explicit MarketManager(int periodCheckMs = defaultPeriodCheckMs);
    ~MarketManager() override;

    // Once: wires the start and stop signals (queued) and moves the manager to
    // its own thread, which it starts.
    void init();

    MarketManagerStatus getStatus() const;
    MarketManagerStatus getOuterStatus() const;
    // Session ids of the last successful login answers, sent with every HTTP
    // request of that market.
    qint32 getSessionId() const;
    qint32 getOuterSessionId() const;
    // The inner server's trading day (yyyyMMdd) from the heartbeats; empty
    // before the first.
    QString getTradingDay() const;
    QString getOuterTradingDay() const;

    // count × unit / 3 milliseconds, within the heartbeat bounds.
    static int heartbeatIntervalMs(qint32 sessionTimeoutCount, qint32 sessionTimeoutUnit);
    // The notice of a domestic "AU" trade-status push at the given local hour;
    // empty for statuses without one.
    static QString tradeStatusNoticeText(int tradeStatus, int hour);
    // "Market/TokenSegment" of the INI file, or defaultTokenSegment.
    static QString readTokenSegment(const QString &configPath);

    // Owned by the caller. Null for codes without a message class.
    MarketMessageBase *createMessageByOpCode(int opCode);
    MarketMessageBase *createOuterMessageByOpCode(int opCode);

    // Serialises the request (indented JSON, no length) and writes it to the
    // connection; false when nothing or not everything was written. The
    // caller keeps the message.
    bool sendMessage(MarketMessageBase *message, bool outer);

    // Whether the outer connection is started too; set before signalStartQuote.
    bool outerMarketEnabled = true;

signals:
    void signalStatusChanged(MarketManager::MarketManagerStatus status);
    void signalOuterStatusChanged(MarketManager::MarketManagerStatus status);
    // The first inner heartbeat answer and each one with a new period or
    // trading day.
    void signalQuoteServerStatus(QuoteServerStatusModel status);
    // Registrations were sent again after a login or a reload.
    void signalNeedRefreshQd();
    // An instrument-refresh push was handled.
    void signalMarketPushInstrumentRefresh();
    void signalStartQuote(QString host, int port);
    void signalStopQuote();
    // Progress and failure texts of the reference-data load.
    void signalMarketManagerInit(QString text);
    // A trading-period notice for the user (the shell shows it as a pop-up)
    // and the sound that goes with a domestic "AU" trade-status push; the
    // shell owns both, this library draws nothing.
    void signalTradeStatusNotice(QString title, QString text);
    void signalBeforeTradingSound();

public slots:
    void slotStartQuote(const QString &host, int port);
    void slotStopQuote();

private slots:
    void slotLongConnectionConnected();
    void slotLongConnectionDisconnected();
    void slotLongConnectionReadyRead();
    void slotLongConnectionError(QAbstractSocket::SocketError error);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    static void releaseInstance();

    void setStatus(MarketManagerStatus value);
    void setOuterStatus(MarketManagerStatus value);
    void setConnectionStatus(bool outer, MarketManagerStatus value);
    MarketManagerStatus connectionStatus(bool outer) const;

    void startQuoteImpl();
    void startOuterQuoteImpl();
    void startConnection(bool outer);
    void startPeriodCheckTimer();
    void startOuterPeriodCheckTimer();
    void startHeartbeatTimer();
    void startOuterHeartbeatTimer();
    void startHeartbeat(bool outer);
    void sendHeartbeat(bool outer);
    void stopConnection();
    void stopOuterConnection();
    void stopConnectionOf(bool outer);

    void onConnected(bool outer);
    void onDisconnected(bool outer);
    void onSocketError(bool outer, QAbstractSocket::SocketError error);
    void readFrames(bool outer);
    // Drops a connection whose stream cannot be read any further; the period
    // check opens a new one.
    void dropBrokenConnection(bool outer);

    bool processMessageFromConnection(MarketMessageBase *message, bool outer);
    bool writeBytesToConnection(const char *data, unsigned int length, bool outer);
    void processLoginAnswer(MarketLoginMessage *answer, bool outer);
    void processHeartbeatAnswer(MarketMessageBase *message, bool outer);
    void processTradeStatusPush(MarketMessageBase *message, bool outer);

    // Where the quote table takes the pushes of its instruments.
    template <class QuotePush>
    void mergeInstrumentQuoteInfo(const QuotePush &push);
    template <class KLinePush>
    void dispatchKLinePush(const KLinePush &push);
    void dispatchDealDetailPush(const MarketPushDealDetailMessage &push);
    // Where the reference data of a market is loaded after the connection's
    // first login; the connection becomes ready when it is.
    void loadReferenceDataAfterLogin(bool outer);
    // A later login: the registrations of the quote table are sent again.
    void resumeAfterLogin(bool outer);
    // The server changed its instrument lists.
    void refreshInstrumentLists(bool outer);

    QTcpSocket *&socketOf(bool outer) { return outer ? outerSocket : socket; }
    MarketLoginMessage *&loginMessageOf(bool outer) { return outer ? outerLoginMessage : loginMessage; }
    int &heartbeatTimerIdOf(bool outer) { return outer ? outerHeartbeatTimerId : heartbeatTimerId; }

    const int periodCheckMs;
    bool initialised = false;
    QThread workerThread;

    QString innerHost;
    quint16 innerPort = 0;

    MarketLoginMessage *loginMessage = nullptr;
    MarketLoginMessage *outerLoginMessage = nullptr;

    std::atomic<qint32> sessionId{0};
    qint32 loadBalanceInterval = 0;
    qint32 sessionTimeoutCount = -1;
    qint32 sessionTimeoutUnit = -1;
    std::atomic<qint32> outerSessionId{0};
    qint32 outerLoadBalanceInterval = 0;
    qint32 outerSessionTimeoutCount = -1;
    qint32 outerSessionTimeoutUnit = -1;

    QTcpSocket *socket = nullptr;
    QTcpSocket *outerSocket = nullptr;

    std::atomic<int> status{MarketManagerStatus_Init};
    std::atomic<int> outerStatus{MarketManagerStatus_Init};

    QuoteServerStatusModel serverStatus;
    QuoteServerStatusModel outerServerStatus;
    mutable QReadWriteLock tradingDayLock;
    QString tradingDay;
    QString outerTradingDay;

    int heartbeatTimerId = -1;
    int outerHeartbeatTimerId = -1;
    int periodCheckTimerId = -1;
    int outerPeriodCheckTimerId = -1;

    bool innerDataLoaded = false;
    bool outerDataLoaded = false;
    // Counts slotStopQuote calls, so that a start can tell that a stop ran
    // while it waited for a token.
    quint64 stopCount = 0;
};
