#include "localctp/localunit/LOCAccountBook.h"

#include "localctp/localunit/LOCFillArithmetic.h"
#include "localctp/localunit/LOCFillsCountedByLists.h"
#include "localctp/localunit/LOCPositionSides.h"
#include "manager/market/MarketInstrumentManager.h"
#include "model/UnsharedCopy.h"

#include <easylogging++.h>

#include <QSet>

#include <algorithm>

namespace {

// The funds forgotten but the account they are of.
LOCTradingAccountModel clearedFunds(const LOCTradingAccountModel &funds)
{
    LOCTradingAccountModel cleared;
    cleared.accountId = funds.accountId;
    return cleared;
}

// A working order a list of the broker's lacks, as the client ends it: the
// list may only be behind, so the end is the client's (endInferred), and the
// broker's later word of the order replaces it.
LOCOrderModel inferredEnd(LOCOrderModel order)
{
    order.status = LOCTradeOrderStatusType_Canceled;
    order.statusMessage = QString("柜台的报单列表中已无此报单");
    order.endInferred = true;
    return order;
}

// The positions as the broker holds them once it has closed those lots of
// a close order: as the order's fills will move them.
void leaveClosed(QList<LOCInvestorPositionModel> &positions, const LOCOrderModel &order, int lots)
{
    const LOCTradeDirectionType closed = LOCFillArithmetic::closedDirection(order.direction);
    for (int i = 0; i < positions.size(); ++i) {
        LOCInvestorPositionModel &position = positions[i];
        if (position.instrumentId != order.instrumentId || position.direction != closed)
            continue;
        LOCTradeModel fill;
        fill.instrumentId = order.instrumentId;
        fill.direction = order.direction;
        fill.offset = order.offset;
        fill.volume = lots;
        bool found = false;
        const InstrumentModel instrument = MarketInstrumentManager::instance()->getInstrument(order.instrumentId, &found);
        LOCFillArithmetic::closePosition(position, fill, found ? instrument.volumeMultiple : 0);
        if (position.position <= 0)
            positions.removeAt(i);
        return;
    }
}

} // namespace

LOCAccountBook::LOCAccountBook(const Options &options)
    : options(options)
{
}

void LOCAccountBook::setOptions(const Options &given)
{
    std::lock_guard<std::mutex> lock(mutex);
    options = given;
    ledger->setFillDates(options.fillDates);
}

bool LOCAccountBook::rollsTradingDay() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return options.rollsTradingDay;
}

void LOCAccountBook::setLedger(std::shared_ptr<AccountLedger> accountLedger)
{
    std::lock_guard<std::mutex> lock(mutex);
    ledger = std::move(accountLedger);
    ledger->setFillDates(options.fillDates);
}

LOCAccountBook::OrderOutcome LOCAccountBook::bookOrderReturn(const OrderReturn &returned,
                                                             const std::function<void(LOCOrderModel &)> &makeKnown,
                                                             LOCOrderModel &order)
{
    std::lock_guard<std::mutex> lock(mutex);
    const OrderOutcome outcome = OrderOutcome(orders.takeReturn(returned, makeKnown, order));
    // Handed on to other threads: it shares no text with the book.
    if (outcome != OrderUnchanged)
        order = UnsharedCopy::of(order);
    return outcome;
}

// Books one fill of a known order, in each list that does not count it
// yet: the trade list unless it holds the fill, the order and the position
// unless the list answered before the return came (lists) counts it (or
// the fill was applied to them before). False for a fill every list counts
// already (nothing changes).
bool LOCAccountBook::bookFill(const FillReturn &fill, const QString &key, int lists, BookedFill &booked)
{
    std::lock_guard<std::mutex> lock(mutex);
    const int orderIndex = orders.indexOf(key);
    const bool orderKnown = orderIndex >= 0;
    if (!orderKnown)
        LOG(ERROR) << QString("未能取得orderID为%1对应的LOCOrderModel").arg(key);
    // The order is known from the maps: no search by exchange id.
    booked.trade = fill.trade;
    booked.trade.sequence = -1;
    const QString fillKey = fillKeyOf(booked.trade);
    // A list answered after the return came counts the fill: the broker
    // sent the return first.
    const int listsAfter = AllLists & ~lists & (OrdersList | PositionsList);
    int counted = booksMovedByFill.value(fillKey) | listsAfter;
    const bool inTrades = counted & TradesList;
    const bool inOrders = counted & OrdersList;
    const bool inPositions = counted & PositionsList;
    if (inTrades && inOrders && inPositions) {
        LOG(ERROR) << QString("在tradeMap中已经存在tradeID为%1的成交记录").arg(booked.trade.tradeIdOfFill);
        return false;
    }
    if (orderKnown)
        booked.trade.orderKey = key;
    if (!inTrades) {
        if (options.logsFillValid)
            LOG(INFO) << QString("currentTM数据有效");
        counted |= TradesList;
        // Kept as it is told: with its order and its place in the list.
        booked.trade.sequence = trades.size() + 1;
        if (options.fillsPrepended)
            trades.prepend(booked.trade);
        else
            trades.append(booked.trade);
        booked.tradeBooked = true;
    }
    bool found = false;
    const int multiple =
        MarketInstrumentManager::instance()->getInstrument(booked.trade.instrumentId, &found).volumeMultiple;
    // Without the instrument's reference data the position step is
    // skipped, but the fill still reaches the order and the lists.
    if (!found)
        LOG(ERROR) << QString("无法获取合约%1的基本信息").arg(fill.instrumentCode);
    // An order that is not known gets no made-up update.
    if (orderKnown && !inOrders) {
        booked.orderResumed = orders.applyFill(orderIndex, booked.trade, booked.order);
        booked.orderMoved = true;
        counted |= OrdersList;
    }
    // A position answer that came before this return counted the fill.
    const bool answered = !inTrades && !inPositions && answeredFirst.counted(booked.trade);
    if (answered) {
        LOG(INFO) << QString("持仓查询应答已计入成交%1（合约%2，%3手），持仓不再重复变动")
                         .arg(booked.trade.tradeIdOfFill, booked.trade.instrumentId)
                         .arg(booked.trade.volume);
        counted |= PositionsList;
    } else if (found && !inPositions) {
        booked.positionMoved = positions.moveByFill(booked.trade, multiple, booked.position, booked.change);
        counted |= PositionsList;
    }
    booksMovedByFill.insert(fillKey, counted);
    // Handed on to other threads: they share no text with the book.
    if (booked.tradeBooked)
        booked.trade = UnsharedCopy::of(booked.trade);
    if (booked.orderMoved)
        booked.order = UnsharedCopy::of(booked.order);
    if (booked.positionMoved)
        booked.position = UnsharedCopy::of(booked.position);
    return true;
}

bool LOCAccountBook::bookRefusedInsert(LOCOrderModel &order)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!orders.addRefused(order))
        return false;
    order = UnsharedCopy::of(order);
    return true;
}

LOCAccountBook::MergedOrders LOCAccountBook::mergeOrderList(const QList<LOCOrderModel> &listed)
{
    std::lock_guard<std::mutex> lock(mutex);
    MergedOrders merged;
    QSet<QString> keys;
    for (const LOCOrderModel &report : listed) {
        keys.insert(report.orderKey);
        LOCOrderModel booked;
        switch (orders.takeReport(report, true, booked)) {
        case LOCBookOrders::Report_Added:
            merged.added.append(UnsharedCopy::of(booked));
            break;
        case LOCBookOrders::Report_Updated:
            merged.updated.append(UnsharedCopy::of(booked));
            break;
        case LOCBookOrders::Report_Resumed:
            merged.resumed.append(UnsharedCopy::of(booked));
            break;
        default:
            break;
        }
    }
    QList<LOCOrderModel> lacking;
    for (const LOCOrderModel &kept : orders.all()) {
        if (isWorking(kept.status) && !keys.contains(kept.orderKey)) {
            keys.insert(kept.orderKey);
            lacking.append(kept);
        }
    }
    for (const LOCOrderModel &kept : lacking) {
        LOCOrderModel booked;
        if (orders.takeReport(inferredEnd(kept), false, booked) == LOCBookOrders::Report_Updated)
            merged.ended.append(UnsharedCopy::of(booked));
    }
    return merged;
}

bool LOCAccountBook::orderOf(const QString &key, LOCOrderModel &order) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const int index = orders.indexOf(key);
    if (index < 0)
        return false;
    order = UnsharedCopy::of(orders.all().at(index));
    return true;
}

bool LOCAccountBook::hasOrder(const QString &key) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return orders.indexOf(key) >= 0;
}

bool LOCAccountBook::positionOf(const QString &instrumentId, LOCTradeDirectionType direction,
                                LOCInvestorPositionModel &position) const
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!positions.positionOf(instrumentId, direction, position))
        return false;
    position = UnsharedCopy::of(position);
    return true;
}

void LOCAccountBook::takeFunds(const LOCTradingAccountModel &funds, bool login)
{
    std::lock_guard<std::mutex> lock(mutex);
    const double optionMarketValue = tradingAccount.optionMarketValue;
    tradingAccount = funds;
    tradingAccount.optionMarketValue = optionMarketValue;
    if (login)
        loginDays.funds = AccountLedger::dayNumber(funds.tradingDay);
}

void LOCAccountBook::clearFunds()
{
    std::lock_guard<std::mutex> lock(mutex);
    tradingAccount = clearedFunds(tradingAccount);
}

bool LOCAccountBook::fundsKnown() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return !tradingAccount.tradingDay.isEmpty();
}

void LOCAccountBook::takeOrderList(const QList<LOCOrderModel> &listed, const QList<ListedOrder> &counts, bool login,
                                   int day)
{
    std::lock_guard<std::mutex> lock(mutex);
    orders.takeList(listed);
    listVolumes.clearOrders();
    for (const ListedOrder &count : counts)
        listVolumes.noteOrder(count.exchangeOrderId, count.key, count.traded);
    if (login)
        loginDays.orders = day;
}

QList<LOCTradeModel> LOCAccountBook::takeTradeList(const QList<LOCTradeModel> &fills, bool login, int day)
{
    std::lock_guard<std::mutex> lock(mutex);
    const LOCLoginListVolumes::Counted counted = listVolumes.count(fills, options.fillDates, bookDay.load());
    if (fills.isEmpty()) {
        // No trade list to count by: the kept fills stay the trade list's.
        for (auto it = booksMovedByFill.begin(); it != booksMovedByFill.end(); ++it)
            it.value() &= TradesList;
    } else {
        booksMovedByFill = counted.books;
    }
    for (const LOCLoginListVolumes::ListedPrice &listed : counted.prices)
        orders.price(listed.key, listed.traded, listed.price);
    if (login)
        loginDays.trades = day;
    if (!fills.isEmpty()) {
        trades.clear();
        // A listed fill names its order by the kept order of its exchange
        // id.
        for (LOCTradeModel trade : fills) {
            const int index = orders.indexOf(
                listVolumes.orderKeyOf(LOCFillsCountedByLists::exchangeOrderId(trade.exchangeId, trade.orderSysId)));
            trade.orderKey = index >= 0 ? orders.all().at(index).orderKey : QString();
            // A login's fill may be of an order the client knew that the
            // list lacks: it is named at the hand-over (takeKnownOrders).
            if (trade.orderKey.isEmpty() && !login)
                LOG(ERROR) << QString("未能找到%1对应的order").arg(trade.orderSysId);
            trade.sequence = trades.size();
            trades.append(trade);
        }
    }
    return UnsharedCopy::of(trades);
}

void LOCAccountBook::takeLoginPositions(const QList<LOCInvestorPositionModel> &listed,
                                        const QList<ListedPosition> &counts, int day)
{
    std::lock_guard<std::mutex> lock(mutex);
    positions.take(listed);
    listVolumes.clearPositions();
    answeredFirst.clear();
    answerAge.clear();
    for (const ListedPosition &count : counts)
        listVolumes.notePosition(count.instrumentId, count.side, count.opened, count.closed);
    loginDays.positions = day;
}

void LOCAccountBook::positionsAsked(int requestId)
{
    std::lock_guard<std::mutex> lock(mutex);
    answerAge.asked(requestId, trades);
}

LOCAccountBook::MergedPositions LOCAccountBook::mergePositions(const QList<LOCInvestorPositionModel> &answered,
                                                               const QList<ListedPosition> &counts, int requestId)
{
    std::lock_guard<std::mutex> lock(mutex);
    MergedPositions merged;
    const QSet<QString> older = answerAge.olderPositions(requestId, counts, trades);
    QList<LOCInvestorPositionModel> taken;
    for (const LOCInvestorPositionModel &position : answered) {
        if (older.contains(LOCFillsCountedByLists::positionKey(position.instrumentId, position.direction))) {
            LOG(INFO) << QString("持仓查询应答早于账户已收到的成交，持仓保持成交后的数量:%1 %2 应答%3手")
                             .arg(position.instrumentId)
                             .arg(static_cast<int>(position.direction))
                             .arg(position.position);
            continue;
        }
        taken.append(position);
        LOCInvestorPositionModel booked;
        if (positions.merge(position, booked))
            merged.added.append(UnsharedCopy::of(booked));
        else
            merged.updated.append(UnsharedCopy::of(booked));
    }
    answeredFirst.take(taken, counts, trades, orders.all());
    return merged;
}

void LOCAccountBook::rollTo(int day)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (day <= bookDay.load())
        return;
    rollPositions();
    clearDayLists();
    tradingAccount.tradingDay = QString::number(day);
    bookDay = day;
    ledger->rollTo(tradingAccount.tradingDay);
    Rolled rolled;
    rolled.day = day;
    for (const LOCInvestorPositionModel &position : positions.all()) {
        if (!rolled.instruments.contains(position.instrumentId))
            rolled.instruments.append(position.instrumentId);
    }
    rolled.book.positions = UnsharedCopy::of(positions.all());
    rolls.append(rolled);
}

bool LOCAccountBook::takeRolled(int day, QStringList *instruments, LOCNewDayBook *rolled)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (int i = 0; i < rolls.size(); ++i) {
        if (rolls.at(i).day != day)
            continue;
        Rolled taken = rolls.takeAt(i);
        if (instruments)
            *instruments = std::move(taken.instruments);
        if (rolled)
            *rolled = std::move(taken.book);
        return true;
    }
    return false;
}

int LOCAccountBook::latestRollDay() const
{
    std::lock_guard<std::mutex> lock(mutex);
    int latest = 0;
    for (const Rolled &waiting : rolls)
        latest = std::max(latest, waiting.day);
    return latest;
}

// A login's lists are answered one after another (funds, positions, orders,
// fills), and the broker's day may change between two of them: the lists
// answered after it are of the new day. The login is of the latest day any
// of its answers carried. A list answered on the day before is taken as a
// login of the new day would list it: its lots yesterday's, its orders gone,
// and what it counted of the fills no longer counted; the returns kept
// meanwhile bring what the new day did since. The fills, answered last, are
// of the login's day. A book that rolls with a login only is of its funds'
// day.
int LOCAccountBook::settleLoginDay(bool &announced)
{
    std::lock_guard<std::mutex> lock(mutex);
    announced = false;
    if (!options.rollsTradingDay)
        return AccountLedger::dayNumber(tradingAccount.tradingDay);
    const int day =
        std::max({bookDay.load(), loginDays.funds, loginDays.positions, loginDays.orders, loginDays.trades});
    int rolled = NoLists;
    if (loginDays.positions > 0 && loginDays.positions < day) {
        rollPositions();
        rolled |= PositionsList;
    }
    if (loginDays.orders > 0 && loginDays.orders < day) {
        clearOrderList();
        rolled |= OrdersList;
    }
    for (auto it = booksMovedByFill.begin(); it != booksMovedByFill.end(); ++it)
        it.value() &= ~rolled;
    // The funds answered on the day before are the login's, of its day.
    if (loginDays.funds > 0 && loginDays.funds < day)
        tradingAccount.tradingDay = QString::number(day);
    announced = rolled != NoLists || day > bookDay.load();
    bookDay = day;
    return day;
}

LOCAccountBook::MergedOrders LOCAccountBook::takeKnownOrders()
{
    std::lock_guard<std::mutex> lock(mutex);
    MergedOrders news;
    QStringList unlisted;
    for (const LOCOrderModel &known : ledger->keptOrders(bookDay.load())) {
        const int index = orders.indexOf(known.orderKey);
        if (index < 0) {
            orders.addKnown(known);
            unlisted.append(known.orderKey);
        } else if (known.endInferred && !orders.all().at(index).endInferred) {
            news.resumed.append(UnsharedCopy::of(orders.all().at(index)));
        }
    }
    const QSet<QString> resumedByFills = fillKnownOrders(unlisted);
    for (const LOCTradeModel &trade : qAsConst(trades)) {
        if (trade.orderKey.isEmpty())
            LOG(ERROR) << QString("未能找到%1对应的order").arg(trade.orderSysId);
    }
    for (const QString &key : qAsConst(unlisted)) {
        const LOCOrderModel known = orders.all().at(orders.indexOf(key));
        LOCOrderModel booked;
        if (isWorking(known.status) && orders.takeReport(inferredEnd(known), false, booked) == LOCBookOrders::Report_Updated)
            news.ended.append(UnsharedCopy::of(booked));
        else if (resumedByFills.contains(key))
            news.resumed.append(UnsharedCopy::of(known));
    }
    return news;
}

QSet<QString> LOCAccountBook::fillKnownOrders(const QStringList &unlisted)
{
    QList<LOCFillsCountedByLists::Fill> fills;
    QList<int> tradeIndexes;
    QHash<QString, int> tradedByOrder;
    for (int i = 0; i < trades.size(); ++i) {
        LOCTradeModel &trade = trades[i];
        if (!trade.orderKey.isEmpty() || trade.orderSysId.trimmed().isEmpty())
            continue;
        // The order list names a fill's order by its exchange order id; an
        // instrument trades at one exchange.
        const auto known = std::find_if(unlisted.begin(), unlisted.end(), [&](const QString &key) {
            const LOCOrderModel &order = orders.all().at(orders.indexOf(key));
            return order.orderSysId == trade.orderSysId && order.instrumentId == trade.instrumentId;
        });
        if (known == unlisted.end())
            continue;
        trade.orderKey = *known;
        LOCFillsCountedByLists::Fill fill;
        fill.key = fillKeyOf(trade);
        fill.order = LOCFillsCountedByLists::exchangeOrderId(trade.exchangeId, trade.orderSysId);
        fill.volume = trade.volume;
        tradedByOrder.insert(fill.order, orders.all().at(orders.indexOf(*known)).volumeTraded);
        fills.append(fill);
        tradeIndexes.append(i);
    }
    const QSet<QString> counted = LOCFillsCountedByLists::countedByOrders(fills, tradedByOrder);
    QSet<QString> resumed;
    for (int n = 0; n < fills.size(); ++n) {
        const LOCTradeModel &trade = trades.at(tradeIndexes.at(n));
        LOCOrderModel moved;
        if (!counted.contains(fills.at(n).key) && orders.applyFill(orders.indexOf(trade.orderKey), trade, moved))
            resumed.insert(trade.orderKey);
        booksMovedByFill[fills.at(n).key] |= OrdersList;
    }
    return resumed;
}

LOCAccountBook::Lists LOCAccountBook::lists() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return Lists{UnsharedCopy::of(tradingAccount), UnsharedCopy::of(positions.all()), UnsharedCopy::of(orders.all()),
                 UnsharedCopy::of(trades)};
}

LOCAccountBook::Holdings LOCAccountBook::holdingsCopy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    Holdings held;
    held.orders = UnsharedCopy::of(orders.all());
    QList<LOCInvestorPositionModel> lots = positions.all();
    // Of each side, the lots the position answers counted already, which
    // the first of those closes take.
    QHash<QString, int> answered;
    for (const LOCOrderModel &order : orders.all()) {
        int unfilled = LOCFillsAnsweredFirst::tradedUnfilled(order);
        if (unfilled == 0 || order.offset == LOCTradeOffsetType_Open)
            continue;
        const QString side = LOCPositionSides::moved(order.instrumentId, order.direction, order.offset);
        if (!answered.contains(side))
            answered.insert(side, answeredFirst.lotsCounted(side));
        int &counted = answered[side];
        const int known = std::min(unfilled, counted);
        counted -= known;
        unfilled -= known;
        if (unfilled > 0)
            leaveClosed(lots, order, unfilled);
    }
    held.positions = UnsharedCopy::of(lots);
    return held;
}

QList<LOCOrderModel> LOCAccountBook::ordersCopy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return UnsharedCopy::of(orders.all());
}

QList<LOCInvestorPositionModel> LOCAccountBook::positionsCopy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return UnsharedCopy::of(positions.all());
}

QList<LOCTradeModel> LOCAccountBook::tradesCopy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return UnsharedCopy::of(trades);
}

LOCTradingAccountModel LOCAccountBook::fundsCopy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return UnsharedCopy::of(tradingAccount);
}

void LOCAccountBook::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    // The next login of the day may list less than the client knew.
    ledger->keepOrders(bookDay.load(), orders.all());
    tradingAccount = clearedFunds(tradingAccount);
    positions.clear();
    clearDayLists();
    loginDays = LoginDays();
    bookDay = 0;
    rolls.clear();
}

QString LOCAccountBook::fillKeyOf(const LOCTradeModel &fill) const
{
    return AccountLedger::fillIdentity(fill, options.fillDates, bookDay.load());
}

void LOCAccountBook::rollPositions()
{
    positions.roll();
    listVolumes.clearPositions();
    answeredFirst.clear();
    answerAge.clear();
}

void LOCAccountBook::clearOrderList()
{
    orders.clear();
    listVolumes.clearOrders();
}

void LOCAccountBook::clearDayLists()
{
    clearOrderList();
    trades.clear();
    booksMovedByFill.clear();
    listVolumes.clearPositions();
    answeredFirst.clear();
    answerAge.clear();
}
