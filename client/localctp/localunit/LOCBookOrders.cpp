#include "localctp/localunit/LOCBookOrders.h"

#include "localctp/localunit/LOCFillArithmetic.h"
#include "model/AccountLedger.h"
#include "model/UnsharedCopy.h"

#include <QTime>

#include <easylogging++.h>

namespace {

QString currentTime()
{
    return QTime::currentTime().toString("hh:mm:ss");
}

} // namespace

bool LOCBookOrders::bringsOnlyTradedAveragePrice(const LOCOrderModel &held, const LOCOrderModel &report)
{
    return !AccountLedger::isNewerReport(held.progress(), report.progress()) && report.volumeTraded > 0
        && report.volumeTraded == held.volumeTraded && report.tradedAveragePrice != 0.0
        && report.tradedAveragePrice != held.tradedAveragePrice;
}

LOCBookOrders::ReturnOutcome LOCBookOrders::takeReturn(const Returned &returned,
                                                       const std::function<void(LOCOrderModel &)> &makeKnown,
                                                       LOCOrderModel &order)
{
    const QString &key = returned.order.orderKey;
    const int index = indexOf(key);
    if (index < 0) {
        order = returned.order;
        makeKnown(order);
        order.sequence = orders.size() + 1;
        append(order);
        return ReturnAdded;
    }
    order = orders.at(index);
    const OrderProgress held = refusedByAnswer.remove(key) ? OrderProgress() : order.progress();
    const OrderProgress reported = returned.order.progress();
    if (!AccountLedger::isNewerReport(held, reported)) {
        LOG(INFO) << QString("报单回报早于已有的报单状态，不做处理:%1，状态:%2，已成交:%3")
                         .arg(key, QString(QChar(returned.orderStatus)))
                         .arg(reported.volumeTraded);
        return ReturnUnchanged;
    }
    order.insertTime = returned.order.insertTime;
    if (reported.accepted)
        order.orderSysId = returned.order.orderSysId;
    // The return is the broker's count of the volumes, but a fill may
    // have come before the return that counts it: what the fills
    // counted stands.
    LOCFillArithmetic::takeReturnVolumes(order, returned.order.volumeTraded, returned.order.volumeRemaining);
    order.volumeTraded = AccountLedger::tradedAfter(held.volumeTraded, order.volumeTraded);
    order.statusMessage = returned.order.statusMessage;
    order.status = LOCFillArithmetic::returnStatus(reported.status, order.volumeTraded, order.volumeRemaining);
    // The broker's word: an end the client inferred is replaced.
    order.endInferred = false;
    ReturnOutcome outcome = held.endInferred ? ReturnResumed : ReturnChanged;
    if (returned.cancelled) {
        order.updateTime = returned.cancelTime;
        if (order.updateTime.isEmpty())
            order.updateTime = currentTime();
        outcome = returned.rejected ? ReturnRejected : ReturnCancelled;
    }
    writeOrderOfKey(index, order);
    return outcome;
}

LOCBookOrders::Report LOCBookOrders::takeReport(const LOCOrderModel &listed, bool addUnknown, LOCOrderModel &booked)
{
    LOCOrderModel report = listed;
    report.status = LOCFillArithmetic::listedStatus(listed);
    const int index = indexOf(report.orderKey);
    if (index < 0) {
        if (!addUnknown)
            return Report_Unknown;
        append(report);
        booked = report;
        return Report_Added;
    }
    LOCOrderModel order = orders.at(index);
    // An order known only from an insert refused by an answer takes what
    // the broker lists, as it takes its first return.
    const bool told = !refusedByAnswer.contains(report.orderKey);
    if (told && bringsOnlyTradedAveragePrice(order, report)) {
        order.tradedAveragePrice = report.tradedAveragePrice;
        writeOrderOfKey(index, order);
        booked = order;
        return Report_Updated;
    }
    if (!AccountLedger::isNewerReport(told ? order.progress() : OrderProgress(), report.progress())) {
        LOG(INFO) << QString("报单回报早于已有的报单状态，不做处理:%1，状态:%2，已成交:%3")
                         .arg(report.orderKey, QString(QChar(report.status)))
                         .arg(report.volumeTraded);
        return Report_Stale;
    }
    order.tradedAveragePrice = report.tradedAveragePrice;
    order.insertTime = report.insertTime;
    order.updateTime = report.updateTime;
    order.volumeTraded = AccountLedger::tradedAfter(order.volumeTraded, report.volumeTraded);
    order.volumeRemaining = report.volumeRemaining;
    order.status = report.status;
    order.statusMessage = report.statusMessage;
    const bool resumed = order.endInferred && !report.endInferred;
    order.endInferred = report.endInferred;
    order.orderRef = report.orderRef;
    order.orderSysId = report.orderSysId;
    writeOrderOfKey(index, order);
    refusedByAnswer.remove(report.orderKey);
    booked = order;
    return resumed ? Report_Resumed : Report_Updated;
}

bool LOCBookOrders::applyFill(int index, const LOCTradeModel &fill, LOCOrderModel &order)
{
    order = orders.at(index);
    // A fill is the broker's word that the order traded: an end the client
    // inferred is replaced, and the order counts as working until the
    // broker ends it.
    const bool resumed = order.endInferred;
    if (resumed) {
        order.endInferred = false;
        order.status = order.volumeTraded > 0 ? LOCTradeOrderStatusType_PartTraded : LOCTradeOrderStatusType_NoTrade;
    }
    LOCFillArithmetic::applyFill(order, fill, !unpricedOrders.contains(order.orderKey));
    writeOrderOfKey(index, order);
    return resumed;
}

bool LOCBookOrders::addRefused(LOCOrderModel &order)
{
    if (indexOf(order.orderKey) >= 0)
        return false;
    order.sequence = orders.size() + 1;
    append(order);
    refusedByAnswer.insert(order.orderKey);
    return true;
}

bool LOCBookOrders::addKnown(const LOCOrderModel &order)
{
    if (indexOf(order.orderKey) >= 0)
        return false;
    LOCOrderModel known = order;
    known.sequence = orders.size() + 1;
    append(known);
    return true;
}

void LOCBookOrders::takeList(const QList<LOCOrderModel> &listed)
{
    orders = listed;
    unpricedOrders.clear();
    // Until the trade list tells their price (price).
    for (const LOCOrderModel &order : listed) {
        if (order.volumeTraded > 0)
            unpricedOrders.insert(order.orderKey);
    }
    refusedByAnswer.clear();
    rebuildIndex();
}

// A broker lists an order without the price it traded at: the listed
// orders take the average of their listed fills. An order a fill moved
// since its list keeps what that fill made of it.
void LOCBookOrders::price(const QString &key, int traded, double price)
{
    const int index = indexOf(key);
    if (index < 0 || !unpricedOrders.contains(key))
        return;
    LOCOrderModel order = orders.at(index);
    if (order.volumeTraded != traded)
        return;
    order.tradedAveragePrice = price;
    writeOrderOfKey(index, order);
    unpricedOrders.remove(key);
}

void LOCBookOrders::clear()
{
    orders.clear();
    orderIndex.clear();
    refusedByAnswer.clear();
    unpricedOrders.clear();
}

// A broker may list a key twice.
void LOCBookOrders::writeOrderOfKey(int index, const LOCOrderModel &order)
{
    orders[index] = order;
    if (orderIndex.size() == orders.size())
        return;
    for (int i = index + 1; i < orders.size(); ++i) {
        if (orders.at(i).orderKey == order.orderKey)
            orders[i] = order;
    }
}

// Orders are only appended or replaced in place between two rebuilds,
// so an index once taken stays the first of its key.
void LOCBookOrders::append(const LOCOrderModel &order)
{
    orders.append(order);
    if (!orderIndex.contains(order.orderKey))
        orderIndex.insert(order.orderKey, orders.size() - 1);
}

void LOCBookOrders::rebuildIndex()
{
    orderIndex.clear();
    for (int i = orders.size() - 1; i >= 0; --i)
        orderIndex.insert(orders.at(i).orderKey, i);
}
