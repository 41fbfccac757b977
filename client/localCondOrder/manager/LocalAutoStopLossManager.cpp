#include "localCondOrder/manager/LocalAutoStopLossManager.h"

#include "db/LocalDBManager.h"
#include "localCondOrder/manager/CondOrderAddNotice.h"
#include "localCondOrder/manager/CondOrderDays.h"
#include "localCondOrder/manager/CondOrderPriceRule.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/TraderDataManager.h"
#include "model/CloseTodayRule.h"
#include "model/PriceText.h"
#include "model/PriceTickRule.h"
#include "util/LogManager.h"
#include "util/SingletonHolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <easylogging++.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

const char *const listKey = "autoStopDetailList";

LOCTradeDirectionType opposite(LOCTradeDirectionType direction)
{
    return direction == LOCTradeDirectionType_Buy ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
}

bool isClosing(LOCTradeOffsetType offset)
{
    return offset == LOCTradeOffsetType_Close || offset == LOCTradeOffsetType_CloseToday
        || offset == LOCTradeOffsetType_CloseYesterday;
}

double numberMember(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : 0.0;
}

int integerMember(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

} // namespace

LocalAutoStopLossManager *LocalAutoStopLossManager::instance()
{
    return SingletonHolder<LocalAutoStopLossManager>::get(ExitOrder::LocalAutoStopLossManagerPlace);
}

LocalAutoStopLossManager::LocalAutoStopLossManager()
    : LocalAutoStopLossManager(Services())
{
}

LocalAutoStopLossManager::LocalAutoStopLossManager(Services services)
    : services(std::move(services))
    // The clock is completed in the body: read when used.
    , settingsRead({QStringLiteral("自动止盈止损设置"), QStringLiteral("读出前的持仓变化和成交不生成自动止盈止损单"),
                    QStringLiteral("保存自动止盈止损设置"),
                    QStringLiteral("，此后的持仓变化和成交照常生成自动止盈止损单，已登录账户的持仓已按设置核对止损；此前的开仓成交未曾按每笔成交生成，请核对")},
                   {&inbox, [this] { return this->services.clock().toMSecsSinceEpoch(); }, this->services.storeRetry},
                   [this] { return readSettings(); },
                   [this](bool unread) {
                       if (!unread)
                           settleAgain();
                   })
{
    if (!this->services.heldQuote)
        this->services.heldQuote = [](const QString &id) {
            return MarketManager::instance()->getInstrumentQuoteSnapshot(id);
        };
    if (!this->services.tradingDay)
        this->services.tradingDay = [] { return MarketManager::instance()->getTradingDay(); };
    if (!this->services.clock)
        this->services.clock = [] { return QDateTime::currentDateTime(); };
}

LocalAutoStopLossManager::~LocalAutoStopLossManager()
{
    stopOwnThread();
}

void LocalAutoStopLossManager::stopOwnThread()
{
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        running.store(false, std::memory_order_release);
    }
    // Only the first stop leaves the trader data: at exit it is deleted
    // before this manager, whose teardown stops the thread once more.
    if (listening) {
        listening = false;
        traderData().removeSingleAccountListener(this);
    }
    inbox.close();
    ThreadedManager::stopOwnThread();
}

LocalPriceCondOrderManager &LocalAutoStopLossManager::priceEngine() const
{
    return services.priceEngine ? *services.priceEngine : *LocalPriceCondOrderManager::instance();
}

void LocalAutoStopLossManager::init()
{
    if (initialised) {
        LOG(ERROR) << "LocalAutoStopLossManager已经初始化";
        return;
    }
    initialised = true;
    // Every entry crosses to the manager's thread through the inbox, in the
    // order raised. The account changes carry copies of what they read:
    // the GUI thread does not wait for them, as the manager may wait for
    // the price engine, and that for the database.
    connect(this, &LocalAutoStopLossManager::signalStartAutoStopLossThread, this,
            [this] { inbox.post([this] { startAutoStopLoss(); }); }, Qt::DirectConnection);
    connect(this, &LocalAutoStopLossManager::signalUpdateAutoStopLoss, this,
            [this](AutoStopLossModel model) { inbox.post([this, model] { updateAutoStopLoss(model); }); },
            Qt::DirectConnection);
    connect(this, &LocalAutoStopLossManager::signalPositionChanged, this,
            [this](TraderData data, QList<LOCInvestorPositionModel> positions, PositionChangeType type) {
                inbox.post([=] { doPositionChanged(data, positions, type); });
            },
            Qt::DirectConnection);
    connect(this, &LocalAutoStopLossManager::signalTradeChanged, this,
            [this](TraderData data, QList<LOCTradeModel> trades, TradeChangeType type) {
                inbox.post([=] { doTradeChanged(data, trades, type); });
            },
            Qt::DirectConnection);
    listening = traderData().addSingleAccountListener(this);
    moveToOwnThread();
}

AutoStopLossModel LocalAutoStopLossManager::autoStopLossSettings() const
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    return settings;
}

quint64 LocalAutoStopLossManager::saveAutoStopLoss(const AutoStopLossModel &model)
{
    const quint64 request = ++lastSaveRequest;
    inbox.post([this, model, request] {
        QString why = settingsRead.refusal(QStringLiteral("保存"));
        const bool saved = why.isEmpty() && updateAutoStopLoss(model);
        if (!saved && why.isEmpty())
            why = QStringLiteral("自动止盈止损设置保存失败，当前生效的仍是原设置。");
        if (!saved)
            LogManager::instance()->addLog(LogLevelError, why);
        emit signalAutoStopLossSaved(request, saved, why);
    });
    return request;
}

void LocalAutoStopLossManager::ownThreadFinishing()
{
    settingsRead.stop();
}

void LocalAutoStopLossManager::traderStatusChanged(TraderData *data, TraderStatus status)
{
    if (data)
        ledger.noteStatus(data->tradeId, status);
}

void LocalAutoStopLossManager::positionChanged(TraderData *data, const QList<LOCInvestorPositionModel> &positions,
                                               PositionChangeType type)
{
    if (!data)
        return;
    if (type == PositionChangeType::PositionChangeType_Init) {
        // Only a login's own lists: those the trader data replays for an
        // account that is not logged in are empty, not the broker's word.
        if (data->status != TraderStatus_Normal)
            return;
        LoginPositions login;
        login.first = !ledger.relogin(data->tradeId);
        login.changes = ledger.positionChanges(data->tradeId, positions);
        login.held = positions;
        pendingLogins.insert(data->tradeId, login);
        return;
    }
    if (type != PositionChangeType::PositionChangeType_Add && type != PositionChangeType::PositionChangeType_Update
        && type != PositionChangeType::PositionChangeType_Delete)
        return;
    ledger.notePositions(data->tradeId, positions, type);
    if (isRunning())
        emit signalPositionChanged(handedOver(*data), positions, type);
}

void LocalAutoStopLossManager::tradingDayChanged(TraderData *data, const QString &tradingDay)
{
    // Today's lots are older ones now: the close-today stops follow at
    // once, not at the next position answer.
    if (!data || !isRunning())
        return;
    const QString tradeId = data->tradeId;
    const int day = tradingDay.toInt();
    inbox.post([this, tradeId, day] {
        if (priceEngineReady())
            priceEngine().rollAutoStopOrders(tradeId, day);
    });
}

void LocalAutoStopLossManager::tradeChanged(TraderData *data, const QList<LOCTradeModel> &trades,
                                            TradeChangeType type)
{
    if (!data)
        return;
    if (type == TradeChangeType::TradeChangeType_Init) {
        // The last of a login's lists: its positions are set against once
        // its orders and the day's trades are known.
        if (pendingLogins.contains(data->tradeId))
            takeLogin(*data, pendingLogins.take(data->tradeId), trades);
        return;
    }
    // Each fill comes once as an addition, those a login's list holds that
    // were made while no unit watched included (AccountLedger): the list
    // itself is history.
    if (type != TradeChangeType::TradeChangeType_Add || !isRunning())
        return;
    emit signalTradeChanged(handedOver(*data), trades, type);
    closedWithoutPosition(*data, trades);
}

void LocalAutoStopLossManager::closedWithoutPosition(const TraderData &data, const QList<LOCTradeModel> &fills)
{
    // A close made while the link was down, of a position the login's list
    // no longer holds (a live close still finds its position held: the
    // position's own change follows the fill): the stops the list paused
    // go once the day's trades show it closed.
    AutoStopSettlement::Login login;
    login.accountId = data.tradeId;
    login.lists = AutoStopSettlement::Lists::ClosingFills;
    for (const LOCTradeModel &fill : fills) {
        const bool held = std::any_of(data.positions.cbegin(), data.positions.cend(), [&](const auto &position) {
            return position.instrumentId == fill.instrumentId && position.direction != fill.direction
                && position.position > 0;
        });
        if (isClosing(fill.offset) && !held)
            login.sides.append(AutoStopSettlement::sideOf(fill.instrumentId, fill.direction));
    }
    if (login.sides.isEmpty())
        return;
    login.closedToday = closedToday(data.trades);
    inbox.post([this, login] {
        if (priceEngineReady())
            priceEngine().settleAutoStopOrders(login, &announcement);
    });
}

void LocalAutoStopLossManager::takeLogin(const TraderData &data, const LoginPositions &login,
                                         const QList<LOCTradeModel> &trades)
{
    // The copy holds the orders of this moment; the start, handed over
    // before, runs first.
    const TraderData copy = handedOver(data);
    const QHash<AutoStopSettlement::Side, int> closed = closedToday(trades);
    if (login.first) {
        inbox.post([this, copy, login, closed] {
            settleStoredStops(copy, login.held, closed, AutoStopSettlement::Lists::FirstLogin);
        });
        return;
    }
    if (!isRunning())
        return;
    inbox.post([this, copy, login, closed] {
        // First what the list lacks or holds again (paused, deleted, armed
        // again), then the changes since. A position the list lacks is not
        // taken for closed on its word alone.
        settleStoredStops(copy, login.held, closed, AutoStopSettlement::Lists::LaterLogin);
        const WorkingOrders working = workingByInstrument(copy.orders);
        for (const AccountListLedger::PositionChange &change : login.changes) {
            if (change.type != PositionChangeType::PositionChangeType_Delete)
                changePosition(copy, working, change.position, change.type);
        }
    });
}

QHash<AutoStopSettlement::Side, int> LocalAutoStopLossManager::closedToday(const QList<LOCTradeModel> &trades)
{
    QHash<AutoStopSettlement::Side, int> closed;
    for (const LOCTradeModel &fill : trades) {
        if (isClosing(fill.offset))
            closed[AutoStopSettlement::sideOf(fill.instrumentId, fill.direction)] += fill.volume;
    }
    return closed;
}

TraderData LocalAutoStopLossManager::handedOver(const TraderData &data)
{
    // Only what the generation reads, all written on this (the GUI) thread
    // alone; the guards' records, which engine threads write under the trader
    // data's lock, stay behind. The working orders go in a list of the
    // copy's own: one shared with the record is let go through Qt's atomics,
    // which the race detector cannot see, so the record's next change of an
    // order in place would read as a race with the generation's reading.
    TraderData copy;
    copy.tradeId = data.tradeId;
    copy.account.accountName = data.account.accountName;
    for (const LOCOrderModel &order : data.orders) {
        if (isWorking(order.status))
            copy.orders.append(order);
    }
    return copy;
}

// Settings.

void LocalAutoStopLossManager::startAutoStopLoss()
{
    // Unread, the settings are not taken for none: saved over, the stored
    // ones would be lost.
    settingsRead.start();
    running.store(true, std::memory_order_release);
    for (const UnsettledLogin &login : std::exchange(unsettled, {}))
        settleStoredStops(login.data, login.held, login.closed, AutoStopSettlement::Lists::FirstLogin);
}

StoredListRead::Outcome LocalAutoStopLossManager::readSettings()
{
    bool read = false;
    const LocalAutoStopLoss row = LocalDBManager::instance()->getLocalAutoStopLoss(&read);
    if (!read)
        return StoredListRead::Outcome::Failed;
    std::lock_guard<std::mutex> lock(settingsMutex);
    if (!row.detailJson.isEmpty())
        settings = readAutoStopDetailJson(row.detailJson);
    refreshCodeValidity();
    return StoredListRead::Outcome::Read;
}

bool LocalAutoStopLossManager::updateAutoStopLoss(AutoStopLossModel model)
{
    if (!settingsRead.refusal(QStringLiteral("保存")).isEmpty())
        return false;
    std::lock_guard<std::mutex> lock(settingsMutex);
    LocalAutoStopLoss row;
    row.id = 1;
    row.detailJson = writeAutoStopDetailJson(model);
    if (!LocalDBManager::instance()->updateLocalAutoStopLoss(row))
        return false;
    settings = model;
    refreshCodeValidity();
    return true;
}

AutoStopLossModel LocalAutoStopLossManager::readAutoStopDetailJson(const QString &text)
{
    AutoStopLossModel model;
    if (text.isEmpty())
        return model;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject() || !document.object().value(QLatin1String(listKey)).isArray())
        return model;
    const QJsonArray list = document.object().value(QLatin1String(listKey)).toArray();
    for (const QJsonValue &element : list) {
        const QJsonObject object = element.toObject();
        AutoStopDetail detail;
        detail.stopLoss = numberMember(object, "stopLoss");
        detail.stopProfit = numberMember(object, "stopProfit");
        detail.moveStopLoss = numberMember(object, "moveStopLoss");
        detail.udTickType = integerMember(object, "udTickType");
        detail.stopPriceType = integerMember(object, "stopPriceType");
        detail.orderPriceType = integerMember(object, "orderPriceType");
        detail.orderUdTick = integerMember(object, "orderUdTick");
        detail.needCancelOrder = object.value(QLatin1String("needCancelOrder")).toBool(false);
        model.details.insert(object.value(QLatin1String("autoStopCode")).toString(), detail);
    }
    return model;
}

QString LocalAutoStopLossManager::writeAutoStopDetailJson(const AutoStopLossModel &model)
{
    QJsonArray list;
    for (auto it = model.details.cbegin(); it != model.details.cend(); ++it) {
        const AutoStopDetail &detail = it.value();
        // QJsonObject writes its keys in ascending order, the stored order.
        QJsonObject object;
        object.insert(QLatin1String("autoStopCode"), it.key());
        object.insert(QLatin1String("moveStopLoss"), detail.moveStopLoss);
        object.insert(QLatin1String("needCancelOrder"), detail.needCancelOrder);
        object.insert(QLatin1String("orderPriceType"), int(detail.orderPriceType));
        object.insert(QLatin1String("orderUdTick"), int(detail.orderUdTick));
        object.insert(QLatin1String("stopLoss"), detail.stopLoss);
        object.insert(QLatin1String("stopPriceType"), int(detail.stopPriceType));
        object.insert(QLatin1String("stopProfit"), detail.stopProfit);
        object.insert(QLatin1String("udTickType"), int(detail.udTickType));
        list.append(object);
    }
    QJsonObject top;
    top.insert(QLatin1String(listKey), list);
    return QString::fromUtf8(QJsonDocument(top).toJson(QJsonDocument::Compact));
}

void LocalAutoStopLossManager::refreshCodeValidity()
{
    const MarketInstrumentManager &instruments = services.instrumentManager();
    const QMap<QString, ProductModel> products = services.productManager().products();
    for (auto it = settings.details.begin(); it != settings.details.end(); ++it) {
        const QString &code = it.key();
        bool valid = false;
        if (code.contains(QLatin1Char('&')))
            valid = true;
        else if (products.contains(code.toLower()))
            valid = !instruments.getInstrumentsByProduct(code.toLower()).isEmpty();
        else if (products.contains(code.toUpper()))
            valid = !instruments.getInstrumentsByProduct(code.toUpper()).isEmpty();
        else
            instruments.getInstrument(code, &valid);
        it->codeValid = valid;
    }
}

std::optional<LocalAutoStopLossManager::Setting> LocalAutoStopLossManager::settingFor(const QString &instrumentId) const
{
    Setting setting;
    bool found = false;
    setting.instrument = services.instrumentManager().getInstrument(instrumentId, &found);
    if (!found)
        return std::nullopt;
    const ProductModel product = services.productManager().getProductModel(setting.instrument, &found);
    if (!found)
        return std::nullopt;
    {
        std::lock_guard<std::mutex> lock(settingsMutex);
        auto entry = settings.details.constFind(instrumentId);
        if (entry == settings.details.cend())
            entry = settings.details.constFind(product.productID.toUpper());
        if (entry == settings.details.cend())
            entry = settings.details.constFind(product.productID.toLower());
        if (entry == settings.details.cend() || !entry->codeValid)
            return std::nullopt;
        setting.detail = *entry;
    }
    // The tick without the noise of its float origin; tables that lack the
    // decimals must not cut it.
    setting.tick = PriceTickRule::exactTick(setting.instrument.priceTick,
                                            std::max<int>(product.tickDecimals, setting.instrument.tickDecimals));
    if (!(setting.tick > 0.0)) {
        LOG(ERROR) << QStringLiteral("自动止盈止损：合约%1的最小变动价位无效，不生成条件单").arg(instrumentId);
        return std::nullopt;
    }
    return setting;
}

// Generation.

long long LocalAutoStopLossManager::distanceTicks(double parameter, const Setting &setting, double marginBase,
                                                  const QString &name)
{
    if (!(parameter > 0.0))
        return 0;
    const double tick = setting.tick;
    const int multiple = setting.instrument.volumeMultiple;
    // The whole ticks of the distance, a part of a tick counting as a whole
    // one (PriceTickRule: an amount a whole number of ticks but for binary
    // rounding, 1.1 / 0.1, is that number).
    std::optional<long long> ticks;
    switch (setting.detail.udTickType) {
    case 0:
        ticks = PriceTickRule::ticksCovering(parameter, 1.0);
        break;
    case 1:
        if (multiple <= 0)
            return 0;
        ticks = PriceTickRule::ticksCovering(parameter / multiple, tick);
        break;
    case 2:
        ticks = PriceTickRule::ticksCovering(marginBase * parameter / 100.0, tick);
        break;
    default:
        return 0;
    }
    if (ticks && *ticks <= std::numeric_limits<int>::max())
        return *ticks;
    // Beyond any price: the trader learns that this stop is not placed.
    const QString text = QStringLiteral("自动止盈止损：合约%1的%2距离超过%3个最小变动价位，不生成该条件单")
                             .arg(setting.instrument.instrumentID, name)
                             .arg(std::numeric_limits<int>::max());
    LOG(ERROR) << text;
    LogManager::instance()->addLog(LogLevelError, text);
    return 0;
}

double LocalAutoStopLossManager::ticksFrom(double base, long long ticks, double tick, bool onTick)
{
    const double price = PriceTickRule::movedByTicks(base, ticks, tick);
    return onTick ? PriceTickRule::roundToTick(price, tick) : price;
}

LocalPriceCondOrderModel LocalAutoStopLossManager::withStopLoss(LocalPriceCondOrderModel order, bool isLong,
                                                                const Distances &distances)
{
    const long long away = isLong ? -1 : 1;
    order.condOrderPriceType = 0;
    order.compareCond = isLong ? 1 : 0;
    if (distances.stopLoss > 0)
        order.basePriceCond = ticksFrom(distances.base, away * distances.stopLoss, distances.tick, distances.onTick);
    if (distances.trailing > 0) {
        order.moveStopLossPrice =
            ticksFrom(distances.base, away * distances.trailing, distances.tick, distances.onTick);
        order.maxPrice = distances.watermark;
    }
    return order;
}

LocalPriceCondOrderModel LocalAutoStopLossManager::withTakeProfit(LocalPriceCondOrderModel order, bool isLong,
                                                                  const Distances &distances)
{
    // A long position takes its profit on the best bid, a short one on the
    // best ask: the side its closing order meets.
    order.condOrderPriceType = isLong ? 1 : 2;
    order.compareCond = isLong ? 0 : 1;
    order.basePriceCond = ticksFrom(distances.base, (isLong ? 1 : -1) * distances.takeProfit, distances.tick,
                                    distances.onTick);
    return order;
}

LocalAutoStopLossManager::Distances LocalAutoStopLossManager::distancesOf(const Setting &setting, double marginBase)
{
    Distances distances;
    distances.tick = setting.tick;
    distances.stopLoss = distanceTicks(setting.detail.stopLoss, setting, marginBase, QStringLiteral("止损"));
    distances.takeProfit = distanceTicks(setting.detail.stopProfit, setting, marginBase, QStringLiteral("止盈"));
    distances.trailing = distanceTicks(setting.detail.moveStopLoss, setting, marginBase, QStringLiteral("移动止损"));
    return distances;
}

LocalPriceCondOrderModel LocalAutoStopLossManager::stopOrder(const TraderData &data, const Setting &setting,
                                                             const QString &instrumentId,
                                                             LOCTradeDirectionType closing,
                                                             LOCTradeHedgeType hedge) const
{
    LocalPriceCondOrderModel order;
    order.condOrderState = LocalCondOrderState_Normal;
    order.accountId = data.tradeId;
    order.accountName = data.account.accountName;
    order.validType = 1;
    // The account's day, which its day orders and firings go by.
    order.tradingDay = CondOrderDays::stamp(services.accountDay(data.tradeId), services.tradingDay().toInt());
    order.isValid = 1;
    order.instrumentId = instrumentId;
    order.direction = closing;
    order.hedgeType = hedge;
    switch (setting.detail.orderPriceType) {
    case 1:
        order.orderPriceType = '2';
        break;
    case 2:
        order.orderPriceType = '3';
        break;
    default:
        order.orderPriceType = '1';
        break;
    }
    order.priceTick = order.orderPriceType == '1' ? setting.detail.orderUdTick : 0;
    order.orderPrice = 0.0;
    order.creationTime = services.clock().toString(QStringLiteral("yyyyMMdd hh:mm:ss"));
    order.sumCond = 1;
    order.hitCount = 0;
    order.isStopLossProfit = 1;
    order.needCancelOrder = setting.detail.needCancelOrder;
    return order;
}

QString LocalAutoStopLossManager::announcement(const LocalPriceCondOrderModel &order)
{
    return QStringLiteral("自动止盈止损条件单：合约：%1 ;当 %2 %3 %4 时 %5 %6 %7 手，账号：%8")
        .arg(order.instrumentId, order.condOrderPriceType != 0 ? QStringLiteral("对手价") : QStringLiteral("最新价"),
             order.compareCond == 1 ? QStringLiteral("小于等于") : QStringLiteral("大于等于"),
             PriceText::of(order.instrumentId, order.basePriceCond),
             order.direction == LOCTradeDirectionType_Buy ? QStringLiteral("买") : QStringLiteral("卖"),
             order.offset == LOCTradeOffsetType_CloseYesterday ? QStringLiteral("平昨") : QStringLiteral("平仓"),
             QString::number(order.orderCount), order.accountName);
}

bool LocalAutoStopLossManager::priceEngineReady() const
{
    // A price engine that is not on a thread of its own would run the
    // waited-for work on a thread that may be the one waiting.
    if (priceEngine().isRunningOnOwnThread())
        return true;
    LOG(ERROR) << "自动止盈止损：价格条件单引擎未运行，无法调整止盈止损条件单";
    return false;
}

void LocalAutoStopLossManager::trim(const QString &tradeId, const QString &instrumentId, int volume,
                                    LOCTradeHedgeType hedge, LOCTradeDirectionType closing)
{
    if (priceEngineReady())
        priceEngine().deleteLocalPriceCondOrderModelbyIns(tradeId, instrumentId, volume, hedge, closing);
}

void LocalAutoStopLossManager::doPositionChanged(TraderData data, QList<LOCInvestorPositionModel> positions,
                                                 PositionChangeType type)
{
    const WorkingOrders working = workingByInstrument(data.orders);
    for (const LOCInvestorPositionModel &position : qAsConst(positions))
        changePosition(data, working, position, type);
}

LocalAutoStopLossManager::WorkingOrders LocalAutoStopLossManager::workingByInstrument(
    const QList<LOCOrderModel> &orders)
{
    WorkingOrders working;
    for (const LOCOrderModel &order : orders) {
        if (isWorking(order.status))
            working[order.instrumentId].append(order);
    }
    return working;
}

void LocalAutoStopLossManager::changePosition(const TraderData &data, const WorkingOrders &working,
                                              const LOCInvestorPositionModel &position, PositionChangeType type)
{
    const std::optional<Setting> setting = settingFor(position.instrumentId);
    const LOCTradeDirectionType closing = opposite(position.direction);
    // Without a setting in force (unread, removed, no longer valid) no stop
    // is made, but the stored ones never cover more than is held.
    if (!setting || setting->detail.stopPriceType == 2) {
        // Per fill: the fills make the orders; positions only bound them.
        if (type == PositionChangeType::PositionChangeType_Delete)
            trim(data.tradeId, position.instrumentId, 0, position.hedge, closing);
        else if (type == PositionChangeType::PositionChangeType_Update)
            trim(data.tradeId, position.instrumentId, position.position, position.hedge, closing);
        return;
    }
    if (type == PositionChangeType::PositionChangeType_Delete) {
        trim(data.tradeId, position.instrumentId, 0, position.hedge, closing);
        return;
    }
    const QList<LocalPriceCondOrderModel> stops =
        positionStops(data, position, *setting, working.value(position.instrumentId));
    if (!priceEngineReady())
        return;
    // Said of what is stored, when it is (after the stored orders are read,
    // if they are not yet): the price engine tells of what it refused.
    priceEngine().replaceAutoStopOrders(data.tradeId, position.instrumentId, closing, stops, &announcement);
}

QList<LocalPriceCondOrderModel> LocalAutoStopLossManager::positionStops(const TraderData &data,
                                                                        const LOCInvestorPositionModel &position,
                                                                        const Setting &setting,
                                                                        const QList<LOCOrderModel> &working) const
{
    QList<LocalPriceCondOrderModel> stops;
    if (position.position <= 0)
        return stops;
    const bool isLong = position.direction == LOCTradeDirectionType_Buy;
    const double base = averageBase(position, setting.detail.stopPriceType);
    if (!(base > 0.0) || !std::isfinite(base)) {
        LOG(ERROR) << QStringLiteral("自动止盈止损：合约%1的持仓均价无效，不生成条件单").arg(position.instrumentId);
        return stops;
    }
    const int multiple = setting.instrument.volumeMultiple;
    Distances distances = distancesOf(setting, multiple > 0 ? position.margin / multiple : 0.0);
    distances.base = base;
    distances.watermark = trailingReference(position, setting);
    // An average lies between the ticks: every price made of it is put on
    // the tick.
    distances.onTick = true;

    const LocalPriceCondOrderModel common =
        stopOrder(data, setting, position.instrumentId, opposite(position.direction), position.hedge);
    const QList<LocalPriceCondOrderModel> legs = legOrders(common, position, setting, working);
    // The stop-losses of all legs before the take-profits.
    if (distances.stopLoss > 0 || distances.trailing > 0) {
        for (const LocalPriceCondOrderModel &order : legs)
            stops.append(withStopLoss(order, isLong, distances));
    }
    if (distances.takeProfit > 0) {
        for (const LocalPriceCondOrderModel &order : legs)
            stops.append(withTakeProfit(order, isLong, distances));
    }
    return stops;
}

double LocalAutoStopLossManager::averageBase(const LOCInvestorPositionModel &position, int stopPriceType)
{
    if (stopPriceType == 1)
        return position.openAveragePrice;
    double cost = 0.0;
    if (position.todayVolume > 0)
        cost += position.todayVolume * position.todayAveragePrice;
    if (position.yesterdayVolume > 0)
        cost += position.yesterdayVolume * position.yesterdayAveragePrice;
    return cost / position.position;
}

double LocalAutoStopLossManager::trailingReference(const LOCInvestorPositionModel &position,
                                                   const Setting &setting) const
{
    // The moving stop's watermark starts at the held last price; without a
    // usable one the price engine starts it at the first quote.
    const InstrumentQuoteModel quote = services.heldQuote(position.instrumentId);
    const double heldLast = quote.lastPrice;
    if (!quote.instrumentID.isEmpty() && CondOrderPriceRule::isUsable(heldLast))
        return PriceTickRule::roundToTick(heldLast, setting.tick);
    if (CondOrderPriceRule::isUsable(position.lastPrice))
        return position.lastPrice;
    return LocalPriceCondOrderModel::unsetPrice;
}

QList<LocalPriceCondOrderModel> LocalAutoStopLossManager::legOrders(const LocalPriceCondOrderModel &common,
                                                                    const LOCInvestorPositionModel &position,
                                                                    const Setting &setting,
                                                                    const QList<LOCOrderModel> &working)
{
    // Closing orders already working cover part of the position, unless the
    // stop cancels them when it fires: each the pool it closes. Where the
    // exchange keeps today's lots apart, close-today takes today's and a
    // plain close or close-yesterday the older ones; elsewhere one pool.
    const bool separatePools = CloseTodayRule::appliesTo(setting.instrument.exchange);
    int todayCovered = 0;
    int olderCovered = 0;
    if (!setting.detail.needCancelOrder) {
        for (const LOCOrderModel &order : working) {
            if (order.direction == position.direction || !isClosing(order.offset))
                continue;
            (separatePools && order.offset == LOCTradeOffsetType_CloseToday ? todayCovered : olderCovered) +=
                order.volumeRemaining;
        }
    }
    struct Leg {
        LOCTradeOffsetType offset;
        int volume;
    };
    QList<Leg> legs;
    if (separatePools) {
        legs.append({LOCTradeOffsetType_CloseToday, position.todayVolume - todayCovered});
        legs.append({LOCTradeOffsetType_CloseYesterday, position.yesterdayVolume - olderCovered});
    } else {
        legs.append({LOCTradeOffsetType_Close, position.position - olderCovered});
    }
    QList<LocalPriceCondOrderModel> orders;
    for (const Leg &leg : qAsConst(legs)) {
        // Each leg's stop-loss and take-profit share the identifier.
        const QUuid pair = QUuid::createUuid();
        if (leg.volume <= 0)
            continue;
        LocalPriceCondOrderModel order = common;
        order.offset = leg.offset;
        order.orderCount = leg.volume;
        order.stopLossProfitOrderId = pair;
        orders.append(order);
    }
    return orders;
}

void LocalAutoStopLossManager::settleStoredStops(const TraderData &data, const QList<LOCInvestorPositionModel> &held,
                                                 const QHash<AutoStopSettlement::Side, int> &closed,
                                                 AutoStopSettlement::Lists lists)
{
    // A login before the start (the lists replayed as the manager
    // registers) is settled by the start, with the settings read.
    if (!isRunning()) {
        unsettled.insert(data.tradeId, {data, held, closed});
        return;
    }
    if (!priceEngineReady())
        return;
    if (lists == AutoStopSettlement::Lists::FirstLogin)
        settledAccounts.insert(data.tradeId);
    const WorkingOrders working = workingByInstrument(data.orders);
    AutoStopSettlement::Login login;
    login.accountId = data.tradeId;
    login.lists = lists;
    login.closedToday = closed;
    for (const LOCInvestorPositionModel &position : held)
        login.held.append(holdingOf(data, position, working.value(position.instrumentId)));
    priceEngine().settleAutoStopOrders(login, &announcement);
}

AutoStopSettlement::Holding LocalAutoStopLossManager::holdingOf(const TraderData &data,
                                                                const LOCInvestorPositionModel &position,
                                                                const QList<LOCOrderModel> &working) const
{
    AutoStopSettlement::Holding holding;
    holding.instrumentId = position.instrumentId;
    holding.closing = opposite(position.direction);
    holding.lots = position.position;
    const std::optional<Setting> setting = settingFor(position.instrumentId);
    if (!setting) {
        holding.unprotected = settingsRead.unread() ? QStringLiteral("自动止盈止损设置尚未读出，读出后按持仓生成")
                                                    : QStringLiteral("该合约没有生效的自动止盈止损设置");
        return holding;
    }
    if (setting->detail.stopPriceType == 2)
        return holding;
    holding.wanted = positionStops(data, position, *setting, working);
    holding.base = averageBase(position, setting->detail.stopPriceType);
    holding.tick = setting->tick;
    // The open average stays; the position average takes the older lots at
    // the price the broker re-marks them to at each settlement.
    holding.baseRemarked = setting->detail.stopPriceType != 1 && position.yesterdayVolume > 0;
    return holding;
}

void LocalAutoStopLossManager::settleAgain()
{
    // The settings read late: the positions of the accounts settled
    // without them get the stops they now make.
    for (const QString &tradeId : qAsConst(settledAccounts)) {
        const std::optional<TraderData> data = traderData().findTraderDataByID(tradeId);
        if (!data || data->status != TraderStatus_Normal)
            continue;
        settleStoredStops(*data, data->positions, {}, AutoStopSettlement::Lists::SettingsRead);
    }
}

void LocalAutoStopLossManager::doTradeChanged(TraderData data, QList<LOCTradeModel> trades, TradeChangeType type)
{
    Q_UNUSED(type)
    for (const LOCTradeModel &fill : qAsConst(trades)) {
        if (fill.offset != LOCTradeOffsetType_Open)
            continue;
        const std::optional<Setting> setting = settingFor(fill.instrumentId);
        if (!setting || setting->detail.stopPriceType != 2)
            continue;
        const double base = fill.price;
        if (!(base > 0.0) || fill.volume <= 0) {
            LOG(ERROR) << QStringLiteral("自动止盈止损：合约%1的成交价格或数量无效，不生成条件单").arg(fill.instrumentId);
            continue;
        }
        const bool buy = fill.direction == LOCTradeDirectionType_Buy;
        const double ratio = buy ? setting->instrument.longMarginRatio : setting->instrument.shortMarginRatio;
        // Priced from the fill itself, whole ticks from it; the watermark
        // starts there.
        Distances distances = distancesOf(*setting, fill.volume * fill.price * ratio);
        distances.base = base;
        distances.watermark = base;

        LocalPriceCondOrderModel common =
            stopOrder(data, *setting, fill.instrumentId, opposite(fill.direction), fill.hedge);
        common.offset = CloseTodayRule::appliesTo(setting->instrument.exchange) ? LOCTradeOffsetType_CloseToday
                                                                         : LOCTradeOffsetType_Close;
        common.orderCount = fill.volume;
        common.stopLossProfitOrderId = QUuid::createUuid();
        QList<LocalPriceCondOrderModel> made;
        if (distances.stopLoss > 0 || distances.trailing > 0)
            made.append(withStopLoss(common, buy, distances));
        if (distances.takeProfit > 0)
            made.append(withTakeProfit(common, buy, distances));
        for (const LocalPriceCondOrderModel &order : qAsConst(made))
            emit priceEngine().signalAddAnnouncedPriceCondOrderModel(order, announcement(order));
    }
}
