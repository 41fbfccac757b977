#pragma once

#include "message/market/TimeshareItem.h"
#include "model/InstrumentQuoteModel.h"
#include "model/KLineModel.h"
#include "quotedisplay/QdTimeSegment.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

// The chart window's reads of the market-data HTTP API, as value records.
// Every call blocks until its reply (or the request time limit) and is made
// on a pool thread, never on the GUI thread. Outer instruments go to the
// overseas twins with the overseas session. Any thread; no state of its own.
class QdChartDataSource
{
public:
    // A batch of K-line history before a position.
    struct KLineBatch
    {
        int result = -1;
        QString message;
        bool hasEntry = false;
        QList<KLineModel> bars;
        // startDate 0 when the reply holds no forming bar.
        KLineModel partial;
    };

    struct SegmentReply
    {
        int result = -1;
        QString message;
        // In exchange time, as the time scale takes them.
        std::vector<QuoteDisplay::QdTimeSegment> segments;
    };

    struct SnapshotReply
    {
        int result = -1;
        // The first entry is the instrument asked for and was filled.
        bool usable = false;
        InstrumentQuoteModel quote;
    };

    struct TimeshareReply
    {
        int result = -1;
        bool hasEntry = false;
        QList<TimeshareItem> items;
    };

    // sessionOf(outer) gives the session id sent with each request; by
    // default the market-data manager's.
    explicit QdChartDataSource(std::function<int(bool outer)> sessionOf = {});
    // Tests stand in for single reads (a slow or failing server).
    virtual ~QdChartDataSource() = default;

    // period in minutes: up to 120 asks for minute bars before the minute
    // position (yyyyMMddhhmm), 1440 and 10080 for day and week bars before the
    // position in epoch milliseconds (-1: the latest).
    virtual KLineBatch kLines(const QString &id, bool outer, int period, qint64 position, int count) const;
    virtual SegmentReply segments(const QString &id, bool outer, int tradingDay) const;
    virtual SnapshotReply snapshot(const QString &id, bool outer, bool backup) const;
    virtual TimeshareReply timeshare(const QString &id, bool outer) const;

private:
    int session(bool outer) const;

    std::function<int(bool)> sessionOf;
};
