#pragma once

#include "localctp/localunit/LOCPositionValuation.h"
#include "localctp/localunit/LOCUnitOutside.h"
#include "localctp/localunit/LOCValuationNews.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCInstrumentExchangeRate.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

class IQuoteDataListener;
class LOCAccountBook;
class LOCBrokerTradingParams;
class LOCValuationReports;
class MarketSnapshotMessageBase;

// The account's positions valued from quotes, and its funds from them: the
// registrations of the held instruments with the market-data manager, the
// quote cache, the snapshot valuation at the start, and the 3 s report of
// what changed since (the unit's timer calls report). The parts tell it
// what the book took (LOCValuationNews); it alone writes these facts.
//
// Threads: the quotes (takeQuote) and the report run on the thread owning
// the unit object (the GUI thread), the registrations and the snapshot
// valuation on the unit's thread; every one of them reads and writes the
// books, the quote cache and the registrations only under the book's lock
// (LOCAccountBook::Locked), and calls out (registrations, HTTP, signals)
// without it.
class LOCUnitValuation : public LOCValuationNews
{
public:
    // Values the account's book; registers quotes for quoteListener with
    // the market-data side, whose snapshots value the positions at the start.
    LOCUnitValuation(LOCAccountBook &book, const LOCUnitOutside::Market &market, IQuoteDataListener &quoteListener,
                     LOCValuationReports &reports);

    // The main loop starts with the market-data connection in that status:
    // when it is ready, the registrations follow the position book and
    // every position is valued once from the quote snapshot.
    void start(int status);
    // LOCValuationNews.
    void takeLoginTerms(QList<LOCInstrumentExchangeRate> rates, const LOCBrokerTradingParams &params) override;
    QList<LOCInstrumentExchangeRate> exchangeRatesCopy() const override;
    void fundsAnswered() override;
    void positionsAnswered(const LOCBookRecords::MergedPositions &merged) override;
    void positionReturned(const QString &instrumentId, bool added) override;
    void positionRemoved() override;
    void dayRolled() override;

    bool positionsChangedSinceReport() const { return positionsDirty; }
    bool fundsChangedSinceReport() const { return accountDirty; }
    // The broker's algorithm of the available funds.
    int fundsAlgorithm() const;
    // As a registration and the market-data connection left them (tests
    // and benchmarks, which register nothing).
    void setQuoteRegistrations(const QStringList &instruments);
    void setMarketStatus(int status) { marketStatus = status; }

    // A quote of a registered instrument: its positions valued at it, the
    // funds recalculated.
    void takeQuote(const InstrumentQuoteModel &quote);
    // Values every position once from the quote snapshot, and the
    // instruments the snapshot leaves out from the backup snapshot.
    void forceRefreshPositionProfits();
    // Aligns the quote registrations with the position book; false when
    // the market-data connection was not ready as the main loop started.
    bool updateQuoteRegist();
    void releaseAllQuoteRegist();
    QStringList quoteRegistrationsCopy() const;
    // Reports the funds and the positions changed since the last report.
    void report();

private:
    // Funds from the positions; marks them for the next report.
    void recalculateTradingAccount();
    // Revalues the instrument's positions at its cached price (only an
    // option with optionsOnly); false without a cached price or position.
    bool revaluePosition(const QString &instrumentId, bool optionsOnly);
    // Values the quotes of one snapshot answer; true when a position was.
    bool valueSnapshotQuotes(const MarketSnapshotMessageBase &answer, bool backup);

    LOCAccountBook &book;
    const LOCUnitOutside::Market &market;
    IQuoteDataListener &quoteListener;
    LOCValuationReports &reports;
    LOCPositionValuation prices;
    // Set when the positions were revalued or changed, or the funds
    // recalculated, since the last report.
    std::atomic<bool> positionsDirty{false};
    std::atomic<bool> accountDirty{false};
    // Instruments registered with the market-data manager for quotes; an
    // instrument held long and short stands in it twice. Under the book's
    // lock once the unit runs.
    QStringList quoteRegistrations;
    // Status of the market-data connection as the main loop started.
    std::atomic<int> marketStatus{0};
    // What the login brought to value the funds by: the exchange rates and
    // the broker's trading parameters ([1] the available funds' algorithm).
    QList<LOCInstrumentExchangeRate> exchangeRates;
    // Under the book's lock.
    int brokerTradingParams[4] = {0, 0, 0, 0};
};
