/*
 * Builds a price ladder widget for a test and feeds it from two maps the test fills in. The
 * ladder's main view looks up quotes and instruments through callbacks that read those maps at the
 * time of the call, so a test moves the market just by changing a map entry.
 */
#pragma once

#include "custom/orderview/CilckPriceOrderModel.h"
#include "custom/orderview/ClickPriceOrderListMainView.h"
#include "custom/orderview/ClickPriceOrderListView.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"

#include <QList>
#include <QMap>

#include <cmath>
#include <memory>

// A ladder host wired to a quote and an instrument table of the test's own.
struct LadderFixture
{
    QMap<QString, InstrumentQuoteModel> quotes;
    QMap<QString, InstrumentModel> instruments;
    std::unique_ptr<ClickPriceOrderListView> host;

    explicit LadderFixture(int width = 300, int height = 546)
        : host(std::make_unique<ClickPriceOrderListView>())
    {
        host->resize(width, height);
        // Both callbacks capture this, so the fixture must not be moved once built. An id missing
        // from the map yields a default quote.
        host->mainView->quoteSnapshot = [this](const QString &id) { return quotes.value(id); };
        host->mainView->findInstrument = [this](const QString &id, bool *found) {
            *found = instruments.contains(id);
            return instruments.value(id);
        };
    }

    ClickPriceOrderListMainView *view() const { return host->mainView; }

    // count rows one tick apart from top down; the row at askPrice is typed 4.
    static QList<CilckPriceOrderModel> rows(const QString &id, double top, double tick, int count,
                                            double askPrice = -1)
    {
        QList<CilckPriceOrderModel> list;
        for (int i = 0; i < count; ++i) {
            CilckPriceOrderModel row;
            row.instrumentId = id;
            row.price = float(top - tick * i);
            // Half a tick of tolerance absorbs float rounding: from 3600 down by 1, an ask of 3500
            // marks row 100 alone.
            if (std::fabs(row.price - askPrice) < tick / 2)
                row.rowType = 4;
            list.append(row);
        }
        return list;
    }
};
