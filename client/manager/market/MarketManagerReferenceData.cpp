// The reference-data load of MarketManager: after the first login of a
// connection (and after every instrument-refresh push) the lists of that
// market are fetched over HTTP and handed to the reference-data managers; the
// connection becomes ready only when every step has succeeded.
//
// Threads: every request runs on a thread of the global QThreadPool
// (getInstrumentListsTask, the pool tasks of runListSteps and of the outer
// instrument list), which reads nothing of the manager: the sessions are read
// before it starts and its answer comes back through the manager's posted
// calls. Everything else runs on the manager's thread, which never waits for
// a server, so its connections' frames and heartbeats keep running while a
// load is out. allInstruments is only touched under allInstrumentsMutex.
#include "manager/market/MarketManager.h"

#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketConnection.h"
#include "manager/market/MarketExchangeManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/market/QuoteRegistSlot.h"
#include "manager/market/QuoteSlotTable.h"
#include "message/market/MarketGetContinuousMainInstrumentMessage.h"
#include "message/market/MarketGetExchangeMessage.h"
#include "message/market/MarketGetInstrumentMessage.h"
#include "message/market/MarketGetMainInstrumentMessage.h"
#include "message/market/MarketGetNightInstrumentMessage.h"
#include "message/market/MarketGetOptionProductMessage.h"
#include "message/market/MarketGetOuterExchangeMessage.h"
#include "message/market/MarketGetOuterInstrumentMessage.h"
#include "message/market/MarketGetOuterMainInstrumentMessage.h"
#include "message/market/MarketGetOuterProductMessage.h"
#include "message/market/MarketGetProductMessage.h"
#include "message/market/HttpCommUtil.h"
#include "util/PooledTask.h"
#include "util/PostedCalls.h"

#include <QFutureInterface>
#include <QStringList>

#include <easylogging++.h>

#include <memory>
#include <mutex>

namespace {

// The texts of one request of a load: shown before it, shown after its
// success, logged (with the server's message) and shown on its failure.
struct StepTexts
{
    QString progress;
    QString done;
    QString logFailure;
    QString failure;
};

} // namespace

// One request of a load. Success is the reply's result alone; the reply's
// lists then go to the managers through `apply`, on the manager's thread.
struct MarketListStep
{
    QString progress;
    QString done;
    QString logFailure;
    QString failure;
    // A pool task, given the session read on the manager's thread.
    std::function<std::shared_ptr<MarketMessageBase>(int session)> request;
    std::function<void(const MarketMessageBase &reply)> apply;
};

namespace {

template <class Request, class Apply>
MarketListStep listStep(const StepTexts &texts, Request request, Apply apply)
{
    using Message = typename decltype(request(0))::element_type;
    MarketListStep step;
    step.progress = texts.progress;
    step.done = texts.done;
    step.logFailure = texts.logFailure;
    step.failure = texts.failure;
    step.request = [request](int session) { return std::shared_ptr<MarketMessageBase>(request(session).release()); };
    step.apply = [apply](const MarketMessageBase &reply) { apply(static_cast<const Message &>(reply)); };
    return step;
}

QList<InstrumentModel> instrumentsOfMarket(const QList<InstrumentModel> &instruments, bool outer)
{
    QList<InstrumentModel> market;
    for (const InstrumentModel &instrument : instruments) {
        if (instrument.outer == outer)
            market.append(instrument);
    }
    return market;
}

// The inner market's lists after its instruments, in order.
QList<MarketListStep> innerListSteps(MarketInstrumentManager *instrumentManager)
{
    MarketProductManager *productManager = MarketProductManager::instance();
    return {
        listStep({QStringLiteral("正在获取品种一览"), QStringLiteral("获取合约品种一览完毕"),
                  QStringLiteral("获取品种一览失败"), QStringLiteral("获取合约品种一览失败")},
                 [](int session) { return HttpCommUtil::getProductList(session); },
                 [productManager](const MarketGetProductMessage &reply) { productManager->setProducts(reply.productList); }),
        listStep({QStringLiteral("正在获取期权品种一览"), QStringLiteral("获取期权合约品种一览完毕"),
                  QStringLiteral("获取期权品种一览失败"), QStringLiteral("获取期权合约品种一览失败")},
                 [](int session) { return HttpCommUtil::getOptionProductList(session); },
                 [productManager](const MarketGetOptionProductMessage &reply) {
                     productManager->setProducts(reply.optionProductList);
                 }),
        listStep({QStringLiteral("正在获取交易所一览"), QStringLiteral("获取交易所一览完毕"),
                  QStringLiteral("获取交易所一览失败"), QStringLiteral("获取交易所一览失败")},
                 [](int session) { return HttpCommUtil::getExchangeList(session); },
                 [](const MarketGetExchangeMessage &reply) {
                     MarketExchangeManager::instance()->setExchanges(reply.exchangeList);
                 }),
        listStep({QStringLiteral("正在获取主力/次主力合约一览"), QStringLiteral("获取主力/次主力合约一览完毕"),
                  QStringLiteral("获取主力/次主力合约一览失败"), QStringLiteral("获取主力/次主力合约一览失败")},
                 [](int session) { return HttpCommUtil::getMainInstrumentList(session); },
                 [instrumentManager](const MarketGetMainInstrumentMessage &reply) {
                     instrumentManager->setMainInstruments(reply.mainInstrument, false);
                     instrumentManager->setSubMainInstruments(reply.submainInstrument, false);
                 }),
        listStep({QStringLiteral("正在获取夜盘一览"), QStringLiteral("获取夜盘一览完毕"),
                  QStringLiteral("获取夜盘合约一览失败"), QStringLiteral("获取夜盘合约一览失败")},
                 [](int session) { return HttpCommUtil::getNightInstrumentList(session); },
                 [instrumentManager](const MarketGetNightInstrumentMessage &reply) {
                     instrumentManager->setNightInstruments(reply.nightInstrument);
                 }),
        listStep({QStringLiteral("正在获取主连一览"), QStringLiteral("获取主连一览完毕"),
                  QStringLiteral("获取主连合约一览失败"), QStringLiteral("获取主连合约一览失败")},
                 [](int session) { return HttpCommUtil::getContinuousMainInstrumentList(session); },
                 [instrumentManager](const MarketGetContinuousMainInstrumentMessage &reply) {
                     instrumentManager->setContinuousMainInstruments(reply.continuousMainInstrument);
                 }),
    };
}

// The overseas market's lists after its instruments, in order.
QList<MarketListStep> outerListSteps(MarketInstrumentManager *instrumentManager)
{
    return {
        listStep({QStringLiteral("正在获取外盘品种一览"), QStringLiteral("获取外盘合约品种一览完毕"),
                  QStringLiteral("获取OUTER品种一览失败"), QStringLiteral("获取外盘品种一览失败")},
                 [](int session) { return HttpCommUtil::getOuterProductList(session); },
                 [](const MarketGetOuterProductMessage &reply) {
                     MarketProductManager::instance()->setProducts(reply.productList);
                 }),
        listStep({QStringLiteral("正在获取外盘交易所一览"), QStringLiteral("获取外盘交易所一览完毕"),
                  QStringLiteral("获取OUTER交易所一览失败"), QStringLiteral("获取外盘交易所一览失败")},
                 [](int session) { return HttpCommUtil::getOuterExchangeList(session); },
                 [](const MarketGetOuterExchangeMessage &reply) {
                     MarketExchangeManager::instance()->setExchanges(reply.exchangeList);
                 }),
        listStep({QStringLiteral("正在获取主力/次主力合约一览"), QStringLiteral("获取主力/次主力合约一览完毕"),
                  QStringLiteral("获取主力/次主力合约一览失败"), QStringLiteral("获取主力/次主力合约一览失败")},
                 [](int session) { return HttpCommUtil::getOuterMainInstrumentList(session); },
                 [instrumentManager](const MarketGetOuterMainInstrumentMessage &reply) {
                     instrumentManager->setMainInstruments(reply.mainInstrument, true);
                     instrumentManager->setSubMainInstruments(reply.submainInstrument, true);
                 }),
    };
}

} // namespace

void MarketManager::loadReferenceDataAfterLogin(bool outer)
{
    // The load completes later, in finishLoad.
    if (outer) {
        outerLoad = LoadRunning;
        ++outerLoadRun;
        prepareAllOuterDataAfterLogin();
    } else {
        innerLoad = LoadRunning;
        ++innerLoadRun;
        threadGetInstrument();
    }
}

void MarketManager::runListSteps(bool outer, QList<MarketListStep> steps, std::function<void(bool loaded)> done)
{
    if (steps.isEmpty()) {
        done(true);
        return;
    }
    const MarketListStep step = steps.takeFirst();
    emit signalMarketManagerInit(step.progress);
    const int session = outer ? getOuterSessionId() : getSessionId();
    const quint64 run = outer ? outerLoadRun : innerLoadRun;
    const PostedCalls::Poster toManager = calls->poster();
    // `this` is used only by the posted call, which runs while the manager
    // lives.
    PooledTask::start([this, step, steps, done, session, run, outer, toManager] {
        const std::shared_ptr<MarketMessageBase> reply = step.request(session);
        toManager([this, step, steps, done, reply, run, outer] {
            // A load started since then owns the lists.
            if (run != (outer ? outerLoadRun : innerLoadRun))
                return;
            if (reply->result != 0) {
                LOG(ERROR) << step.logFailure << " " << reply->message;
                emit signalMarketManagerInit(step.failure);
                done(false);
                return;
            }
            step.apply(*reply);
            emit signalMarketManagerInit(step.done);
            runListSteps(outer, steps, done);
        });
    });
}

void MarketManager::finishLoad(bool outer, bool loaded, quint64 loadEpoch)
{
    LoadState &state = outer ? outerLoad : innerLoad;
    if (!loaded) {
        state = LoadFailed;
        return;
    }
    bool &dataLoaded = outer ? outerDataLoaded : innerDataLoaded;
    if (dataLoaded) {
        reregisterQuotes(outer);
        emit signalNeedRefreshQd();
    } else {
        MarketInstrumentManager::instance()->loadCustomInstruments();
    }
    dataLoaded = true;
    emit signalMarketManagerInit(outer ? QStringLiteral("外盘初始化完毕,正在初始化行情")
                                       : QStringLiteral("初始化完毕,正在构建界面"));
    connectionOf(outer).setReadyAfterLoad(loadEpoch);
    state = LoadDone;
}

void MarketManager::refreshInstrumentLists(bool outer)
{
    LOG(INFO) << (outer ? "outer合约列表变化，重新初始化合约" : "合约列表变化，重新初始化合约");
    loadReferenceDataAfterLogin(outer);
    emit signalMarketPushInstrumentRefresh();
}

void MarketManager::threadGetInstrument()
{
    emit signalMarketManagerInit(QStringLiteral("正在获取合约一览"));
    QFuture<void> running = instrumentLoadWatcher->future();
    running.cancel();
    running.waitForFinished();
    {
        // The overseas instruments stay: they come only from the outer load.
        std::lock_guard<std::mutex> lock(allInstrumentsMutex);
        allInstruments = instrumentsOfMarket(allInstruments, true);
    }
    instrumentLoadFailed = false;
    innerLoadEpoch = innerConnection->epoch();

    // QFutureInterface instead of QtConcurrent::run: the same watched future
    // without another Qt module in this library.
    QFutureInterface<void> task;
    task.reportStarted();
    instrumentLoadWatcher->setFuture(task.future());
    PooledTask::start([this, task]() mutable {
        if (!task.isCanceled())
            getInstrumentListsTask();
        task.reportFinished();
    });
}

void MarketManager::getInstrumentListsTask()
{
    const qint32 session = getSessionId();
    // All four are asked for whatever the earlier ones answered; they stand
    // or fall together.
    const std::unique_ptr<MarketGetInstrumentMessage> typed[] = {
        HttpCommUtil::getInstrumentList(session, 0),
        HttpCommUtil::getInstrumentList(session, 1),
        HttpCommUtil::getInstrumentList(session, 2),
    };
    const std::unique_ptr<MarketGetContinuousMainInstrumentMessage> continuousMain =
        HttpCommUtil::getContinuousMainInstrumentList(session);

    bool failed = continuousMain->result != 0;
    QStringList messages;
    for (const auto &reply : typed) {
        failed = failed || reply->result != 0;
        messages << reply->message;
    }
    messages << continuousMain->message;
    if (failed) {
        LOG(ERROR) << "获取合约一览失败 " << messages.join(QLatin1Char(' '));
        instrumentLoadFailed = true;
        return;
    }

    QList<InstrumentModel> inner;
    for (const auto &reply : typed)
        inner.append(reply->instrumentList);
    inner.append(continuousMain->continuousMainInstrument);
    std::lock_guard<std::mutex> lock(allInstrumentsMutex);
    allInstruments = inner + allInstruments;
}

void MarketManager::applyAllInstruments()
{
    std::lock_guard<std::mutex> lock(allInstrumentsMutex);
    MarketInstrumentManager *instrumentManager = MarketInstrumentManager::instance();
    instrumentManager->setInstruments(allInstruments);

    // A slot keeps its id; only the listeners of an instrument that is no
    // longer listed leave.
    const QMap<QString, InstrumentModel> listed = instrumentManager->instruments();
    const int assigned = quoteSlots.count();
    for (int n = 0; n < assigned; ++n) {
        QuoteRegistSlot &slot = quoteSlots.at(n);
        if (slot.active.load() && !listed.contains(slot.instrumentID))
            slot.clearListeners();
    }

    int withoutSlot = 0;
    for (const InstrumentModel &instrument : qAsConst(allInstruments)) {
        if (quoteSlots.assign(instrument.instrumentID) < 0)
            ++withoutSlot;
    }
    if (withoutSlot > 0)
        LOG(ERROR) << QStringLiteral("行情槽位已满(%1个)，%2个合约没有行情槽位")
                          .arg(QuoteSlotTable::capacity)
                          .arg(withoutSlot);
}

void MarketManager::prepareAllDataAfterLogin()
{
    const QString listFailure = QStringLiteral("获取合约一览失败");
    bool empty = false;
    {
        std::lock_guard<std::mutex> lock(allInstrumentsMutex);
        empty = instrumentsOfMarket(allInstruments, false).isEmpty();
    }
    if (instrumentLoadFailed || empty) {
        if (!instrumentLoadFailed)
            LOG(ERROR) << listFailure;
        emit signalMarketManagerInit(listFailure);
        innerLoad = LoadFailed;
        return;
    }
    applyAllInstruments();

    MarketInstrumentManager *instrumentManager = MarketInstrumentManager::instance();
    const QList<InstrumentModel> combinations = instrumentManager->getCombinationInstruments();
    if (!combinations.isEmpty()) {
        LOG(INFO) << QStringLiteral("开始设置组合合约信息，共获得了%1条组合合约").arg(combinations.size());
        MarketCombinationManager::instance()->setCombinationInstrumentModel(combinations);
    }
    emit signalMarketManagerInit(QStringLiteral("获取合约一览完毕"));
    const quint64 loadEpoch = innerLoadEpoch;
    runListSteps(false, innerListSteps(instrumentManager),
                 [this, loadEpoch](bool loaded) { finishLoad(false, loaded, loadEpoch); });
}

void MarketManager::prepareAllOuterDataAfterLogin()
{
    const quint64 loadEpoch = outerConnection->epoch();
    emit signalMarketManagerInit(QStringLiteral("正在获取外盘合约一览"));
    const int session = getOuterSessionId();
    const quint64 run = outerLoadRun;
    const PostedCalls::Poster toManager = calls->poster();
    // `this` is used only by the posted call, which runs while the manager
    // lives.
    PooledTask::start([this, session, run, loadEpoch, toManager] {
        const std::shared_ptr<MarketGetOuterInstrumentMessage> reply(HttpCommUtil::getOuterInstrumentList(session));
        toManager([this, reply, run, loadEpoch] {
            if (run == outerLoadRun)
                outerInstrumentsArrived(*reply, loadEpoch);
        });
    });
}

void MarketManager::outerInstrumentsArrived(const MarketGetOuterInstrumentMessage &reply, quint64 loadEpoch)
{
    const QString listLogFailure = QStringLiteral("获取OUTER合约一览失败");
    // A failed overseas list is skipped: the load goes on with what the
    // earlier loads listed.
    if (reply.result != 0)
        LOG(ERROR) << listLogFailure << " " << reply.message;
    bool empty = false;
    {
        std::lock_guard<std::mutex> lock(allInstrumentsMutex);
        if (reply.result == 0)
            allInstruments = instrumentsOfMarket(allInstruments, false) + reply.instrumentList;
        empty = allInstruments.isEmpty();
    }
    if (empty) {
        LOG(ERROR) << listLogFailure;
        emit signalMarketManagerInit(QStringLiteral("获取外盘合约一览失败"));
        outerLoad = LoadFailed;
        return;
    }
    applyAllInstruments();
    runListSteps(true, outerListSteps(MarketInstrumentManager::instance()),
                 [this, loadEpoch](bool loaded) { finishLoad(true, loaded, loadEpoch); });
}
