/*
 * Reduces an account's books to sets of text lines, so that two copies kept in different shapes
 * can be compared whole. One path asks the front for its JSON books and translates codes, ids and
 * split positions; the other reads the client's model lists. Both build their lines through the
 * same three formatters, so a difference between two objects comes from the data and not from the
 * layout. operator== gives the verdict, and describe() spells out the content for a failed check.
 */
#pragma once

#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"
#include "support/BrokerFrontProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>

// An account's orders (key, status, traded, remaining), trades and open
// positions (per instrument and side) as lines to compare: the front's own
// books against the client's.
struct BrokerBooks
{
    // Sets ignore the sequence in which records arrive, and two identical lines count as one.
    QSet<QString> orders;
    QSet<QString> trades;
    QSet<QString> positions;

    bool operator==(const BrokerBooks &other) const
    {
        return orders == other.orders && trades == other.trades && positions == other.positions;
    }

    // status is a character code and is printed as that character: '1' with one lot traded and one
    // remaining on key 5|1|1 gives "5|1|1 1 1 1".
    static QString orderLine(const QString &key, int status, int traded, int remaining)
    {
        return QString("%1 %2 %3 %4").arg(key).arg(QChar(status)).arg(traded).arg(remaining);
    }

    static QString tradeLine(const QString &tradeId, const QString &instrument, int direction, int volume)
    {
        return QString("%1 %2 %3 %4").arg(tradeId, instrument).arg(QChar(direction)).arg(volume);
    }

    // today is a part of volume, not an addition to it: 5 lots, 2 of them today's, on side '0'
    // give "rb2405 0 5 2".
    static QString positionLine(const QString &instrument, int direction, int volume, int today)
    {
        return QString("%1 %2 %3 %4").arg(instrument).arg(QChar(direction)).arg(volume).arg(today);
    }

    // What the front keeps for the account ("books" control), in the
    // client's terms: order status codes as the client's, positions summed
    // per instrument and side (the front lists yesterday's and today's
    // contracts apart).
    static BrokerBooks ofFront(const BrokerFrontProcess &front, const QString &broker, const QString &user,
                               bool overseas)
    {
        const QString answer = front.control(QString("books %1 %2").arg(broker, user));
        // The JSON starts after a three-character prefix. Text that does not parse yields an empty
        // object, and so three empty sets.
        const QJsonObject books = QJsonDocument::fromJson(answer.mid(3).toUtf8()).object();
        const auto instrumentOf = [overseas](const QJsonObject &record) {
            const QString id = record.value("InstrumentID").toString();
            return overseas ? id + "." + record.value("ExchangeID").toString() : id;
        };
        static const QMap<QString, char> statuses = {{"0", '2'}, {"1", '1'}, {"3", '0'}, {"5", '3'}, {"a", '0'}};
        BrokerBooks lines;
        for (const QJsonValue &value : books.value("orders").toArray()) {
            const QJsonObject o = value.toObject();
            // The layout has to equal that of the client's orderKey, or no order line could match:
            // session 5, front 1 and reference 1 give 5|1|1.
            const QString key = QString("%1|%2|%3")
                                    .arg(o.value("SessionID").toInt())
                                    .arg(o.value("FrontID").toInt())
                                    .arg(o.value("OrderRef").toString());
            // A submit status of "4" decides the code whatever the order status says. Otherwise
            // the table translates, for example "0" to '2', and a code it lacks shows as '?'.
            const int status = o.value("OrderSubmitStatus").toString() == "4"
                                   ? '4'
                                   : statuses.value(o.value("OrderStatus").toString(), '?');
            lines.orders.insert(orderLine(key, status, o.value("VolumeTraded").toInt(), o.value("VolumeTotal").toInt()));
        }
        for (const QJsonValue &value : books.value("trades").toArray()) {
            const QJsonObject t = value.toObject();
            lines.trades.insert(tradeLine(t.value("TradeID").toString(), instrumentOf(t),
                                          t.value("Direction").toString().at(0).unicode(), t.value("Volume").toInt()));
        }
        QMap<QString, QPair<int, int>> held;
        for (const QJsonValue &value : books.value("positions").toArray()) {
            const QJsonObject p = value.toObject();
            const int direction = p.value("PosiDirection").toString() == "3" ? '1' : '0';
            // A missing entry starts at zero for both sums. A record of 3 lots with none of today
            // and one of 2 lots, both today's, add up to 5 and 2.
            QPair<int, int> &sum = held[instrumentOf(p) + " " + QChar(direction)];
            sum.first += p.value("Position").toInt();
            sum.second += p.value("TodayPosition").toInt();
        }
        for (auto it = held.constBegin(); it != held.constEnd(); ++it) {
            // Records whose lots sum to zero give no line, just as of() leaves out empty
            // positions.
            if (it.value().first > 0) {
                // Undoes the key built above, which relies on instrument ids without a space.
                const QStringList parts = it.key().split(' ');
                lines.positions.insert(
                    positionLine(parts.at(0), parts.at(1).at(0).unicode(), it.value().first, it.value().second));
            }
        }
        return lines;
    }

    // The client's books (a unit's, or the trader data's copy).
    static BrokerBooks of(const QList<LOCOrderModel> &orders, const QList<LOCTradeModel> &trades,
                          const QList<LOCInvestorPositionModel> &positions)
    {
        BrokerBooks lines;
        for (const LOCOrderModel &o : orders)
            lines.orders.insert(orderLine(o.orderKey, o.status, o.volumeTraded, o.volumeRemaining));
        for (const LOCTradeModel &t : trades)
            lines.trades.insert(tradeLine(t.tradeIdOfFill, t.instrumentId, t.direction, t.volume));
        // Nothing is summed here: the client's list is expected to hold one entry per instrument
        // and side already.
        for (const LOCInvestorPositionModel &p : positions) {
            if (p.position > 0)
                lines.positions.insert(positionLine(p.instrumentId, p.direction, p.position, p.todayVolume));
        }
        return lines;
    }

    QString describe() const
    {
        // A QSet has no fixed iteration order, so the lines are sorted to let two descriptions be
        // read side by side.
        auto sorted = [](const QSet<QString> &set) {
            QStringList list = set.values();
            list.sort();
            return list.join("; ");
        };
        return QString("orders [%1]\ntrades [%2]\npositions [%3]")
            .arg(sorted(orders), sorted(trades), sorted(positions));
    }
};
