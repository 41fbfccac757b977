/*
 * Sorts key presses into two paths: navigation keys pool in keyRun and come back through handleRun
 * as a key and a count, while other keys act at once on the page showing. Pooled keys are flushed
 * before another key acts, so presses keep their order. Page keys need the list from setList and
 * the shown id from the host; when the two do not match, they do nothing.
 */
#include "form/market/QuoteDisplay/QdChartKeys.h"

#include "form/market/QuoteDisplay/QdChartOrderMode.h"
#include "form/market/QuoteDisplay/QdChartPages.h"
#include "form/market/QuoteDisplay/QdChartPrefetch.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"

#include <QKeyEvent>

using namespace QuoteDisplay;

// keyRun is the last member declared, so everything its callback reaches through this is built
// before it and destroyed after it.
QdChartKeys::QdChartKeys(QdChartPages &charts, QdChartOrderMode &order, Host window)
    : pages(charts)
    , orderMode(order)
    , host(std::move(window))
    , keyRun([this](int key, int count) { handleRun(key, count); })
{
}

bool QdChartKeys::pending() const
{
    return keyRun.pending();
}

void QdChartKeys::setList(const QList<InstrumentModel> &list)
{
    navigationList = list;
}

QList<InstrumentModel> QdChartKeys::neighbours() const
{
    return QdChartPrefetch::neighbours(navigationList, navigationIndex());
}

bool QdChartKeys::handle(QKeyEvent *event)
{
    // Keys that come faster than the chart follows are merged, never
    // refused: a box here would swallow the keys after it.
    switch (event->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_End:
        keyRun.press(event->key());
        return true;
    default:
        keyRun.flush();
        break;
    }
    QdBarWidgetControl *control = pages.current();
    const int page = pages.page();
    switch (event->key()) {
    case Qt::Key_F5:
        orderMode.leavePage();
        pages.showPage(page == 0 ? 1 : 0);
        break;
    case Qt::Key_Escape:
        if (control && control->getWidget()->getDrawTool() != QdDrawToolType(0)) {
            control->getWidget()->cancelDrawTool();
            control->updateData();
        } else if (control && control->getWidget()->getDrawOrder()) {
            orderMode.end(control);
        } else if (!host.shownId().isEmpty()) {
            host.back(host.shownId());
        }
        break;
    default:
        // Keys without a case above reach the K-line chart only on its own page; elsewhere they do
        // nothing but still count as taken.
        if (page == 0)
            pages.kLine()->getWidget()->handleKey(event->key());
        break;
    }
    return true;
}

void QdChartKeys::handleRun(int key, int count)
{
    if (key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
        stepInstrument(key == Qt::Key_PageDown ? count : -count);
        return;
    }
    // Off the K-line page the run is dropped whole, not kept until that page shows.
    if (pages.page() != 0)
        return;
    for (int i = 0; i < count; ++i)
        pages.kLine()->getWidget()->handleKey(key);
}

int QdChartKeys::navigationIndex() const
{
    const QString shown = host.shownId();
    if (shown.isEmpty())
        return -1;
    for (int i = 0; i < navigationList.size(); ++i) {
        if (navigationList[i].instrumentID == shown)
            return i;
    }
    return -1;
}

void QdChartKeys::stepInstrument(int step)
{
    const int index = navigationIndex();
    if (index < 0)
        return;
    const int size = navigationList.size();
    // The first remainder can be negative, so size is added before the second: index 1 and step -3
    // in a list of 5 give -2, then 3. A found index means size is above zero.
    const int next = ((index + step) % size + size) % size;
    const int showType = pages.page() == 1 ? 3 : 2;
    host.go(navigationList[next], showType);
}
