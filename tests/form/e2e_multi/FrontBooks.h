#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

class SimulatorProcess;

// One account's books as the simulated broker front keeps them, read with
// its "books BROKERID USERID" control command: the truth a test holds the
// client's orders to.
class FrontBooks
{
public:
    struct Order
    {
        int volume = 0;
        int traded = 0;
        // The broker's OrderStatus: '3' working, '5' cancelled, '0' filled...
        QString status;
        QString direction;
        QString offset;
        double price = 0;
    };

    FrontBooks(const SimulatorProcess &sim, const QString &brokerId, const QString &userId);

    // Read again from the front; false when it did not answer a JSON object.
    bool read();

    // The orders of that instrument, oldest first.
    QList<Order> orders(const QString &instrumentId) const;
    // Contracts held of that instrument on that side ('2' long, '3' short),
    // today's and yesterday's together.
    int held(const QString &instrumentId, const QString &posiDirection) const;
    // Contracts held of every instrument, both sides.
    int heldInAll() const;
    // The orders (volume, traded, status) and positions, for a failure message.
    QString summary() const;

    const QString brokerId;
    const QString userId;

private:
    const SimulatorProcess &sim;
    QJsonObject books;
};
