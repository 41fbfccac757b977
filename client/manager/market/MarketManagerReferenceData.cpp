// The reference-data load of MarketManager: after the first login of a
// connection (and after every instrument-refresh push) the lists of that
// market are fetched over HTTP and handed to the reference-data managers; the
// connection becomes ready only when every step has succeeded.
//
// Threads: getInstrumentListsTask runs on a thread of the global QThreadPool;
// everything else here runs on the manager's thread, which keeps serving its
// sockets and timers while a request waits in its local event loop, so an
// outer load may run in the middle of an inner one. allInstruments is only
// touched under allInstrumentsMutex, and never while a request waits.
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

// One request of a load. Success is the reply's result alone; the reply's
// lists then go to the managers through `apply`.
template <class Request, class Apply>
bool runStep(MarketManager *manager, const StepTexts &texts, Request request, Apply apply)
{
    emit manager->signalMarketManagerInit(texts.progress);
    const auto reply = request();
    if (reply->result != 0) {
        LOG(ERROR) << texts.logFailure << " " << reply->message;
        emit manager->signalMarketManagerInit(texts.failure);
        return false;
    }
    apply(*reply);
    emit manager->signalMarketManagerInit(texts.done);
    return true;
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

// The inner market's lists after its instruments, in order; false at the
// first that fails.
bool loadInnerLists(MarketManager *manager, MarketInstrumentManager *instrumentManager)
{
    MarketProductManager *productManager = MarketProductManager::instance();
    return runStep(manager,
                   {QStringLiteral("正在获取品种一览"), QStringLiteral("获取合约品种一览完毕"),
                    QStringLiteral("获取品种一览失败"), QStringLiteral("获取合约品种一览失败")},
                   [manager] { return HttpCommUtil::getProductList(manager->getSessionId()); },
                   [productManager](const MarketGetProductMessage &reply) {
                       productManager->setProducts(reply.productList);
                   })
        && runStep(manager,
                   {QStringLiteral("正在获取期权品种一览"), QStringLiteral("获取期权合约品种一览完毕"),
                    QStringLiteral("获取期权品种一览失败"), QStringLiteral("获取期权合约品种一览失败")},
                   [manager] { return HttpCommUtil::getOptionProductList(manager->getSessionId()); },
                   [productManager](const MarketGetOptionProductMessage &reply) {
                       productManager->setProducts(reply.optionProductList);
                   })
        && runStep(manager,
                   {QStringLiteral("正在获取交易所一览"), QStringLiteral("获取交易所一览完毕"),
                    QStringLiteral("获取交易所一览失败"), QStringLiteral("获取交易所一览失败")},
                   [manager] { return HttpCommUtil::getExchangeList(manager->getSessionId()); },
                   [](const MarketGetExchangeMessage &reply) {
                       MarketExchangeManager::instance()->setExchanges(reply.exchangeList);
                   })
        && runStep(manager,
                   {QStringLiteral("正在获取主力/次主力合约一览"), QStringLiteral("获取主力/次主力合约一览完毕"),
                    QStringLiteral("获取主力/次主力合约一览失败"), QStringLiteral("获取主力/次主力合约一览失败")},
                   [manager] { return HttpCommUtil::getMainInstrumentList(manager->getSessionId()); },
                   [instrumentManager](const MarketGetMainInstrumentMessage &reply) {
                       instrumentManager->setMainInstruments(reply.mainInstrument, false);
                       instrumentManager->setSubMainInstruments(reply.submainInstrument, false);
                   })
        && runStep(manager,
                   {QStringLiteral("正在获取夜盘一览"), QStringLiteral("获取夜盘一览完毕"),
                    QStringLiteral("获取夜盘合约一览失败"), QStringLiteral("获取夜盘合约一览失败")},
                   [manager] { return HttpCommUtil::getNightInstrumentList(manager->getSessionId()); },
                   [instrumentManager](const MarketGetNightInstrumentMessage &reply) {
                       instrumentManager->setNightInstruments(reply.nightInstrument);
                   })
        && runStep(manager,
                   {QStringLiteral("正在获取主连一览"), QStringLiteral("获取主连一览完毕"),
                    QStringLiteral("获取主连合约一览失败"), QStringLiteral("获取主连合约一览失败")},
                   [manager] { return HttpCommUtil::getContinuousMainInstrumentList(manager->getSessionId()); },
                   [instrumentManager](const MarketGetContinuousMainInstrumentMessage &reply) {
                       instrumentManager->setContinuousMainInstruments(reply.continuousMainInstrument);
                   });
}

} // namespace

void MarketManager::loadReferenceDataAfterLogin(bool outer)
{
    if (outer) {
        outerLoad = LoadRunning;
        outerLoad = prepareAllOuterDataAfterLogin() > 0 ? LoadDone : LoadFailed;
    } else {
        // The load completes later, in prepareAllDataAfterLogin.
        innerLoad = LoadRunning;
        threadGetInstrument();
    }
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

int MarketManager::prepareAllDataAfterLogin()
{
    const QString listFailure = QStringLiteral("获取合约一览失败");
    if (instrumentLoadFailed) {
        emit signalMarketManagerInit(listFailure);
        return -1;
    }
    bool empty = false;
    {
        std::lock_guard<std::mutex> lock(allInstrumentsMutex);
        empty = instrumentsOfMarket(allInstruments, false).isEmpty();
    }
    if (empty) {
        LOG(ERROR) << listFailure;
        emit signalMarketManagerInit(listFailure);
        return -1;
    }
    applyAllInstruments();

    MarketInstrumentManager *instrumentManager = MarketInstrumentManager::instance();
    const QList<InstrumentModel> combinations = instrumentManager->getCombinationInstruments();
    if (!combinations.isEmpty()) {
        LOG(INFO) << QStringLiteral("开始设置组合合约信息，共获得了%1条组合合约").arg(combinations.size());
        MarketCombinationManager::instance()->setCombinationInstrumentModel(combinations);
    }
    emit signalMarketManagerInit(QStringLiteral("获取合约一览完毕"));

    if (!loadInnerLists(this, instrumentManager))
        return -1;

    if (innerDataLoaded) {
        reregisterQuotes(false);
        emit signalNeedRefreshQd();
    } else {
        instrumentManager->loadCustomInstruments();
    }
    innerDataLoaded = true;
    emit signalMarketManagerInit(QStringLiteral("初始化完毕,正在构建界面"));
    innerConnection->setReadyAfterLoad(innerLoadEpoch);
    return 1;
}

int MarketManager::prepareAllOuterDataAfterLogin()
{
    const quint64 loadEpoch = outerConnection->epoch();
    emit signalMarketManagerInit(QStringLiteral("正在获取外盘合约一览"));
    const QString listLogFailure = QStringLiteral("获取OUTER合约一览失败");
    const std::unique_ptr<MarketGetOuterInstrumentMessage> reply =
        HttpCommUtil::getOuterInstrumentList(getOuterSessionId());
    // A failed overseas list is skipped: the load goes on with what the
    // earlier loads listed.
    if (reply->result != 0)
        LOG(ERROR) << listLogFailure << " " << reply->message;
    bool empty = false;
    {
        std::lock_guard<std::mutex> lock(allInstrumentsMutex);
        if (reply->result == 0)
            allInstruments = instrumentsOfMarket(allInstruments, false) + reply->instrumentList;
        empty = allInstruments.isEmpty();
    }
    if (empty) {
        LOG(ERROR) << listLogFailure;
        emit signalMarketManagerInit(QStringLiteral("获取外盘合约一览失败"));
        return -1;
    }
    applyAllInstruments();

    MarketInstrumentManager *instrumentManager = MarketInstrumentManager::instance();
    const bool loaded =
        runStep(this,
                {QStringLiteral("正在获取外盘品种一览"), QStringLiteral("获取外盘合约品种一览完毕"),
                 QStringLiteral("获取OUTER品种一览失败"), QStringLiteral("获取外盘品种一览失败")},
                [this] { return HttpCommUtil::getOuterProductList(getOuterSessionId()); },
                [](const MarketGetOuterProductMessage &reply) {
                    MarketProductManager::instance()->setProducts(reply.productList);
                })
        && runStep(this,
                   {QStringLiteral("正在获取外盘交易所一览"), QStringLiteral("获取外盘交易所一览完毕"),
                    QStringLiteral("获取OUTER交易所一览失败"), QStringLiteral("获取外盘交易所一览失败")},
                   [this] { return HttpCommUtil::getOuterExchangeList(getOuterSessionId()); },
                   [](const MarketGetOuterExchangeMessage &reply) {
                       MarketExchangeManager::instance()->setExchanges(reply.exchangeList);
                   })
        && runStep(this,
                   {QStringLiteral("正在获取主力/次主力合约一览"), QStringLiteral("获取主力/次主力合约一览完毕"),
                    QStringLiteral("获取主力/次主力合约一览失败"), QStringLiteral("获取主力/次主力合约一览失败")},
                   [this] { return HttpCommUtil::getOuterMainInstrumentList(getOuterSessionId()); },
                   [instrumentManager](const MarketGetOuterMainInstrumentMessage &reply) {
                       instrumentManager->setMainInstruments(reply.mainInstrument, true);
                       instrumentManager->setSubMainInstruments(reply.submainInstrument, true);
                   });
    if (!loaded)
        return -1;

    if (outerDataLoaded) {
        reregisterQuotes(true);
        emit signalNeedRefreshQd();
    } else {
        instrumentManager->loadCustomInstruments();
    }
    outerDataLoaded = true;
    emit signalMarketManagerInit(QStringLiteral("外盘初始化完毕,正在初始化行情"));
    outerConnection->setReadyAfterLoad(loadEpoch);
    return 1;
}
