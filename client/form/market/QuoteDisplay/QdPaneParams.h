#pragma once

#include "model/InstrumentModel.h"
#include "quotedisplay/QdGraphParam.h"

#include <QList>
#include <QString>

// The pane parameters the chart window gives its charts: pane 0 for the
// instrument on show (the caption "id name", the K-line period as the pane's
// title and the price decimals), and the graphs a pane offers or gets when
// the view grows.
class QdPaneParams
{
public:
    struct Choice
    {
        QString caption;
        QString type;
    };

    // A record of the type alone, every other field at its default.
    static QuoteDisplay::QdGraphParam ofType(const QString &type);
    // The graphs the menu of a pane offers: price overlays for the panes 0
    // and 1, indicators below them.
    static QList<Choice> paneChoices(int pane);
    // What a pane added by a larger view shows: volume in pane 1, MACD in
    // pane 2, KDJ below.
    static QString addedPaneType(int pane, bool kLineChart);
    // currentType: the type of the K-line pane 0 now (empty: the moving
    // averages).
    static QuoteDisplay::QdGraphParam kLinePrice(const QString &currentType, int kLineType,
                                                 const InstrumentModel &instrument, int decimals);
    static QuoteDisplay::QdGraphParam trendPrice(const InstrumentModel &instrument, int decimals);
    // The title of a K-line period: "日线", "周线", "N分钟线" up to 120
    // minutes, none for other periods.
    static QString periodTitle(int kLineType);

private:
    static QString caption(const InstrumentModel &instrument);
};
