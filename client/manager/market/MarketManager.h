#pragma once

#include "manager/market/IQuoteDataListener.h"
#include "manager/market/QuoteRegistType.h"
#include "manager/market/QuoteSlotTable.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/QuoteServerStatusModel.h"

#include <QAbstractSocket>
#include <QFutureWatcher>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

class MarketLoginMessage;
class MarketMessageBase;
class MarketPushDealDetailMessage;
class MarketPushKlineMessageBase;
class MarketPushQuoteMessageBase;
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

    // Created on first use (its home is the GUI thread, whoever asks first);
    // at exit stopInstanceThread quits the thread and waits for it before any
    // singleton is deleted, and the teardown then deletes the manager.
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

    // Quote registration and distribution (MarketManagerQuotes.cpp).
    // Registrations, snapshots and notifyQuoteSnapshot run on the caller's
    // thread, their HTTP requests and callbacks included; merges and the
    // fan-outs of pushes run on the manager's thread. Listeners are called
    // with copies, never under a lock of the quote table.
    using IQuoteDataListener = ::IQuoteDataListener;
    using QuoteRegistType = ::QuoteRegistType;
    // Receives the reply of the first registration request sent, or a
    // MarketRegistNoImplMessage when none was needed; called at most once,
    // on the caller's thread, before the registration returns. The message is
    // destroyed when the callback returns.
    using RegistCallback = std::function<void(MarketMessageBase *)>;

    // Changes the listener's registration for every id and, when the inner
    // connection is ready, asks the servers for the pushes that changed
    // (overseas ids, those with ".", the overseas server; the others the
    // domestic one). False, without a callback, when the inner connection is
    // not ready; the list changes stay and go out with the next
    // re-registration.
    bool registQuote(IQuoteDataListener *listener, QuoteRegistType type, bool pushSnapshotNow,
                     const QStringList ids, RegistCallback callback);
    // Adds the listener for addIds (Simple or Full) and removes it for
    // removeIds (DeregistSimple or DeregistFull) with one set of requests.
    // The bool is not used: the added ids always get their stored quote.
    bool registQuoteDual(IQuoteDataListener *listener, QuoteRegistType addType, bool pushSnapshotNow,
                         const QStringList addIds, QuoteRegistType removeType,
                         const QStringList removeIds, RegistCallback callback);
    // The stored quote of the id; a default quote for an id without a slot.
    InstrumentQuoteModel getInstrumentQuoteSnapshot(const QString &id);
    // Hands every listener of every id the stored quote again.
    void notifyQuoteSnapshot(QStringList ids);

    // Slot number of the id, -1 when it has none.
    int quoteSlotOf(const QString &id) const;
    // Gives the id a slot (its existing one, or the next free one); -1 when
    // the table is full. The reference-data load assigns every listed id.
    int assignQuoteSlot(const QString &id);
    // Merges one decoded quote push (either connection) into its
    // instrument's slot and hands the result to the instrument's listeners.
    // Manager's thread.
    void mergeQuotePush(const MarketPushQuoteMessageBase &push);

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
    // Exit order: the one place where the process-wide manager's thread is
    // ended (quit, wait), before any reference-data manager is deleted.
    static void stopInstanceThread();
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
    void dispatchKLineBars(const MarketPushKlineMessageBase &push);
    // Sends again what the listener lists of the quote table describe, for
    // the connection's own side only: ids with "." to the overseas server,
    // the others to the domestic one. Logs the outcome; changes no status.
    void reregisterQuotes(bool outer);
    // Every listener of every slot leaves (the quotes are stopped).
    void clearAllQuoteListeners();
    // Where the reference data of a market is loaded after the connection's
    // first login; the connection becomes ready when it is.
    void loadReferenceDataAfterLogin(bool outer);
    // A later login: the registrations of the quote table are sent again.
    void resumeAfterLogin(bool outer);
    // The server changed its instrument lists.
    void refreshInstrumentLists(bool outer);

    // Reference-data load (MarketManagerReferenceData.cpp). The inner load
    // starts in threadGetInstrument, fetches the instrument lists on the
    // global thread pool (getInstrumentListsTask) and goes on in
    // prepareAllDataAfterLogin once the pool task has finished; the outer
    // load runs wholly in prepareAllOuterDataAfterLogin. Both return 1 on
    // success, -1 on failure.
    void threadGetInstrument();
    void getInstrumentListsTask();
    int prepareAllDataAfterLogin();
    int prepareAllOuterDataAfterLogin();
    // Hands allInstruments to the instrument manager, drops the listeners of
    // slots whose instrument is no longer listed and gives new ids slots.
    void applyAllInstruments();
    // The connection becomes ready at the end of a load only while the
    // connection the load began on is still open; one that dropped meanwhile
    // is left to the period check and the next login.
    void setReadyAfterLoad(bool outer, quint64 loadEpoch);

    QTcpSocket *&socketOf(bool outer) { return outer ? outerSocket : socket; }
    MarketLoginMessage *&loginMessageOf(bool outer) { return outer ? outerLoginMessage : loginMessage; }
    int &heartbeatTimerIdOf(bool outer) { return outer ? outerHeartbeatTimerId : heartbeatTimerId; }

    const int periodCheckMs;
    bool initialised = false;
    QThread workerThread;
    // Set last on the worker thread as it ends; read by the destructor.
    std::atomic<bool> workerThreadEnded{false};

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
    // The instrument slots with their quotes and listeners, and the index
    // from instrument id to slot number.
    QuoteSlotTable quoteSlots;
    // The instruments of both markets as the last loads listed them. The pool
    // task, the inner and the outer load each merge into it and hand it to
    // the instrument manager under allInstrumentsMutex, so the two first
    // loads of start-up never interleave; no request is sent while it is held.
    QList<InstrumentModel> allInstruments;
    QMutex allInstrumentsMutex;
    // A child, so that it lives on the manager's thread.
    QFutureWatcher<void> *instrumentLoadWatcher = nullptr;
    std::atomic<bool> instrumentLoadFailed{false};
    // Counts the closings of each connection; a load remembers the count it
    // began with.
    quint64 innerConnectionEpoch = 0;
    quint64 outerConnectionEpoch = 0;
    quint64 innerLoadEpoch = 0;
    // Counts slotStopQuote calls, so that a start can tell that a stop ran
    // while it waited for a token.
    quint64 stopCount = 0;
};
