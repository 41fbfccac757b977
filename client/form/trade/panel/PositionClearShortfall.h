#pragma once

#include "model/LOCOrderModel.h"
#include "model/LOCTradeDirectionType.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The lots a clear-all could not close, as the trader is told of them: each
// account position the clear set out to close whose close was refused (by
// the broker, the exchange or the trade engine) or held back (its price,
// its account's state) and that still holds lots no close is working on
// once every close of the clear is answered, with how many and why. The
// clear retries nothing: the broker's position may have moved (another
// terminal closed lots between the plan and the sends), and the trader
// decides. Pure functions of the clear's closes, their answers and the
// books.
class PositionClearShortfall
{
public:
    // One account position: the account, the instrument and the side held.
    struct Position
    {
        QString tradeId;
        QString accountName;
        QString instrumentId;
        LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;

        bool operator==(const Position &other) const
        {
            return tradeId == other.tradeId && instrumentId == other.instrumentId && direction == other.direction;
        }
    };
    // Why part of a position stayed open.
    struct Reason
    {
        Position position;
        QString text;
    };
    // What became of one close the clear sent, as its account's book holds
    // the order now.
    enum class Answer {
        // Not yet answered: not in the book, or submitted without the
        // exchange's order id.
        Waiting,
        // The exchange took it (working, traded or cancelled since).
        Taken,
        // Refused by the broker or the exchange.
        Refused,
    };
    // The lots of a position that no working close covers now.
    using OpenLots = std::function<int(const Position &position)>;

    static Answer answerOf(const LOCOrderModel *order);
    // The broker's or the exchange's words of a refused order, without the
    // error number the book keeps before them ("Error:51|CTP:平昨仓位不足").
    static QString refusalOf(const LOCOrderModel &order);
    // The reasons of a close of that many lots refused with those words, and
    // of one the trade engine could not send.
    static QString refused(int volume, const QString &words);
    static QString notSent(int volume, const QString &why);
    // One line per position with lots still open, in the order its first
    // reason came, its reasons in order and each once.
    static QStringList lines(const QList<Reason> &reasons, const OpenLots &open);
    // The box's text over those lines.
    static QString message(const QStringList &lines);
};
