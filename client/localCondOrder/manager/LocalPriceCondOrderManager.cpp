#include "localCondOrder/manager/LocalPriceCondOrderManager.h"

#include "db/LocalDBManager.h"
#include "localCondOrder/manager/AutoStopOrderPlanner.h"
#include "localCondOrder/manager/CondOrderFireCheck.h"
#include "localCondOrder/manager/PriceCondFiringPlanner.h"
#include "localCondOrder/manager/PriceCondTriggerRule.h"
#include "manager/trade/TradingLoginState.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandBase.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/EngineOrderRegistry.h"
#include "manager/trade/TraderDataManager.h"
#include "message/market/MarketMessageBase.h"
#include "util/CustomNoUtil.h"
#include "util/LogManager.h"
#include "util/PopupManage.h"
#include "util/SingletonHolder.h"

#include <QDateTime>
#include <QDebug>
#include <QThread>
#include <QTimer>

#include <easylogging++.h>

#include <algorithm>
#include <cmath>

namespace {

const QString engineName = QStringLiteral("价格条件单");

QString threadIdText()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

} // namespace

LocalPriceCondOrderManager *LocalPriceCondOrderManager::instance()
{
    return SingletonHolder<LocalPriceCondOrderManager>::get(ExitOrder::LocalPriceCondOrderManagerPlace);
}

LocalPriceCondOrderManager::LocalPriceCondOrderManager()
    : LocalPriceCondOrderManager(Services())
{
}

LocalPriceCondOrderManager::LocalPriceCondOrderManager(Services services)
    : deregisterAtEnd(services.market || services.registrar)
    , services(std::move(services))
{
    qRegisterMetaType<InstrumentQuoteModel>("InstrumentQuoteModel");
    qRegisterMetaType<LocalPriceCondOrderModel>("LocalPriceCondOrderModel");
    qRegisterMetaType<QList<LocalPriceCondOrderModel>>("QList<LocalPriceCondOrderModel>");
    qRegisterMetaType<LocalCondOrderState>("LocalCondOrderState");
    qRegisterMetaType<QuoteServerStatusModel>("QuoteServerStatusModel");
    qRegisterMetaType<LOCTradeHedgeType>("LOCTradeHedgeType");
    qRegisterMetaType<LOCTradeDirectionType>("LOCTradeDirectionType");
    qRegisterMetaType<LOCOrderModel>("LOCOrderModel");
    qRegisterMetaType<OrderModelChangeType>("OrderModelChangeType");
    qRegisterMetaType<LOCRtnErrOrderType>("LOCRtnErrOrderType");
    if (!this->services.ownedElsewhere) {
        this->services.ownedElsewhere = [](const QString &tradeId, int orderRef) {
            return EngineOrderRegistry::instance().ownerOf(tradeId, orderRef) != EngineOrderRegistry::Owner_None;
        };
    }
}

LocalPriceCondOrderManager::~LocalPriceCondOrderManager()
{
    inbox.close();
    // No slot may run while the members go.
    stopOwnThread();
    // A source that outlives this engine must not keep calling it. (The
    // process-wide market-data manager is deleted before this engine at
    // exit, its listener lists with it.)
    // Registrations still waiting in the closed inbox never went out.
    if (deregisterAtEnd && services.registrar && !registeredInstruments.isEmpty()) {
        const QStringList ids = registeredInstruments.values();
        services.registrar(this, QuoteRegistType_DeregistSimple, false, ids, [](MarketMessageBase *) {});
    }
}

MarketInstrumentManager &LocalPriceCondOrderManager::instrumentTable() const
{
    return services.instruments ? *services.instruments : *MarketInstrumentManager::instance();
}

MarketProductManager &LocalPriceCondOrderManager::productTable() const
{
    return services.products ? *services.products : *MarketProductManager::instance();
}

TraderDataManager &LocalPriceCondOrderManager::traderData() const
{
    return services.traders ? *services.traders : *TraderDataManager::instance();
}

void LocalPriceCondOrderManager::init()
{
    if (initialized) {
        LOG(ERROR) << "LocalPriceCondOrderManager已经初始化";
        return;
    }
    LOG(DEBUG) << "LocalPriceCondOrderManager::init_ThreadID:" << threadIdText();
    initialized = true;
    resolveServices();
    connectRequests();
    if (services.tradeEngine)
        connectTradeEngine(services.tradeEngine);
    moveToOwnThread();
}

void LocalPriceCondOrderManager::resolveServices()
{
    // The process-wide engine's sources are the process-wide managers, all
    // created here on the GUI thread.
    if (!services.market && (!services.registrar || !services.tradingDay))
        services.market = MarketManager::instance();
    if (!services.tradeEngine && (!services.insert || !services.cancel))
        services.tradeEngine = LOCTradeProcessManager::instance();
    if (!services.registrar) {
        MarketManager *market = services.market;
        services.registrar = [market](IQuoteDataListener *listener, QuoteRegistType type, bool snapshot,
                                      QStringList ids, MarketManager::RegistCallback callback) {
            return market->registQuote(listener, type, snapshot, ids, std::move(callback));
        };
    }
    if (!services.tradingDay) {
        MarketManager *market = services.market;
        services.tradingDay = [market] { return market->getTradingDay(); };
    }
    if (!services.brokerDay) {
        LOCTradeProcessManager *engine = services.tradeEngine;
        services.brokerDay = [engine](const QString &tradeId) { return engine ? engine->tradingDayOf(tradeId) : 0; };
    }
    if (!services.insert) {
        LOCTradeProcessManager *engine = services.tradeEngine;
        services.insert = [engine](const QString &tradeId, const QString &instrumentId,
                                   LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price,
                                   int volume, int orderRef, LOCTradeOrderPriceType priceType,
                                   LOCTradeHedgeType hedge, LOCTradeCommandCallback callback) {
            engine->reqOrderInsert(tradeId, instrumentId, direction, offset, price, volume, orderRef, priceType,
                                   hedge, std::move(callback));
        };
    }
    if (!services.cancel) {
        LOCTradeProcessManager *engine = services.tradeEngine;
        services.cancel = [engine](const QString &tradeId, const QString &orderKey,
                                   LOCTradeCommandCallback callback) {
            engine->reqOrderAction(tradeId, orderKey, std::move(callback));
        };
    }
    if (!services.loggedIn)
        services.loggedIn = &TradingLoginState::isLoggedIn;
}

void LocalPriceCondOrderManager::connectRequests()
{
    // Every entry hands its arguments over through the inbox. The
    // connections hold a poster, not the engine: one still running on
    // another thread while the engine goes finds it closed.
    const EngineInbox::Poster post = inbox.poster();
    connect(this, &LocalPriceCondOrderManager::signalStartPriceCondOrder, this,
            [this, post] { post([this] { slotStartPriceCondOrder(); }); }, Qt::DirectConnection);
    connect(this, &LocalPriceCondOrderManager::signalInstrumentSimpleQuoteReceived, this,
            [this, post](InstrumentQuoteModel quote) { post([this, quote] { slotInstrumentSimpleQuoteReceived(quote); }); },
            Qt::DirectConnection);
    connect(this, &LocalPriceCondOrderManager::signalAddLocalPriceCondOrderModel, this,
            [this, post](LocalPriceCondOrderModel order) { post([this, order] { addLocalPriceCondOrderModelSlot(order); }); },
            Qt::DirectConnection);
    connect(this, &LocalPriceCondOrderManager::signalUpdateLocalPriceCondOrderModel, this,
            [this, post](LocalPriceCondOrderModel order) {
                post([this, order] { updateLocalPriceCondOrderModelSlot(order); });
            },
            Qt::DirectConnection);
    connect(this, &LocalPriceCondOrderManager::signalDeleteLocalPriceCondOrderModel, this,
            [this, post](int id) { post([this, id] { deleteLocalPriceCondOrderModelSlot(id); }); }, Qt::DirectConnection);
    // The caller waits until the engine has trimmed; a call from the engine's
    // own thread (which would wait for itself) trims at once.
    connect(this, &LocalPriceCondOrderManager::signaldeleteLocalPriceCondOrderModelbyIns, this,
            [this](QString accountId, QString instrumentId, int volume, LOCTradeHedgeType hedge,
                   LOCTradeDirectionType direction) {
                inbox.postAndWait([=] {
                    deleteLocalPriceCondOrderModelbyInsSlot(accountId, instrumentId, volume, hedge, direction);
                });
            },
            Qt::DirectConnection);
    if (services.market)
        connect(services.market, &MarketManager::signalQuoteServerStatus, this,
                [this, post](QuoteServerStatusModel status) {
                    post([this, status] { clearOutofdateLocalPriceCondOrderModelSlot(status); });
                },
                Qt::DirectConnection);
}

void LocalPriceCondOrderManager::connectTradeEngine(LOCTradeProcessManager *engine)
{
    // The trading units report on their own threads, also while the engine
    // goes: the poster then finds the inbox closed.
    const EngineInbox::Poster post = inbox.poster();
    connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderUpdate, this,
            [this, post](QString tradeId, LOCOrderModel order, OrderModelChangeType changeType) {
                post([=] { slotLOCTraderOrderUpdate(tradeId, order, changeType); });
            },
            Qt::DirectConnection);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderAction, this,
            [this, post](QString tradeId, LOCOrderModel order) {
                post([=] { slotLOCTraderOrderAction(tradeId, order); });
            },
            Qt::DirectConnection);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderError, this,
            [this, post](QString tradeId, LOCRtnErrOrderType errType, int errorId, QString errorMsg,
                         LOCOrderModel order) {
                post([=] { slotLOCTraderOrderError(tradeId, errType, errorId, errorMsg, order); });
            },
            Qt::DirectConnection);
    connect(engine, &LOCTradeProcessManager::signalLOCTraderOrderInit, this,
            [this, post](QString tradeId, QList<LOCOrderModel> list) {
                post([=] { slotLOCTraderOrderInit(tradeId, list); });
            },
            Qt::DirectConnection);
}

void LocalPriceCondOrderManager::startPriceCondOrderThread()
{
    LOG(DEBUG) << "startPriceCondOrderThreadID:" << threadIdText();
    emit signalStartPriceCondOrder();
}

void LocalPriceCondOrderManager::updateLocalPriceCondOrderModel(LocalPriceCondOrderModel model)
{
    emit signalUpdateLocalPriceCondOrderModel(model);
}

void LocalPriceCondOrderManager::deleteLocalPriceCondOrderModelbyIns(QString accountId, QString instrumentId,
                                                                     int volume, LOCTradeHedgeType hedge,
                                                                     LOCTradeDirectionType direction)
{
    emit signaldeleteLocalPriceCondOrderModelbyIns(accountId, instrumentId, volume, hedge, direction);
}

void LocalPriceCondOrderManager::replaceAutoStopOrders(QString accountId, QString instrumentId,
                                                       LOCTradeDirectionType direction,
                                                       QList<LocalPriceCondOrderModel> wanted)
{
    inbox.postAndWait([=] { replaceAutoStopOrdersNow(accountId, instrumentId, direction, wanted); });
}

void LocalPriceCondOrderManager::onSimpleQuotePushed(const InstrumentQuoteModel &quote)
{
    emit signalInstrumentSimpleQuoteReceived(quote);
}

bool LocalPriceCondOrderManager::write(const LocalPriceCondOrderModel &order) const
{
    return LocalDBManager::instance()->updateLocalPriceCond(order);
}

int LocalPriceCondOrderManager::indexOf(int id) const
{
    for (int i = 0; i < orders.size(); ++i) {
        if (orders.at(i).id == id)
            return i;
    }
    return -1;
}

void LocalPriceCondOrderManager::appendOrder(const LocalPriceCondOrderModel &order)
{
    orders.append(order);
    ordersOfInstrument[order.instrumentId].append(orders.size() - 1);
    triggerIndex.invalidate();
}

void LocalPriceCondOrderManager::rebuildInstrumentIndex()
{
    ordersOfInstrument.clear();
    for (int i = 0; i < orders.size(); ++i)
        ordersOfInstrument[orders.at(i).instrumentId].append(i);
    triggerIndex.invalidate();
}

void LocalPriceCondOrderManager::takeOut(int index)
{
    const QString instrument = orders.at(index).instrumentId;
    refusalsSaid.remove(orders.at(index).id);
    refusalShown.remove(orders.at(index).id);
    orders.removeAt(index);
    // Orders leave rarely, quotes come all the time: the positions after
    // the removed one are counted afresh.
    rebuildInstrumentIndex();
    updateQuoteRegist(instrument, QString());
}

bool LocalPriceCondOrderManager::hasExpired(const LocalPriceCondOrderModel &order, int day,
                                            bool *instrumentMissing) const
{
    bool found = false;
    const InstrumentModel instrument = instrumentTable().getInstrument(order.instrumentId, &found);
    *instrumentMissing = false;
    if (!found) {
        // Without any reference data nothing can be judged: an empty table
        // must not expire every stored order.
        if (instrumentTable().instruments().isEmpty())
            return false;
        *instrumentMissing = true;
        return true;
    }
    const int expireDay = instrument.expireDate.toInt();
    return (expireDay > 0 && expireDay < day) || (order.validType == 0 && order.tradingDay < day);
}

void LocalPriceCondOrderManager::slotStartPriceCondOrder()
{
    LOG(DEBUG) << "PriceCondOrder_subThreadId:" << threadIdText();
    const QList<LocalPriceCondOrderModel> stored = LocalDBManager::instance()->getLocalPriceCond();
    const QList<LocalPriceCondOrderModel> inFlight = LocalDBManager::instance()->getFiringLocalPriceCond();
    if (stored.isEmpty() && inFlight.isEmpty())
        return;
    initSetPriceCondOrderList(stored, inFlight);
}

void LocalPriceCondOrderManager::initSetPriceCondOrderList(QList<LocalPriceCondOrderModel> stored,
                                                           const QList<LocalPriceCondOrderModel> &inFlight)
{
    orders.clear();
    ordersOfInstrument.clear();
    triggerIndex.invalidate();
    const int day = services.tradingDay().toInt();
    for (LocalPriceCondOrderModel &order : stored) {
        bool instrumentMissing = false;
        if (hasExpired(order, day, &instrumentMissing)) {
            order.condOrderState = LocalCondOrderState_Expired;
            write(order);
            if (instrumentMissing)
                LOG(ERROR) << QStringLiteral("初始化从数据库获取价格条件单model时，获取到过期合约：%1").arg(order.instrumentId);
            else
                LOG(ERROR) << "初始化从数据库获取价格条件单model时，价格条件单已过期";
            continue;
        }
        // An automatic stop order of an earlier day comes back paused; with
        // no trading day known yet no day is earlier.
        if (order.isStopLossProfit == 1 && day > 0 && order.tradingDay != day
            && order.condOrderState == LocalCondOrderState_Normal && pauseOldStopOrders) {
            order.condOrderState = LocalCondOrderState_Paused;
            write(order);
        }
        appendOrder(order);
    }
    QSet<QString> accounts;
    for (const LocalPriceCondOrderModel &order : inFlight) {
        loadStoredFiring(order);
        accounts.insert(order.accountId);
    }
    // The orders still on their way show as triggered until settled.
    emit signalInitTableWidget(orders.toList() + inFlight);
    const QVector<LocalPriceCondOrderModel> toRegister = orders;
    for (const LocalPriceCondOrderModel &order : toRegister)
        updateQuoteRegist(QString(), order.instrumentId);
    // An account already logged in has its orders in its unit's book; the
    // others settle with the list of their login.
    for (const QString &account : qAsConst(accounts)) {
        if (const std::optional<QList<LOCOrderModel>> list = accountOrders(account))
            settleFromList(account, *list);
    }
}

void LocalPriceCondOrderManager::addLocalPriceCondOrderModelSlot(LocalPriceCondOrderModel order)
{
    if (order.instrumentId.isEmpty())
        return;
    LOG(DEBUG) << "PriceCondOrder_subThreadId2" << threadIdText();
    if (!LocalDBManager::instance()->insertLocalPriceCond(&order)) {
        LOG(ERROR) << "添加数据时，本地条件单插入数据库失败";
        return;
    }
    emit signalAddPriceCondOrder(order);
    appendOrder(order);
    updateQuoteRegist(QString(), order.instrumentId);
}

void LocalPriceCondOrderManager::updateLocalPriceCondOrderModelSlot(LocalPriceCondOrderModel order)
{
    if (order.instrumentId.isEmpty())
        return;
    // An order on its way counts as fired until its fate is settled.
    const int index = inFlight(order.id) ? -1 : indexOf(order.id);
    if (index < 0) {
        LOG(ERROR) << QStringLiteral("修改价格条件单时，未能找到id：%1的Model,有可能是已经触发了引起的...").arg(order.id);
        return;
    }
    if (!write(order)) {
        LOG(ERROR) << "修改价格条件单时，更新数据库数据时失败...";
        return;
    }
    emit signalUpdatePriceCondOrder(order);
    brokerRefusals.remove(order.id);
    const QString previous = orders.at(index).instrumentId;
    orders[index] = order;
    triggerIndex.invalidate();
    // An order moved to another instrument takes its registration along.
    if (previous != order.instrumentId) {
        rebuildInstrumentIndex();
        updateQuoteRegist(QString(), order.instrumentId);
        updateQuoteRegist(previous, QString());
    }
}

void LocalPriceCondOrderManager::deleteLocalPriceCondOrderModelSlot(int id)
{
    const int index = inFlight(id) ? -1 : indexOf(id);
    if (index < 0) {
        LOG(ERROR) << QStringLiteral("删除价格条件单时，未能找到id：%1的Model,有可能是已经触发了引起的...").arg(id);
        return;
    }
    orders[index].isValid = 0;
    if (!write(orders.at(index))) {
        LOG(ERROR) << "删除价格条件单时，更新数据库数据时失败...";
        return;
    }
    takeOut(index);
    emit signalDeletePriceCondOrder(id);
}

void LocalPriceCondOrderManager::clearOutofdateLocalPriceCondOrderModelSlot(QuoteServerStatusModel status)
{
    const int day = status.tradingDay.toInt();
    if (day <= 0)
        return;
    QSet<int> expired;
    for (const LocalPriceCondOrderModel &order : qAsConst(orders)) {
        bool instrumentMissing = false;
        if (!inFlight(order.id) && hasExpired(order, day, &instrumentMissing))
            expired.insert(order.id);
    }
    for (int i = orders.size() - 1; i >= 0; --i) {
        if (!expired.contains(orders.at(i).id))
            continue;
        LocalPriceCondOrderModel order = orders.at(i);
        emit signalStatePriceCondOrder(order.id, LocalCondOrderState_Expired, QString());
        order.condOrderState = LocalCondOrderState_Expired;
        if (!write(order))
            LOG(ERROR) << QStringLiteral("合约：%1,因过期引起的修改ID为%2的时间条件单状态时出错...")
                              .arg(order.instrumentId)
                              .arg(order.id);
        takeOut(i);
    }
}

void LocalPriceCondOrderManager::updateQuoteRegist(const QString &dropInstrument, const QString &addInstrument)
{
    // A task of its own: a registration waits for the market-data server's
    // answer with the thread's events running, and the reports and quotes
    // handled meanwhile must not find the engine in the middle of a change
    // (an order half returned to work, a firing half settled). What the
    // working list holds when the task runs decides.
    inbox.post([this, dropInstrument, addInstrument] { applyQuoteRegist(dropInstrument, addInstrument); });
}

void LocalPriceCondOrderManager::applyQuoteRegist(const QString &dropInstrument, const QString &addInstrument)
{
    const MarketManager::RegistCallback log = [](MarketMessageBase *message) {
        if (!message)
            LOG(ERROR) << "处理失败";
        else if (message->command == 0)
            LOG(INFO) << "无需进行任何操作";
        else if (message->command == 101 && message->result == 0)
            LOG(INFO) << "处理成功";
        else if (message->command == 101)
            LOG(ERROR) << "处理失败";
    };
    if (!dropInstrument.isEmpty()) {
        if (ordersOfInstrument.contains(dropInstrument) || !registeredInstruments.remove(dropInstrument))
            return;
        services.registrar(this, QuoteRegistType_DeregistSimple, true, QStringList{dropInstrument}, log);
        return;
    }
    if (!ordersOfInstrument.contains(addInstrument))
        return;
    // Each order asks again: the snapshot that comes with it evaluates the
    // order at once.
    registeredInstruments.insert(addInstrument);
    services.registrar(this, QuoteRegistType_Simple, true, QStringList{addInstrument}, log);
}

// Trigger evaluation.

bool LocalPriceCondOrderManager::conditionHolds(LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote,
                                                const InstrumentModel &instrument)
{
    bool moved = false;
    const bool holds = PriceCondTriggerRule::evaluate(order, quote, instrument.priceTick, &moved);
    if (moved) {
        if (!write(order))
            LOG(ERROR) << "移动止损修改价格条件单时，更新数据库数据时失败...";
        emit signalUpdatePriceCondOrder(order);
    }
    return holds;
}

std::optional<double> LocalPriceCondOrderManager::firingPrice(const LocalPriceCondOrderModel &order,
                                                              const InstrumentQuoteModel &quote,
                                                              const InstrumentModel &instrument) const
{
    double productTick = 0.0;
    if (order.orderPriceType == '4') {
        if (instrument.category == InstrumentModel::OtherProductClass)
            LOG(ERROR) << "无法找到合约对应的品种信息";
        bool productFound = false;
        const ProductModel product = productTable().getProductModel(instrument, &productFound);
        if (productFound)
            productTick = product.tick;
        else
            LOG(ERROR) << "无法找到合约对应的品种信息";
    }
    return PriceCondFiringPlanner::limitPrice(order, quote, instrument.priceTick, productTick);
}

bool LocalPriceCondOrderManager::pairInFlight(const LocalPriceCondOrderModel &order) const
{
    return !firingPairs.isEmpty() && !order.stopLossProfitOrderId.isNull()
        && firingPairs.contains(order.stopLossProfitOrderId);
}

void LocalPriceCondOrderManager::slotInstrumentSimpleQuoteReceived(InstrumentQuoteModel quote)
{
    if (!services.loggedIn())
        return;
    const auto ofInstrument = ordersOfInstrument.constFind(quote.instrumentID);
    if (ofInstrument == ordersOfInstrument.constEnd())
        return;
    // Read once per quote, and only when an order of it fires: the clock
    // feeds nothing but the order references.
    std::optional<QDateTime> now;

    // Every order evaluated here is of the quote's instrument: one lookup.
    bool found = false;
    const InstrumentModel instrument = instrumentTable().getInstrument(quote.instrumentID, &found);
    // Only the orders the quote may change, in the order of the working list
    // (a copy, as the index may change while an order fires); without the
    // instrument every order is told why it cannot fire.
    const QVector<int> positions = found ? triggerIndex.candidates(orders, ordersOfInstrument, quote) : *ofInstrument;
    for (int i : positions) {
        LocalPriceCondOrderModel &order = orders[i];
        if (order.condOrderState != LocalCondOrderState_Normal)
            continue;
        if (inFlight(order.id) || pairInFlight(order))
            continue;
        if (!found) {
            noteRefusal(order, QStringLiteral("无法找到ID为:%1 的合约，无法执行价格条件单报单").arg(order.instrumentId));
            continue;
        }
        if (!conditionHolds(order, quote, instrument))
            continue;
        // The account comes last: its duplicate guard records what it is
        // asked about, so an order kept back by the product or its price
        // must not be refused as its own repeat afterwards.
        if (const std::optional<QString> refusal = CondOrderFireCheck::productRefusal(productTable(), instrument,
                                                                                        engineName)) {
            noteRefusal(order, *refusal);
            continue;
        }
        const std::optional<double> price = firingPrice(order, quote, instrument);
        if (!price) {
            noteRefusal(order, QStringLiteral("价格条件单ID:%1 合约：%2 报单价格所需的行情价格缺失，暂不报单")
                                   .arg(order.id)
                                   .arg(order.instrumentId));
            continue;
        }
        CondOrderFireCheck::Order check;
        check.accountId = order.accountId;
        check.accountName = order.accountName;
        check.instrumentId = order.instrumentId;
        check.direction = order.direction;
        check.offset = order.offset;
        check.price = order.orderPrice;
        check.volume = order.orderCount;
        if (const std::optional<QString> refusal = CondOrderFireCheck::accountRefusal(traderData(), check)) {
            noteRefusal(order, *refusal);
            continue;
        }
        if (!now)
            now = QDateTime::currentDateTime();
        ++orderSequence;
        const int customNo = CustomNoUtil::getCustomNo(CustomNoNormal, now->time().hour(), now->time().minute(),
                                                       now->time().second(),
                                                       static_cast<signed char>(now->date().dayOfWeek()),
                                                       static_cast<signed char>(orderSequence), false);
        LocalPriceCondOrderModel fired = order;
        fired.orderPrice = *price;
        const double compared = order.condOrderPriceType == 1   ? quote.bidPrice1
                                : order.condOrderPriceType == 2 ? quote.askPrice1
                                                                : quote.lastPrice;
        LOG(INFO) << QStringLiteral("本地价格条件单已触发。合约：%1 价格条件单类型：%2 最新价%5基准价：%3%5%4")
                         .arg(order.instrumentId, QStringLiteral("最新价"), QString::number(compared),
                              QString::number(order.basePriceCond),
                              order.compareCond == 0 ? QStringLiteral(">=") : QStringLiteral("<="));
        // Last: the request may be answered at once, which changes nothing
        // here (answers are taken in a later event).
        localPriceCondOrderReqOrderInsert(order.accountId, customNo, fired, quote);
    }
    if (found)
        triggerIndex.settle(orders, quote.instrumentID, positions);
}

void LocalPriceCondOrderManager::noteRefusal(const LocalPriceCondOrderModel &order, const QString &text)
{
    // A trading phase without a text of its own refuses silently.
    if (text.isEmpty())
        return;
    QSet<QString> &said = refusalsSaid[order.id];
    if (said.contains(text)) {
        LOG(DEBUG) << text;
    } else {
        said.insert(text);
        LOG(INFO) << text;
        LogManager::instance()->addLog(LogLevelError, text);
    }
    QString &shown = refusalShown[order.id];
    if (shown != text) {
        shown = text;
        emit signalStatePriceCondOrder(order.id, order.condOrderState, text);
    }
}

void LocalPriceCondOrderManager::sayResumedByPosition(const LocalPriceCondOrderModel &order)
{
    // The new stops of a changed position work: a pause the order had (after
    // refusals, or from an earlier trading day) ends with them, and the
    // trader reads that it did.
    const QString memo = QStringLiteral("持仓变化，止损单已重新生成并恢复运行");
    const QString text = QStringLiteral("自动止盈止损条件单因持仓变化已重新生成，暂停已解除：ID:%1 合约：%2")
                             .arg(order.id)
                             .arg(order.instrumentId);
    LOG(INFO) << text;
    LogManager::instance()->addLog(LogLevelWarning, text);
    refusalShown[order.id] = memo;
    emit signalStatePriceCondOrder(order.id, LocalCondOrderState_Normal, memo);
}

void LocalPriceCondOrderManager::tell(const QString &text)
{
    LOG(ERROR) << text;
    LogManager::instance()->addLog(LogLevelError, text);
    emit PopupManage::instance()->ShowInfomation(engineName, text);
}

// Firing.

void LocalPriceCondOrderManager::localPriceCondOrderReqOrderInsert(const QString &account, int customNo,
                                                                   LocalPriceCondOrderModel order,
                                                                   const InstrumentQuoteModel &quote)
{
    Q_UNUSED(quote)
    Firing &firing = firings[customNo];
    firing.order = orders.at(indexOf(order.id));
    firing.limitPrice = order.orderPrice;
    firing.customNo = customNo;
    firingIds.insert(order.id);
    if (!order.stopLossProfitOrderId.isNull())
        firingPairs.insert(order.stopLossProfitOrderId);

    if (order.isStopLossProfit != 0 && order.needCancelOrder) {
        const std::optional<TraderData> data = traderData().findTraderDataByID(account);
        const QSet<QString> keys = PriceCondFiringPlanner::ordersToCancel(
            order, account, data ? data->orders : QList<LOCOrderModel>(), services.ownedElsewhere);
        for (const QString &key : keys) {
            LOG(INFO) << QStringLiteral("价格条件单触发时，发现相同方向委托，需要撤单，合约：%1 自定义号：%2 订单号：%3")
                             .arg(order.instrumentId)
                             .arg(customNo)
                             .arg(key);
        }
        firing.cancelsOpen = keys;
        if (!keys.isEmpty()) {
            firing.cancelWait = new QTimer(this);
            firing.cancelWait->setSingleShot(true);
            connect(firing.cancelWait, &QTimer::timeout, this, [this, customNo] {
                LOG(INFO) << QStringLiteral("价格条件单触发时，等待撤单结果超时，自定义号：%1 继续报单").arg(customNo);
                sendFiring(customNo);
            });
            firing.cancelWait->start(services.cancelWaitMs);
            for (const QString &key : keys) {
                services.cancel(account, key, [this, post = inbox.poster(), customNo, key](LOCTradeCommandBase *command) {
                    const int result = command ? command->result : 0;
                    post([this, customNo, key, result] {
                        if (result != 0) {
                            LogManager::instance()->addLog(
                                LogLevelError, QStringLiteral("价格条件单被触发时，撤单时返回了服务器端错误，%1")
                                                   .arg(tradeCommandResultText(result)));
                            onCancelSettled(customNo, key);
                        }
                    });
                });
            }
            return;
        }
    }
    sendFiring(customNo);
}

void LocalPriceCondOrderManager::onCancelSettled(int customNo, const QString &orderKey)
{
    auto it = firings.find(customNo);
    if (it == firings.end() || it->stage != Firing::Cancelling)
        return;
    it->cancelsOpen.remove(orderKey);
    if (it->cancelsOpen.isEmpty())
        sendFiring(customNo);
}

void LocalPriceCondOrderManager::onCancelSettledForKey(const QString &tradeId, const QString &orderKey)
{
    QList<int> settled;
    for (const Firing &firing : qAsConst(firings)) {
        if (firing.stage == Firing::Cancelling && firing.order.accountId == tradeId
            && firing.cancelsOpen.contains(orderKey))
            settled.append(firing.customNo);
    }
    for (int customNo : settled)
        onCancelSettled(customNo, orderKey);
}

void LocalPriceCondOrderManager::slotLOCTraderOrderUpdate(QString tradeId, LOCOrderModel order,
                                                          OrderModelChangeType changeType)
{
    Q_UNUSED(changeType)
    if (!isWorking(order.status))
        onCancelSettledForKey(tradeId, order.orderKey);
    followOrder(tradeId, order, SentOrderOutcome::ofReturn(order));
}

void LocalPriceCondOrderManager::slotLOCTraderOrderAction(QString tradeId, LOCOrderModel order)
{
    onCancelSettledForKey(tradeId, order.orderKey);
    followOrder(tradeId, order, SentOrderOutcome::ofReturn(order));
}

void LocalPriceCondOrderManager::slotLOCTraderOrderError(QString tradeId, LOCRtnErrOrderType errType, int errorId,
                                                         QString errorMsg, LOCOrderModel order)
{
    Q_UNUSED(errorId)
    if (errType == LOCRtnErrOrderType_RspOrderAction || errType == LOCRtnErrOrderType_ErrRtnOrderAction)
        onCancelSettledForKey(tradeId, order.orderKey);
    followOrder(tradeId, order, SentOrderOutcome::ofError(errType, errorMsg, order));
}

void LocalPriceCondOrderManager::slotLOCTraderOrderInit(QString tradeId, QList<LOCOrderModel> orders)
{
    settleFromList(tradeId, orders);
}

void LocalPriceCondOrderManager::sendFiring(int customNo)
{
    auto it = firings.find(customNo);
    if (it == firings.end() || it->stage != Firing::Cancelling)
        return;
    it->stage = Firing::Sent;
    if (it->cancelWait) {
        it->cancelWait->deleteLater();
        it->cancelWait = nullptr;
    }
    LocalPriceCondOrderModel order = it->order;
    order.orderPrice = it->limitPrice;
    // Stored before the request goes out: an exit while it is on its way
    // leaves a triggered order the next start settles, never one that fires
    // a second time.
    LocalPriceCondOrderModel inFlight = order;
    inFlight.condOrderState = LocalCondOrderState_Triggered;
    inFlight.firingRef = customNo;
    inFlight.firingDay = services.brokerDay(order.accountId);
    it->order.firingDay = inFlight.firingDay;
    tracker.track({order.accountId, customNo, order.direction, order.offset}, inFlight.firingDay, false);
    if (!write(inFlight))
        LOG(ERROR) << QStringLiteral("合约：%1,因触发引起的修改ID为%2的价格条件单状态时出错...")
                          .arg(order.instrumentId)
                          .arg(order.id);
    const QString text = PriceCondFiringPlanner::sentText(customNo, order);
    LOG(INFO) << text;
    LogManager::instance()->addLog(LogLevelInfo, text);
    services.insert(order.accountId, order.instrumentId, order.direction, order.offset, order.orderPrice,
                    order.orderCount, customNo, LOCTradeOrderPriceType_LimitPrice, order.hedgeType,
                    [this, post = inbox.poster(), customNo](LOCTradeCommandBase *command) {
                        const int result = command ? command->result : 0;
                        post([this, customNo, result] { onOrderAnswered(customNo, result); });
                    });
}

void LocalPriceCondOrderManager::onOrderAnswered(int customNo, int result)
{
    auto it = firings.find(customNo);
    if (it == firings.end() || it->stage != Firing::Sent)
        return;
    if (result != 0) {
        // Refused: the order keeps working, so a protection is never lost.
        const QString text =
            QStringLiteral("价格条件单被触发时，下单时返回了服务器端错误，%1").arg(tradeCommandResultText(result));
        LOG(ERROR) << text;
        LogManager::instance()->addLog(LogLevelError, text);
        const int id = it->order.id;
        settle(*it, LocalCondOrderState_Normal);
        emit signalStatePriceCondOrder(id, LocalCondOrderState_Normal, text);
        refusalShown[id] = text;
        return;
    }
    it->stage = Firing::Accepted;
    const Firing firing = *it;
    const SentOrderOutcome early = tracker.accepted(customNo);
    // Refused already: the order never shows triggered.
    if (early.outcome != SentOrderOutcome::Rejected)
        announceTriggered(firing);
    applyOutcome(customNo, early);
}

void LocalPriceCondOrderManager::followOrder(const QString &tradeId, const LOCOrderModel &order,
                                             const SentOrderOutcome &outcome)
{
    if (const auto settled = tracker.report(tradeId, order, outcome))
        applyOutcome(settled->first, settled->second);
}

void LocalPriceCondOrderManager::settleFromList(const QString &tradeId, const QList<LOCOrderModel> &list)
{
    const int day = services.brokerDay(tradeId);
    const QList<QPair<int, SentOrderOutcome>> settled = tracker.settle(tradeId, list, day);
    for (const auto &entry : settled)
        applyOutcome(entry.first, entry.second);
}

std::optional<QList<LOCOrderModel>> LocalPriceCondOrderManager::accountOrders(const QString &tradeId) const
{
    if (!services.tradeEngine)
        return std::nullopt;
    return SentOrderOutcome::bookOf(*services.tradeEngine, tradeId);
}

void LocalPriceCondOrderManager::applyOutcome(int customNo, const SentOrderOutcome &outcome)
{
    auto it = firings.find(customNo);
    if (it == firings.end() || it->stage != Firing::Accepted)
        return;
    const Firing firing = *it;
    switch (outcome.outcome) {
    case SentOrderOutcome::Accepted:
        settleTaken(firing);
        break;
    case SentOrderOutcome::Rejected:
        returnToWorking(firing,
                        QStringLiteral("价格条件单报单被拒绝，条件单恢复为正常：ID:%1 合约：%2 原因：%3")
                            .arg(firing.order.id)
                            .arg(firing.order.instrumentId, outcome.reason),
                        QStringLiteral("报单被拒绝：%1").arg(outcome.reason));
        break;
    case SentOrderOutcome::Unknowable:
        // The request may have gone out: the order is not sent again.
        settle(firing, LocalCondOrderState_Triggered);
        tell(QStringLiteral("价格条件单上次报单的结果无法确认，条件单按已触发处理，请检查账户委托：ID:%1 合约：%2")
                 .arg(firing.order.id)
                 .arg(firing.order.instrumentId));
        break;
    case SentOrderOutcome::Missing:
        // Today's orders of the account are all listed: an order of today
        // that is not among them never reached the broker.
        returnToWorking(firing,
                        QStringLiteral("价格条件单报单未到达交易柜台，条件单恢复为正常：ID:%1 合约：%2")
                            .arg(firing.order.id)
                            .arg(firing.order.instrumentId),
                        QStringLiteral("报单未到达交易柜台"));
        break;
    case SentOrderOutcome::Pending:
        break;
    }
}

void LocalPriceCondOrderManager::announceTriggered(const Firing &firing)
{
    const int id = firing.order.id;
    emit signalStatePriceCondOrder(id, LocalCondOrderState_Triggered, QString());
    refusalShown.remove(id);
    const int index = indexOf(id);
    if (index >= 0)
        takeOut(index);
}

void LocalPriceCondOrderManager::settle(Firing firing, LocalCondOrderState state)
{
    LocalPriceCondOrderModel order = firing.order;
    order.condOrderState = state;
    if (state == LocalCondOrderState_Triggered)
        order.orderPrice = firing.limitPrice;
    order.firingRef = 0;
    order.firingDay = 0;
    if (!write(order))
        LOG(ERROR) << QStringLiteral("合约：%1,因触发引起的修改ID为%2的价格条件单状态时出错...")
                          .arg(order.instrumentId)
                          .arg(order.id);
    releaseFiring(firing.customNo);
}

void LocalPriceCondOrderManager::settleTaken(const Firing &firing)
{
    const LocalPriceCondOrderModel &order = firing.order;
    settle(firing, LocalCondOrderState_Triggered);
    brokerRefusals.remove(order.id);
    if (order.isStopLossProfit == 0 || order.stopLossProfitOrderId.isNull())
        return;
    for (const LocalPriceCondOrderModel &other : qAsConst(orders)) {
        if (other.stopLossProfitOrderId == order.stopLossProfitOrderId && other.id != order.id
            && other.compareCond != order.compareCond) {
            qDebug() << "删除关联的其他条件单:" << other.id;
            // At once, before a quote may find the other half free.
            deleteLocalPriceCondOrderModelSlot(other.id);
            break;
        }
    }
}

void LocalPriceCondOrderManager::returnToWorking(const Firing &firing, const QString &why, const QString &memo)
{
    const int id = firing.order.id;
    const int refusals = ++brokerRefusals[id];
    QString text = why;
    LocalCondOrderState state = LocalCondOrderState_Normal;
    if (refusals >= maxBrokerRefusals) {
        // Sent again on every quote, a refused order would be refused again
        // and again: the user decides when it may go out once more.
        state = LocalCondOrderState_Paused;
        brokerRefusals.remove(id);
        text = QStringLiteral("价格条件单报单连续%1次被拒绝，条件单已暂停：ID:%2 合约：%3")
                   .arg(refusals)
                   .arg(id)
                   .arg(firing.order.instrumentId);
    }
    settle(firing, state);
    LocalPriceCondOrderModel order = firing.order;
    order.condOrderState = state;
    order.firingRef = 0;
    order.firingDay = 0;
    const int index = indexOf(id);
    if (index < 0) {
        appendOrder(order);
        updateQuoteRegist(QString(), order.instrumentId);
    } else {
        orders[index].condOrderState = state;
        triggerIndex.invalidate();
    }
    emit signalStatePriceCondOrder(id, state, memo);
    refusalShown[id] = memo;
    tell(text);
}

void LocalPriceCondOrderManager::releaseFiring(int customNo)
{
    auto it = firings.find(customNo);
    if (it == firings.end())
        return;
    if (it->cancelWait)
        it->cancelWait->deleteLater();
    firingIds.remove(it->order.id);
    if (!it->order.stopLossProfitOrderId.isNull())
        firingPairs.remove(it->order.stopLossProfitOrderId);
    firings.erase(it);
    tracker.forget(customNo);
}

bool LocalPriceCondOrderManager::inFlight(int id) const
{
    return !firingIds.isEmpty() && firingIds.contains(id);
}

void LocalPriceCondOrderManager::loadStoredFiring(const LocalPriceCondOrderModel &order)
{
    Firing firing;
    firing.order = order;
    firing.order.condOrderState = LocalCondOrderState_Normal;
    firing.order.hitCount = 0;
    firing.limitPrice = order.orderPrice;
    firing.customNo = order.firingRef;
    firing.stage = Firing::Accepted;
    tracker.track({order.accountId, order.firingRef, order.direction, order.offset}, order.firingDay, true);
    LOG(INFO) << QStringLiteral("价格条件单ID:%1 合约：%2 上次退出时报单%3尚未确认，等待账户委托确认")
                     .arg(order.id)
                     .arg(order.instrumentId)
                     .arg(order.firingRef);
    firings.insert(firing.customNo, firing);
    firingIds.insert(order.id);
    if (!order.stopLossProfitOrderId.isNull())
        firingPairs.insert(order.stopLossProfitOrderId);
}

// Trimming automatic stop orders to the position.

void LocalPriceCondOrderManager::deleteLocalPriceCondOrderModelbyInsSlot(QString accountId, QString instrumentId,
                                                                         int volume, LOCTradeHedgeType hedge,
                                                                         LOCTradeDirectionType direction)
{
    Q_UNUSED(hedge)
    const QMap<int, int> newVolumes = AutoStopOrderPlanner::trim(orders, accountId, instrumentId, volume, direction);
    for (auto it = newVolumes.cbegin(); it != newVolumes.cend(); ++it) {
        if (it.value() > 0) {
            const int index = indexOf(it.key());
            LocalPriceCondOrderModel order = index >= 0 ? orders.at(index) : LocalPriceCondOrderModel();
            order.orderCount = it.value();
            updateLocalPriceCondOrderModelSlot(order);
        } else {
            deleteLocalPriceCondOrderModelSlot(it.key());
        }
    }
}

void LocalPriceCondOrderManager::replaceAutoStopOrdersNow(const QString &accountId, const QString &instrumentId,
                                                          LOCTradeDirectionType direction,
                                                          QList<LocalPriceCondOrderModel> wanted)
{
    const AutoStopOrderPlanner::Replacement plan =
        AutoStopOrderPlanner::replace(orders, accountId, instrumentId, direction, wanted);
    for (int id : plan.deletions)
        deleteLocalPriceCondOrderModelSlot(id);
    for (const LocalPriceCondOrderModel &order : plan.rewrites) {
        const int before = indexOf(order.id);
        const bool wasPaused = before >= 0 && orders.at(before).condOrderState == LocalCondOrderState_Paused;
        updateLocalPriceCondOrderModelSlot(order);
        const int after = indexOf(order.id);
        if (wasPaused && after >= 0 && orders.at(after).condOrderState == LocalCondOrderState_Normal)
            sayResumedByPosition(order);
    }
    for (const LocalPriceCondOrderModel &order : plan.additions)
        addLocalPriceCondOrderModelSlot(order);
}
