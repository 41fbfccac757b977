#pragma once

#include "form/market/QuoteDisplay/QdKeyRun.h"
#include "model/InstrumentModel.h"

#include <QList>
#include <QString>

#include <functional>

class QKeyEvent;
class QdChartOrderMode;
class QdChartPages;

// The chart window's keys. The navigation keys (arrows, page keys, End)
// join runs (QdKeyRun), each handled once with its count: the arrows, Up,
// Down and End go to the K-line chart on show, PageDown and PageUp step
// through the list the chart was chosen from, going round. F5 switches the
// page and ends order mode; Escape cancels a drawing tool, else ends order
// mode, else goes back to the quote list. GUI thread only.
class QdChartKeys
{
public:
    // What the keys ask of the window.
    struct Host
    {
        // The instrument on show; an empty id for none.
        std::function<QString()> shownId;
        // Shows the instrument a page key reached, on the page of the show
        // type (2 K-line, 3 time-share).
        std::function<void(const InstrumentModel &instrument, int showType)> go;
        // Escape with nothing to cancel.
        std::function<void(const QString &instrumentId)> back;
    };

    QdChartKeys(QdChartPages &pages, QdChartOrderMode &orderMode, Host host);

    // A key pressed on the window or a chart; true when it was taken.
    bool handle(QKeyEvent *event);
    // Navigation keys wait to be handled in one run.
    bool pending() const;
    // The instruments the page keys step through.
    void setList(const QList<InstrumentModel> &list);
    // The instruments after and before the one on show in that list.
    QList<InstrumentModel> neighbours() const;

private:
    // A navigation key pressed count times in a row.
    void handleRun(int key, int count);
    // The shown instrument's place in the list; -1 when it has none.
    int navigationIndex() const;
    void stepInstrument(int step);

    QdChartPages &pages;
    QdChartOrderMode &orderMode;
    Host host;
    QList<InstrumentModel> navigationList;
    QdKeyRun keyRun;
};
