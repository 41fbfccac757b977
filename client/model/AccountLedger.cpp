/*
 * Keeps one account's counted fills, trading day and last known orders behind one mutex, next to
 * stateless rules for comparing reports and rolling positions. Fills from a login's list and from
 * the running session pass through the same takeLocked and the same identity sets, so one with a
 * trade id that arrives both ways counts once. A later day, from a login or from rollTo, goes
 * through startDay, which decides what is forgotten.
 */
#include "model/AccountLedger.h"

#include "model/LOCOrderModel.h"
#include "model/UnsharedCopy.h"

#include <QChar>
#include <QDate>

#include <algorithm>

QString AccountLedger::fillIdentity(const LOCTradeModel &fill, FillDates dates, int dayOtherwise)
{
    QString day = fill.tradingDay;
    if (day.trimmed().isEmpty())
        day = dayOtherwise > 0 ? QString::number(dayOtherwise) : QString();
    QString identity = day.trimmed() + QLatin1Char('|') + fill.exchangeId.trimmed() + QLatin1Char('|')
                       + fill.tradeIdOfFill.trimmed() + QLatin1Char('|') + QChar(char(fill.direction));
    // The exchange's date does not move with the broker's day, whose fills
    // are numbered afresh: the order and the moment tell them apart.
    if (dates == FillDates::ExchangeDay)
        identity += QLatin1Char('|') + fill.orderSysId.trimmed() + QLatin1Char('|') + fill.tradeTime.trimmed();
    return identity;
}

bool AccountLedger::isNewerReport(const OrderProgress &held, const OrderProgress &returned)
{
    // A held final state yields only if the client inferred it and the new report is not itself
    // inferred.
    if (isFinal(held.status) && (!held.endInferred || returned.endInferred))
        return false;
    // Comes before the lot comparison, so a final report counting 3 lots still ends a working
    // order held at 5.
    if (isFinal(returned.status))
        return true;
    if (returned.volumeTraded < held.volumeTraded)
        return false;
    return returned.accepted || !held.accepted;
}

int AccountLedger::tradedAfter(int heldTraded, int reportedTraded)
{
    return std::max(heldTraded, reportedTraded);
}

void AccountLedger::rollPosition(LOCInvestorPositionModel &position)
{
    const int lots = position.yesterdayVolume + position.todayVolume;
    // The average has to be computed before the volumes are overwritten: 2 lots at 100 and 3 at
    // 110 give 530 / 5 = 106. With no lots the division is skipped and the old average stays.
    if (lots > 0) {
        position.yesterdayAveragePrice =
            (position.yesterdayVolume * position.yesterdayAveragePrice + position.todayVolume * position.todayAveragePrice)
            / lots;
    }
    position.yesterdayVolume = lots;
    position.todayVolume = 0;
    position.todayAveragePrice = 0.0;
    position.closeProfit = 0.0;
    position.commission = 0.0;
}

int AccountLedger::dayNumber(const QString &tradingDay)
{
    const QString text = tradingDay.trimmed();
    // Eight characters are not enough: "20240230" is no calendar date and gives 0.
    if (text.size() != 8 || !QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid())
        return 0;
    return text.toInt();
}

AccountLedger::AccountLedger() = default;

AccountLedger::~AccountLedger() = default;

void AccountLedger::setFillDates(FillDates dates)
{
    std::lock_guard<std::mutex> lock(mutex);
    fillDates = dates;
}

int AccountLedger::day() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return currentDay;
}

AccountLedger::LoginFills AccountLedger::takeLogin(const QString &tradingDay, const QList<LOCTradeModel> &listed)
{
    std::lock_guard<std::mutex> lock(mutex);
    LoginFills news;
    const int day = dayNumber(tradingDay);
    // An unreadable day is 0 and so never starts a day. The change comes before the loop, so the
    // listed fills are counted under the new day.
    if (day > currentDay) {
        news.dayChanged = currentDay > 0;
        startDay(day);
    }
    for (const LOCTradeModel &fill : listed) {
        // takeLocked has to stay on the left: at the first login watched is still false, yet every
        // listed fill must be recorded, or a later listing would report it as fresh.
        if (takeLocked(fill) && watched)
            news.fresh.append(fill);
        else
            news.known.append(fill);
    }
    watched = true;
    return news;
}

bool AccountLedger::rollTo(const QString &tradingDay)
{
    std::lock_guard<std::mutex> lock(mutex);
    const int day = dayNumber(tradingDay);
    if (day <= currentDay)
        return false;
    const bool rolled = currentDay > 0;
    startDay(day);
    return rolled;
}

bool AccountLedger::takeFill(const LOCTradeModel &fill)
{
    std::lock_guard<std::mutex> lock(mutex);
    return takeLocked(fill);
}

bool AccountLedger::takeLocked(const LOCTradeModel &fill)
{
    if (fill.tradeIdOfFill.trimmed().isEmpty())
        return true;
    const int day = dayNumber(fill.tradingDay);
    // With the ledger moved from 20240104 to 20240105, a fill dated 20240104 stops here. An
    // unreadable date gives 0 and is not refused on that ground.
    if (fillDates == FillDates::TradingDay && day > 0 && day <= forgottenThrough)
        return false;
    // A fill that names no day is one of the ledger's.
    const QString identity = fillIdentity(fill, fillDates, currentDay);
    if (fillsOfTheDayBefore.contains(identity))
        return false;
    const int counted = fills.size();
    fills.insert(identity);
    // The set grows only if the identity was not in it yet.
    return fills.size() > counted;
}

void AccountLedger::startDay(int day)
{
    // Read before currentDay is overwritten. At the first day it stays 0, which refuses no fill.
    forgottenThrough = currentDay;
    currentDay = day;
    fillsOfTheDayBefore.clear();
    if (fillDates == FillDates::ExchangeDay)
        fillsOfTheDayBefore.swap(fills);
    fills.clear();
}

void AccountLedger::keepOrders(int day, const QList<LOCOrderModel> &orders)
{
    if (day <= 0)
        return;
    std::lock_guard<std::mutex> lock(mutex);
    if (day < keptDay)
        return;
    if (day > keptDay) {
        kept.clear();
        keptDay = day;
    }
    for (const LOCOrderModel &order : orders) {
        // Read by the next login's adapter thread: no text shared with the
        // book that is forgotten.
        const LOCOrderModel own = UnsharedCopy::of(order);
        // Replacing in place keeps an order's position; if a key occurs twice in the list, the
        // later entry wins.
        const auto same = std::find_if(kept.begin(), kept.end(),
                                       [&](const LOCOrderModel &known) { return known.orderKey == own.orderKey; });
        if (same != kept.end())
            *same = own;
        else
            kept.push_back(own);
    }
}

QList<LOCOrderModel> AccountLedger::keptOrders(int day) const
{
    std::lock_guard<std::mutex> lock(mutex);
    QList<LOCOrderModel> orders;
    if (day <= 0 || day != keptDay)
        return orders;
    // Copied again while the lock is held, so the caller shares no text with the orders that stay
    // kept.
    for (const LOCOrderModel &order : kept)
        orders.append(UnsharedCopy::of(order));
    return orders;
}
