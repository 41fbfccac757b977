#pragma once

#include "localctp/localunit/LOCCTPObjectBase.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>

class LOCAccountBook;
class LOCQuerySchedule;
class LOCTraderCallbackBase;

// What every broker adapter has in common, whatever its vendor: the login
// data, the request ids, the state, the login thread (which asks the login's
// queries at the unit's query schedule) with its
// stop and join rules, the login permit the trading unit waits on, and the
// one disconnect and setTraderCallback. LOCCTPAdapter<Traits> adds the vendor
// API; each adapter class is that template with its vendor's traits.
//
// Threads: the unit's thread calls reqConnect and the unit's requests; the
// GUI thread calls disconnect and setTraderCallback; the broker API's thread
// runs the Spi and the connection's requests; the login thread runs the
// login's queries. The single values are atomics; mutex serialises the
// join of the login thread (disconnect, destructor) and its start.
class LOCCTPAdapterBase : public LOCCTPObjectBase
{
public:
    enum State {
        StateIdle = 0,
        StateLoggingIn = 1,
        StateReady = 2,
        StateFailed = 3,
        StateDisconnected = 4,
    };

    enum LoginThreadState {
        LoginThreadCancelled = -1,
        LoginThreadNotStarted = 0,
        LoginThreadRunning = 1,
        LoginThreadFinished = 2,
    };

    // Login result pending from reqConnect until the Spi reports.
    static constexpr int kLoginResultPending = 2;
    // The first request id of an adapter.
    static constexpr int kFirstRequestId = 100;

    ~LOCCTPAdapterBase() override;

    void disconnect() override;
    void setTraderCallback(LOCTraderCallbackBase *callback) override;
    bool waitLoginResult(int timeoutMs) override;
    int getOrderInsertInterval() override;
    int getQueryInterval() override;
    void setQuerySchedule(std::shared_ptr<LOCQuerySchedule> schedule) override;
    // The schedule the login's queries keep: the unit's, or the adapter's own
    // (at the kind's spacing) when it runs without a unit.
    std::shared_ptr<LOCQuerySchedule> querySchedule() const;
    // The book the Spi applies the broker's words to: the unit's, or the
    // adapter's own when it runs without a unit.
    std::shared_ptr<LOCAccountBook> accountBook() const { return book; }

    // Ends a login attempt for the unit: one permit per attempt.
    void releaseLoginPermit();

    // Starts the login thread of this attempt. The thread runs
    // sequence only if the adapter has not cancelled it before it began;
    // account names the account in the log line of a refused start.
    void startPostLoginThread(const QString &account, std::function<void()> sequence);

    // The BrokerID sent for the broker argument of reqConnect: the second
    // comma-separated part when there is one and it is not empty, otherwise
    // the whole text.
    static QString brokerIdOf(const QString &broker);
    // A front address as RegisterFront takes it: "tcp://" put in front unless
    // it starts with exactly that.
    static QString frontAddressOf(const QString &front);
    // True for a user id that can name a folder of its own: not empty, no
    // path separator, no "..".
    static bool isPlainUserId(const QString &userId);

    std::atomic<LOCTraderCallbackBase *> traderCallback;
    QString brokerRaw;
    QString brokerId;
    QString userId;
    QString password;
    QStringList fronts;
    QString authCode;
    QString appId;
    QString userProductInfo;
    std::atomic<int> requestId{kFirstRequestId};
    std::atomic<int> state{StateIdle};
    std::atomic<int> loginThreadState{LoginThreadNotStarted};
    std::atomic<int> loginResult{0};
    std::atomic<bool> stopRequested{false};
    // True once the vendor API object exists; disconnect has nothing to stop
    // before.
    std::atomic<bool> apiCreated{false};


protected:
    LOCCTPAdapterBase(LOCTraderCallbackBase *callback, int orderInsertInterval, int queryInterval);

    // Logs "状态错误。当前状态为:%1" and returns false unless the state is
    // one of allowed (an empty list allows every state).
    bool checkState(std::initializer_list<int> allowed) const;
    // The id of the next request.
    int takeRequestId();
    // Takes the arguments of reqConnect that are kept as they are given.
    void storeLoginData(const QString &broker, const QString &user, const QString &pass,
                        const QString &app, const QString &auth, const QString &productInfo,
                        const QStringList &frontList);
    // Creates <application directory>/<flowFolder>/<userId>/ and returns it
    // with a trailing "/"; an empty text (after logging the failure text that
    // fits) when either folder cannot be made or userId is no plain name, in
    // which case no folder is made at all.
    QString prepareFlowDirectory(const char *flowFolder, const char *baseFolderFailedText,
                                 const char *userFolderFailedText) const;
    // Cancels the login thread if it has not begun, otherwise waits for
    // it to finish (keeping the calling thread's events running, outside the
    // lock), then joins it; with release the thread object goes too.
    void endLoginThread(bool release);
    std::mutex mutex;
    // The adapter's own until the unit hands over the account's, before
    // reqConnect; then only read.
    std::shared_ptr<LOCAccountBook> book;

private:
    const int orderInsertInterval;
    const int queryInterval;
    // Replaced by the unit's before the adapter connects, then only read.
    std::shared_ptr<LOCQuerySchedule> schedule;
    std::unique_ptr<std::thread> loginThread;
    std::mutex loginPermitMutex;
    std::condition_variable loginPermitChanged;
    int loginPermits = 0;
};
