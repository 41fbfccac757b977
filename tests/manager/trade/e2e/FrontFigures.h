/*
 * Reads the front's books as JSON over its control channel, sets them beside what the trade engine
 * holds, and returns the mismatches as text that a test can print. Funds arrive by signal and are
 * kept per account until asked for, while positions are copied from the unit at the call. The two
 * sides are read at different moments, so a difference may be passing and callers poll until the
 * text is empty.
 */
#pragma once

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "model/AccountModel.h"
#include "support/BrokerFrontProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>

#include <cmath>
#include <memory>
#include <mutex>

// What differs between the funds and positions the trade engine reports of
// an account and the front's own books ("books" control, the account's own
// currency): the money the broker keeps (its floating profit is the client's
// own valuation), and each
// position's volumes and margin. Empty when they agree. The funds are those
// the manager last signalled (any thread), the positions the unit's book.
class FrontFigures
{
public:
    FrontFigures(LOCTradeProcessManager &manager, const BrokerFrontProcess &front)
        : front(front)
    {
        // With a direct connection the lambda runs in whichever thread emits the signal, so the
        // map is written under the mutex.
        QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderAccountChanged, &manager,
                         [this](QString tradeID, LOCTradingAccountModel funds, bool) {
                             std::lock_guard<std::mutex> lock(mutex);
                             reported[tradeID] = funds;
                         },
                         Qt::DirectConnection);
    }

    QString fundsDifference(const AccountModel &account, const QString &broker = "9999") const
    {
        // The front is asked before the lock is taken, so a signalling thread never waits for that
        // round trip.
        const QJsonObject funds = books(account, broker).value("funds").toObject();
        LOCTradingAccountModel unit;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // An account with no funds signalled yet gives a default model, not an error.
            unit = reported.value(QString::number(account.id));
        }
        // Each name is both the key in the front's JSON and the label in the text.
        const struct
        {
            const char *name;
            double unit;
        } amounts[] = {{"Commission", unit.commission},     {"CurrMargin", unit.currMargin},
                       {"FrozenMargin", unit.frozenMargin}, {"FrozenCommission", unit.frozenCommission},
                       {"FrozenCash", unit.frozenCash},     {"CloseProfit", unit.closeProfit},
                       // The day's static equity is the balance the day began with.
                       {"PreBalance", unit.staticEquity - unit.deposit + unit.withdraw}};
        QString text;
        for (const auto &amount : amounts) {
            const double atFront = funds.value(amount.name).toDouble();
            // Half a cent absorbs floating-point noise: 12.340 against 12.344 agrees, 12.34
            // against 12.35 is reported.
            if (std::abs(atFront - amount.unit) > 0.005)
                text += QString("%1 %2 against the front's %3; ")
                            .arg(amount.name)
                            .arg(amount.unit, 0, 'f', 2)
                            .arg(atFront, 0, 'f', 2);
        }
        return text;
    }

    // withMargin: the margins too, which follow a fill only with the
    // position query it makes.
    QString positionsDifference(const AccountModel &account, const LOCTradeProcessUnit &unit, bool withMargin,
                                const QString &broker = "9999") const
    {
        QMap<QString, QString> atFront;
        QMap<QString, QPair<int, int>> volumes;
        QMap<QString, double> margins;
        for (const QJsonValue &value : books(account, broker).value("positions").toArray()) {
            const QJsonObject p = value.toObject();
            const QString key = p.value("InstrumentID").toString() + (p.value("PosiDirection").toString() == "3" ? " short" : " long");
            // Records of one instrument and side are summed: 2 lots with 0 today and 1 lot with 1
            // today become "3 (1 today)".
            volumes[key].first += p.value("Position").toInt();
            volumes[key].second += p.value("TodayPosition").toInt();
            margins[key] += p.value("UseMargin").toDouble();
        }
        for (auto it = volumes.constBegin(); it != volumes.constEnd(); ++it) {
            // Sides with no volume are left out here and for the unit below, so a closed position
            // matches an absent one.
            if (it.value().first > 0)
                atFront.insert(it.key(), line(it.value().first, it.value().second, margins.value(it.key()), withMargin));
        }
        QMap<QString, QString> atUnit;
        for (const LOCInvestorPositionModel &p : unit.positionsCopy()) {
            if (p.position > 0)
                atUnit.insert(p.instrumentId + (p.direction == LOCTradeDirectionType_Sell ? " short" : " long"),
                              line(p.position, p.todayVolume, p.margin, withMargin));
        }
        // The maps compare as formatted text, so margins must match once rounded to two decimals,
        // with no further tolerance.
        if (atFront == atUnit)
            return QString();
        return QString("front: %1; unit: %2").arg(described(atFront), described(atUnit));
    }

private:
    QJsonObject books(const AccountModel &account, const QString &broker) const
    {
        const QString answer = front.control(QString("books %1 %2").arg(broker, account.accountName));
        // The first three characters precede the JSON. An answer that doesn't parse yields an
        // empty object, which reads as zero funds and no positions.
        return QJsonDocument::fromJson(answer.mid(3).toUtf8()).object();
    }

    static QString line(int volume, int today, double margin, bool withMargin)
    {
        const QString volumes = QString("%1 (%2 today)").arg(volume).arg(today);
        return withMargin ? volumes + QString(" margin %1").arg(margin, 0, 'f', 2) : volumes;
    }

    static QString described(const QMap<QString, QString> &lines)
    {
        QStringList out;
        for (auto it = lines.constBegin(); it != lines.constEnd(); ++it)
            out << it.key() + " " + it.value();
        return out.join(", ");
    }

    // Held by reference, so the front process must outlive this object.
    const BrokerFrontProcess &front;
    // Mutable because the const comparison locks it too.
    mutable std::mutex mutex;
    // Keyed by the account id as text, with only the latest funds kept for each.
    QMap<QString, LOCTradingAccountModel> reported;
};
