/*
 * Fetches one account's orders and positions from the simulated front as a JSON object and answers
 * questions about them. read() replaces the stored snapshot, and the queries work on that snapshot
 * alone, so it has to be called again after each change at the front that a test wants to see.
 */
#include "FrontBooks.h"

#include "support/SimulatorProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

// Asks the front nothing yet: until read() succeeds, the queries give empty lists and zero. The
// simulator is kept by reference and must outlive this object.
FrontBooks::FrontBooks(const SimulatorProcess &sim, const QString &brokerId, const QString &userId)
    : brokerId(brokerId), userId(userId), sim(sim)
{
}

// The two failures differ: an answer without the "OK " prefix leaves the earlier snapshot in
// place, while one that is not a JSON object empties it. mid(3) cuts off exactly that prefix.
bool FrontBooks::read()
{
    const QString answer =
        sim.controlCommand(QStringLiteral("broker_control"), QStringLiteral("books %1 %2").arg(brokerId, userId));
    if (!answer.startsWith(QLatin1String("OK ")))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(answer.mid(3).toUtf8());
    books = document.object();
    return document.isObject();
}

// Keeps the sequence of the front's array. A field that is absent or of another JSON type becomes
// 0 or an empty string, without an error.
QList<FrontBooks::Order> FrontBooks::orders(const QString &instrumentId) const
{
    QList<Order> out;
    for (const QJsonValue &value : books.value(QStringLiteral("orders")).toArray()) {
        const QJsonObject record = value.toObject();
        if (record.value(QStringLiteral("InstrumentID")).toString() != instrumentId)
            continue;
        Order order;
        order.volume = record.value(QStringLiteral("VolumeTotalOriginal")).toInt();
        order.traded = record.value(QStringLiteral("VolumeTraded")).toInt();
        order.status = record.value(QStringLiteral("OrderStatus")).toString();
        order.direction = record.value(QStringLiteral("Direction")).toString();
        order.offset = record.value(QStringLiteral("CombOffsetFlag")).toString();
        order.price = record.value(QStringLiteral("LimitPrice")).toDouble();
        out.append(order);
    }
    return out;
}

// One instrument and side may have several records, which are added up: 2 and 3 give 5. No match
// gives 0.
int FrontBooks::held(const QString &instrumentId, const QString &posiDirection) const
{
    int total = 0;
    for (const QJsonValue &value : books.value(QStringLiteral("positions")).toArray()) {
        const QJsonObject record = value.toObject();
        if (record.value(QStringLiteral("InstrumentID")).toString() == instrumentId
            && record.value(QStringLiteral("PosiDirection")).toString() == posiDirection)
            total += record.value(QStringLiteral("Position")).toInt();
    }
    return total;
}

// Long and short are added, not netted: 2 long and 3 short give 5.
int FrontBooks::heldInAll() const
{
    int total = 0;
    for (const QJsonValue &value : books.value(QStringLiteral("positions")).toArray())
        total += value.toObject().value(QStringLiteral("Position")).toInt();
    return total;
}

// An order for 3 with 1 traded reads "order rb2405 0 1/3 3", traded before ordered and the status
// last. Positions follow the orders, and empty books give an empty string.
QString FrontBooks::summary() const
{
    QStringList parts;
    for (const QJsonValue &value : books.value(QStringLiteral("orders")).toArray()) {
        const QJsonObject record = value.toObject();
        parts << QStringLiteral("order %1 %2 %3/%4 %5")
                     .arg(record.value(QStringLiteral("InstrumentID")).toString(),
                          record.value(QStringLiteral("Direction")).toString())
                     .arg(record.value(QStringLiteral("VolumeTraded")).toInt())
                     .arg(record.value(QStringLiteral("VolumeTotalOriginal")).toInt())
                     .arg(record.value(QStringLiteral("OrderStatus")).toString());
    }
    for (const QJsonValue &value : books.value(QStringLiteral("positions")).toArray()) {
        const QJsonObject record = value.toObject();
        parts << QStringLiteral("held %1 %2 %3")
                     .arg(record.value(QStringLiteral("InstrumentID")).toString(),
                          record.value(QStringLiteral("PosiDirection")).toString())
                     .arg(record.value(QStringLiteral("Position")).toInt());
    }
    return parts.join(QStringLiteral("; "));
}
