/*
 * Keeps two market-data connections, domestic and overseas, on one worker thread and routes what
 * they deliver. The constructor wires the connections' signals and callbacks, init() moves the
 * manager to its thread, and from then on signalStartQuote and signalStopQuote are handled there
 * as queued slots. A decoded push reaches processMessageFromConnection, which picks a handler by
 * operation code and by server. A login either starts the reference-data load or, once that data
 * is held, restores the quote registrations. At exit the thread must end before the manager is
 * deleted.
 */
#include "manager/market/MarketManager.h"

#include "manager/market/MarketConnection.h"
#include "manager/market/MarketProductManager.h"
#include "message/market/MarketPushDealDetailMessage.h"
#include "message/market/MarketPushInstrumentQuoteMessage.h"
#include "message/market/MarketPushInstrumentRefreshMessage.h"
#include "message/market/MarketPushInstrumentStatusMessage.h"
#include "message/market/MarketPushKlineMessage.h"
#include "message/market/MarketPushOuterInstrumentQuoteMessage.h"
#include "message/market/MarketPushOuterKlineMessage.h"
#include "message/market/MarketPushOuterProductTradeStatusMessage.h"
#include "message/market/MarketPushProductTradeStatusMessage.h"
#include "util/DataFolderFile.h"
#include "util/ExitOrder.h"
#include "util/GuiThreadAffinity.h"
#include "util/PooledTask.h"
#include "util/PostedCalls.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QTime>

#include <easylogging++.h>

#include <memory>

namespace {

// A function-local static is built on first use, thread-safely, so instance() does not depend on
// the order in which other statics are constructed.
QMutex &holderMutex()
{
    static QMutex mutex;
    return mutex;
}

// Returns a reference to the pointer so that callers can assign it as well as read it. Hold
// holderMutex() around each use.
MarketManager *&holder()
{
    static MarketManager *manager = nullptr;
    return manager;
}

} // namespace

MarketManager *MarketManager::instance()
{
    QMutexLocker lock(&holderMutex());
    if (!holder()) {
        holder() = new MarketManager();
        GuiThreadAffinity::adopt(holder());
        // Registered in the branch that creates the manager, so repeated calls of instance() do
        // not register the teardown again.
        ExitOrder::registerTeardown(ExitOrder::MarketManagerPlace, &MarketManager::releaseInstance,
                                    &MarketManager::stopInstanceThread);
    }
    return holder();
}

// Ends the worker thread but leaves the manager in place, so instance() keeps returning the same
// object until releaseInstance runs.
void MarketManager::stopInstanceThread()
{
    MarketManager *manager = nullptr;
    {
        // Only the pointer is copied under the lock. Waiting for the thread with the lock held
        // would deadlock if code on the worker thread called instance() before it ended.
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
        // Cleared under the lock before the deletion, so instance() can no longer hand out the
        // object about to be destroyed.
        holder() = nullptr;
    }
    if (!manager)
        return;
    // Returns at once when stopInstanceThread has already ended the thread, or when init() never
    // started it. The manager lives on that thread, so it may be deleted here only after the
    // thread has finished.
    manager->workerThread.quit();
    manager->workerThread.wait();
    delete manager;
}

MarketManager::MarketManager(int periodCheckMs, int heartbeatFloorMs)
{
    // Registered under both spellings because Qt looks up a queued argument's type by the text
    // written in the signal's declaration, with or without the class prefix.
    qRegisterMetaType<MarketManager::MarketManagerStatus>("MarketManager::MarketManagerStatus");
    qRegisterMetaType<MarketManager::MarketManagerStatus>("MarketManagerStatus");
    qRegisterMetaType<QuoteServerStatusModel>("QuoteServerStatusModel");
    calls = new PostedCalls(this);

    for (bool outer : {false, true}) {
        // The manager is passed as parent, so the connections follow it in moveToThread and are
        // destroyed with it. The callbacks capture outer by value, which is how shared handlers
        // know which server a message came from.
        auto *connection = new MarketConnection(
            outer, periodCheckMs, heartbeatFloorMs,
            [this, outer](std::unique_ptr<MarketMessageBase> message) {
                processMessageFromConnection(std::move(message), outer);
            },
            [this, outer](const QByteArray &frame) { return takeQuoteFrame(frame, outer); }, this);
        (outer ? outerConnection : innerConnection) = connection;
        connect(connection, &MarketConnection::statusChanged, this,
                outer ? &MarketManager::signalOuterStatusChanged : &MarketManager::signalStatusChanged);
        connect(connection, &MarketConnection::loggedIn, this, [this, outer] { onLoggedIn(outer); });
        connect(connection, &MarketConnection::loggedInButNotReady, this, [this, outer] { retryFailedLoad(outer); });
    }
    // Only the domestic server's state is announced.
    connect(innerConnection, &MarketConnection::serverStatusChanged, this, &MarketManager::signalQuoteServerStatus);

    // As a child, the watcher moves to the worker thread with the manager, so
    // prepareAllDataAfterLogin runs there and not on the pool thread that finished the load.
    instrumentLoadWatcher = new QFutureWatcher<void>(this);
    connect(instrumentLoadWatcher, &QFutureWatcher<void>::finished, this, &MarketManager::prepareAllDataAfterLogin);

    // Emitted on the worker thread as it ends, before its event dispatcher
    // goes.
    connect(&workerThread, &QThread::finished, this,
            [this] {
                // Needs the direct connection: the manager belongs to the ending thread, whose
                // event loop has stopped, so a queued call would not be delivered. Teardown comes
                // before the release store, so whoever reads the flag as true also sees the
                // teardown's effects.
                teardownOnThread();
                workerThreadEnded.store(true, std::memory_order_release);
            },
            Qt::DirectConnection);
}

MarketManager::~MarketManager()
{
    // The global pool's tasks call this manager: the views' quote
    // registrations and the session ids of their snapshot and chart
    // requests, and the reference-data load, which writes allInstruments.
    // Whoever owns the manager, none of them outlives it.
    PooledTask::waitForDone();
    // Pairs with the release at the thread's end: QThread::wait orders them
    // too, but inside Qt, where ThreadSanitizer cannot see it.
    workerThreadEnded.load(std::memory_order_acquire);
    // The connections, children, close what is left as they go.
    instrumentLoadWatcher->future().waitForFinished();
}

// Runs twice when quotes are stopped by slotStopQuote, first from the slot and again when the
// thread finishes, so each step here must tolerate being repeated.
void MarketManager::teardownOnThread()
{
    for (bool outer : {false, true}) {
        connectionOf(outer).stopPeriodCheck();
        connectionOf(outer).stop();
    }
}

void MarketManager::init()
{
    if (initialised) {
        LOG(ERROR) << "MarketManager已经初始化";
        return;
    }
    initialised = true;
    // Queued, so the slots run on the worker thread whichever thread emits the signals.
    connect(this, &MarketManager::signalStartQuote, this, &MarketManager::slotStartQuote,
            Qt::QueuedConnection);
    connect(this, &MarketManager::signalStopQuote, this, &MarketManager::slotStopQuote,
            Qt::QueuedConnection);
    // Must be called on the thread the manager currently belongs to, since Qt lets an object be
    // pushed to another thread but not pulled from one. It precedes start() so that the thread's
    // event loop finds the manager already its own.
    moveToThread(&workerThread);
    workerThread.start();
}

MarketManager::MarketManagerStatus MarketManager::getStatus() const
{
    return innerConnection->status();
}

MarketManager::MarketManagerStatus MarketManager::getOuterStatus() const
{
    return outerConnection->status();
}

qint32 MarketManager::getSessionId() const
{
    return innerConnection->sessionId();
}

qint32 MarketManager::getOuterSessionId() const
{
    return outerConnection->sessionId();
}

QString MarketManager::getTradingDay() const
{
    return innerConnection->tradingDay();
}

QString MarketManager::getOuterTradingDay() const
{
    return outerConnection->tradingDay();
}

// Gives the notice for a session boundary; status 0 is worded by the hour. Status 0 at 8 gives
// "即将开始交易", at 20 "夜盘即将开始交易", and status 1 gives the end-of-trading text at any hour. Other
// statuses give an empty string, which the caller takes as nothing to announce.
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
    QSettings settings(DataFolderFile::pathToOpen(configPath), QSettings::IniFormat);
    // Has to come before the first value() call, because the codec applies to how the file's text
    // is read.
    settings.setIniCodec("UTF-8");
    // Trimmed first, so an entry of spaces only falls back to the default just as a missing one
    // does.
    const QString segment = settings.value(QStringLiteral("Market/TokenSegment")).toString().trimmed();
    return segment.isEmpty() ? QString::fromLatin1(defaultTokenSegment) : segment;
}

void MarketManager::slotStartQuote(const QString &host, int port)
{
    listenersReleased = false;
    const int current = getStatus();
    // Only the domestic status decides whether a start is accepted. slotStopQuote resets it to
    // Init, one of the three states that pass.
    if (current != MarketManagerStatus_Init && current != MarketManagerStatus_Failed
        && current != MarketManagerStatus_Disconnected) {
        LOG(ERROR) << QStringLiteral("行情管理器已经处于连接状态[%1]。无需再次连接").arg(current);
        return;
    }
    // Only the domestic connection takes its address from the caller. The port must fit in 16
    // bits, as the cast keeps no more.
    innerConnection->setServer(host, quint16(port));

    // The token requests run on pool tasks: a stop while one is out wins
    // over its answer (MarketConnection).
    innerConnection->stop();
    innerConnection->start();
    if (outerMarketEnabled) {
        outerConnection->start();
        outerConnection->startPeriodCheck();
    }
    innerConnection->startPeriodCheck();
}

void MarketManager::slotStopQuote()
{
    teardownOnThread();
    // Set after the connections are stopped, so Init is the status that remains whatever stopping
    // them reported.
    innerConnection->setStatus(MarketManagerStatus_Init);
    outerConnection->setStatus(MarketManagerStatus_Init);
    clearAllQuoteListeners();
    listenersReleased = true;
    // Only asks the event loop to end; the thread finishes after this slot has returned, and
    // teardownOnThread then runs once more.
    workerThread.quit();
}

std::unique_ptr<MarketMessageBase> MarketManager::createMessageByOpCode(int opCode) const
{
    return innerConnection->createMessageByOpCode(opCode);
}

std::unique_ptr<MarketMessageBase> MarketManager::createOuterMessageByOpCode(int opCode) const
{
    return outerConnection->createMessageByOpCode(opCode);
}

// Owns the message for the length of the call, so handlers may use it but must not keep its
// address. Both servers use the same operation codes with different classes, hence the choice by
// outer before each cast; a message of an unexpected class is dropped without a log entry. The
// result is false on every path.
bool MarketManager::processMessageFromConnection(std::unique_ptr<MarketMessageBase> owned, bool outer)
{
    MarketMessageBase *message = owned.get();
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
    // Accepted without action; without this case the push would be logged as an unknown operation
    // code.
    case MarketPushInstrumentStatusMessage::operationCode:
        break;
    case MarketPushProductTradeStatusMessage::operationCode:
        processTradeStatusPush(message, outer);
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
    return false;
}

void MarketManager::processTradeStatusPush(MarketMessageBase *message, bool outer)
{
    // Stays empty when the cast fails, so the loop below then does nothing.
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

// Takes no ownership: the message is passed on by reference and remains the caller's. A null
// message returns false; otherwise the result is the connection's.
bool MarketManager::sendMessage(MarketMessageBase *message, bool outer)
{
    if (!message)
        return false;
    return connectionOf(outer).sendMessage(*message);
}

// A template so that the domestic and overseas push classes, chosen by the casts above, share one
// path. Keep the definition in the same source file as those callers, where it is instantiated.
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

// The first login of a server loads its reference data; a later one, such as after a dropped
// connection, finds the data loaded and only resumes. Each server has its own flag, so one can
// resume while the other still loads.
void MarketManager::onLoggedIn(bool outer)
{
    if (outer ? outerDataLoaded : innerDataLoaded)
        resumeAfterLogin(outer);
    else
        loadReferenceDataAfterLogin(outer);
}

void MarketManager::resumeAfterLogin(bool outer)
{
    // Registrations are restored before the status turns Ready, and views are asked to refresh
    // only after both.
    reregisterQuotes(outer);
    connectionOf(outer).setStatus(MarketManagerStatus_Ready);
    emit signalNeedRefreshQd();
}

// Acts only on a load recorded as failed, so a login signal that arrives while a load is in
// another state does not start a second one beside it.
void MarketManager::retryFailedLoad(bool outer)
{
    if ((outer ? outerLoad : innerLoad) != LoadFailed)
        return;
    LOG(INFO) << (outer ? "OUTER重新加载基础数据" : "重新加载基础数据");
    loadReferenceDataAfterLogin(outer);
}
