/*
 * Decides call by call whether a dialog is served by a replacement set on this object or by the
 * process-wide manager, so a member set later counts from the next call on. The answers come back
 * directly to the caller, except for the market snapshot: its request runs on a pool task and its
 * reply returns through the caller's poster.
 */
#include "localCondOrder/CondOrderDialogServices.h"

#include "localCondOrder/manager/LocalGridCondManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "util/PooledTask.h"

LocalPriceCondOrderManager &CondOrderDialogServices::priceCondEngine() const
{
    return priceEngine ? *priceEngine : *LocalPriceCondOrderManager::instance();
}

LocalTimeCondOrderManager &CondOrderDialogServices::timeCondEngine() const
{
    return timeEngine ? *timeEngine : *LocalTimeCondOrderManager::instance();
}

LocalGridCondManager &CondOrderDialogServices::gridCondEngine() const
{
    return gridEngine ? *gridEngine : *LocalGridCondManager::instance();
}

bool CondOrderDialogServices::findInstrument(const QString &instrumentId, InstrumentModel *instrument) const
{
    // The result is assigned before found is looked at, so *instrument is overwritten even when
    // the answer is false; the pointer must not be null.
    bool found = false;
    *instrument = instrumentManager().getInstrument(instrumentId, &found);
    return found;
}

InstrumentQuoteModel CondOrderDialogServices::quoteSnapshot(const QString &instrumentId) const
{
    return storedQuote ? storedQuote(instrumentId) : MarketManager::instance()->getInstrumentQuoteSnapshot(instrumentId);
}

void CondOrderDialogServices::snapshot(const PostedCalls::Poster &toCaller, const QString &instrumentId, bool backup,
                                       SnapshotDone done) const
{
    const bool outer = instrumentId.contains(QLatin1Char('.'));
    if (requestSnapshot) {
        requestSnapshot(instrumentId, outer, backup, std::move(done));
        return;
    }
    // Made here, on the GUI thread, before the task reads its sessions.
    MarketManager::instance();
    // The task captures copies and not this, so it does not depend on the services object still
    // existing when the reply arrives.
    PooledTask::start([toCaller, instrumentId, outer, backup, done] {
        const LocalTimeCondOrderManager::SnapshotReply reply =
            LocalTimeCondOrderManager::fetchSnapshotFromMarket(instrumentId, outer, backup);
        toCaller([done, reply] { done(reply); });
    });
}

int CondOrderDialogServices::tradingDayNumber() const
{
    return (tradingDay ? tradingDay() : MarketManager::instance()->getTradingDay()).toInt();
}

QString CondOrderDialogServices::creationTime() const
{
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    // hh without an am/pm mark counts 24 hours: five past three in the afternoon gives 15:05:00.
    return now.toString(QStringLiteral("yyyyMMdd hh:mm:ss"));
}

void CondOrderDialogServices::message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                      const QString &text) const
{
    if (showMessage) {
        showMessage(parent, icon, title, text);
        return;
    }
    // exec returns when the trader has closed the box, so the caller's next step waits for that.
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}
