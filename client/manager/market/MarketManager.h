#pragma once

#include "manager/market/IQuoteDataListener.h"
#include "manager/market/QuotePushDecoder.h"
#include "manager/market/QuoteRegistType.h"
#include "manager/market/QuoteSlotTable.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/QuoteServerStatusModel.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class MarketConnection;
class MarketGetOuterInstrumentMessage;
class MarketMessageBase;
class MarketPushDealDetailMessage;
class MarketPushKlineMessageBase;
class MarketPushQuoteMessageBase;
class PostedCalls;
// One request of a reference-data load (MarketManagerReferenceData.cpp).
struct MarketListStep;
class QuoteRegistSlot;

// The client's one market-data client: the inner (domestic) and the outer
// (overseas) long connection (two MarketConnection children, each opened
// with an HTTP login token, a TCP connect and a login frame, kept alive by
// heartbeats and reopened by a period check while it is down), the
// reference-data load after a login and the distribution of pushes.
//
// Threads: instance() (first call), init(), the getters and the emission of
// signalStartQuote / signalStopQuote belong to the caller (the GUI thread).
// Everything else - the slots, the connections, the dispatch and the loads -
// runs on the manager's own thread (workerThread after init()). The two
// connections share that thread, so their handlers never overlap; the
// thread never waits for an HTTP answer (the token requests run on pool
// tasks), so one connection's frames and heartbeats run while the other
// asks for its token. Statuses, session ids and the trading day are read
// from any thread. The destructor, on the owner's thread, first waits for
// the global pool, whose tasks call the manager.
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
    // these bounds whatever the login answer says (see
    // MarketConnection::heartbeatIntervalMs).
    static constexpr int minHeartbeatIntervalMs = 1000;
    static constexpr int maxHeartbeatIntervalMs = 60000;
    // Segment of the token request unless DefaultConfig.ini sets
    // "Market/TokenSegment".
    static constexpr const char *defaultTokenSegment = "mirok_te_lu_sa_bo_273";

    // Created on first use (its home is the GUI thread, whoever asks first);
    // at exit stopInstanceThread quits the thread and waits for it before any
    // singleton is deleted, and the teardown then deletes the manager.
    static MarketManager *instance();

    // The client uses instance(); tests build their own with short periods
    // and, for the silence watch, a lower heartbeat floor.
    explicit MarketManager(int periodCheckMs = defaultPeriodCheckMs,
                           int heartbeatFloorMs = minHeartbeatIntervalMs);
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

    // The notice of a domestic "AU" trade-status push at the given local hour;
    // empty for statuses without one.
    static QString tradeStatusNoticeText(int tradeStatus, int hour);
    // "Market/TokenSegment" of the INI file, or defaultTokenSegment.
    static QString readTokenSegment(const QString &configPath);

    // A new message for the code on that connection, owned by the caller
    // (a login answer too: the connection keeps its request to itself). Null
    // for codes without a message class.
    std::unique_ptr<MarketMessageBase> createMessageByOpCode(int opCode) const;
    std::unique_ptr<MarketMessageBase> createOuterMessageByOpCode(int opCode) const;

    // Serialises the request (indented JSON, no length) and writes it to the
    // connection; false when nothing or not everything was written. The
    // caller keeps the message.
    bool sendMessage(MarketMessageBase *message, bool outer);

    // Quote registration and distribution (MarketManagerQuotes.cpp).
    // Registrations, snapshots and notifyQuoteSnapshot run on the caller's
    // thread, their HTTP requests and callbacks included; merges and the
    // fan-outs of pushes run on the manager's thread. Listeners are called
    // never under a lock of the quote table; all listeners of one push share
    // one copy of the quote. A deregistration returns once the calls its
    // listener receives from those ids on other threads have returned.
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
    // Takes a quote push frame (operation code 50) of either connection
    // straight from its bytes into its instrument's slot and hands the result
    // to the listeners; true too for a quote push it refused (logged). False,
    // leaving the frame to the message classes, for any other frame and for
    // one malformed before its operation code. Manager's thread.
    bool takeQuoteFrame(const QByteArray &frame, bool outer);

    // Whether the outer connection is started too; set before signalStartQuote
    // on another thread than the manager's, which reads it when the start
    // arrives through Qt's event queue: atomic, so that a race detector sees
    // the hand-over.
    std::atomic<bool> outerMarketEnabled{true};

signals:
    void signalStatusChanged(MarketManager::MarketManagerStatus status);
    void signalOuterStatusChanged(MarketManager::MarketManagerStatus status);
    // The first inner heartbeat answer and each one with a new period or
    // trading day.
    void signalQuoteServerStatus(QuoteServerStatusModel status);
    // Registrations were sent again after a login or a reload.
    void signalNeedRefreshQd();
    // An instrument-refresh push was handled: the reload of its market has
    // begun (its end sends signalNeedRefreshQd).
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

private:
    // Where a reference-data load of a connection stands: a failed one is
    // tried again by the connection's period check.
    enum LoadState {
        LoadIdle,
        LoadRunning,
        LoadFailed,
        LoadDone,
    };

    // Exit order: the one place where the process-wide manager's thread is
    // ended (quit, wait), before any reference-data manager is deleted.
    static void stopInstanceThread();
    static void releaseInstance();
    // The end of the manager's thread, while its event dispatcher still runs:
    // timers and sockets are closed on the thread that owns them.
    void teardownOnThread();

    MarketConnection &connectionOf(bool outer) const { return outer ? *outerConnection : *innerConnection; }

    // Every decoded message of a connection other than its login and
    // heartbeat answers.
    bool processMessageFromConnection(std::unique_ptr<MarketMessageBase> message, bool outer);
    void processTradeStatusPush(MarketMessageBase *message, bool outer);
    // A login answer without error on the connection.
    void onLoggedIn(bool outer);
    // The period check found the connection logged in but not ready.
    void retryFailedLoad(bool outer);

    // Where the quote table takes the pushes of its instruments.
    template <class QuotePush>
    void mergeInstrumentQuoteInfo(const QuotePush &push);
    template <class KLinePush>
    void dispatchKLinePush(const KLinePush &push);
    void fanOutQuote(QuoteRegistSlot &slot, const InstrumentQuoteModel &merged);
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
    // load starts in prepareAllOuterDataAfterLogin. Each list of a load is
    // then asked for on a pool task of its own and applied here as its
    // answer comes (runListSteps), one after another; the load's end sets
    // innerLoad or outerLoad. A load started again drops the answers of the
    // one before (innerLoadRun, outerLoadRun).
    void threadGetInstrument();
    void getInstrumentListsTask();
    void prepareAllDataAfterLogin();
    void prepareAllOuterDataAfterLogin();
    void outerInstrumentsArrived(const MarketGetOuterInstrumentMessage &reply, quint64 loadEpoch);
    void runListSteps(bool outer, QList<MarketListStep> steps, std::function<void(bool loaded)> done);
    void finishLoad(bool outer, bool loaded, quint64 loadEpoch);
    // Hands allInstruments to the instrument manager, drops the listeners of
    // slots whose instrument is no longer listed and gives new ids slots.
    void applyAllInstruments();
    bool initialised = false;
    QThread workerThread;
    // Set last on the worker thread as it ends; read by the destructor.
    std::atomic<bool> workerThreadEnded{false};

    // Children, so that they move to the manager's thread with it.
    MarketConnection *innerConnection = nullptr;
    MarketConnection *outerConnection = nullptr;

    bool innerDataLoaded = false;
    bool outerDataLoaded = false;
    // The instrument slots with their quotes and listeners, and the index
    // from instrument id to slot number.
    QuoteSlotTable quoteSlots;
    // Quote push frames of each connection, read on the thread reading it.
    QuotePushDecoder innerQuoteDecoder{false};
    QuotePushDecoder outerQuoteDecoder{true};
    // The instruments of both markets as the last loads listed them. The pool
    // task, the inner and the outer load each merge into it and hand it to
    // the instrument manager under allInstrumentsMutex, so the two first
    // loads of start-up never interleave; no request is sent while it is held.
    QList<InstrumentModel> allInstruments;
    std::mutex allInstrumentsMutex;
    // A child, so that it lives on the manager's thread.
    QFutureWatcher<void> *instrumentLoadWatcher = nullptr;
    std::atomic<bool> instrumentLoadFailed{false};
    // The inner connection's epoch when its load began.
    quint64 innerLoadEpoch = 0;
    LoadState innerLoad = LoadIdle;
    LoadState outerLoad = LoadIdle;
    // Counts the loads of each market: an answer of an earlier one is dropped.
    quint64 innerLoadRun = 0;
    quint64 outerLoadRun = 0;
    // The answers of the loads' pool tasks come back through it (a child, so
    // that it lives on the manager's thread); dropped with the manager.
    PostedCalls *calls = nullptr;
    // A stop let every listener go; until the next start, what a view
    // deregisters (as it goes, after the exit stopped the quotes) was
    // released already. Any thread reads it.
    std::atomic<bool> listenersReleased{false};
};
