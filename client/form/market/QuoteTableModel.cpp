/*
 * Shows a list of instruments as table cells, but fills and registers only the window of rows set
 * by firstRow and pageSize. Scrolling, resizing, sorting and locating change the state in d and
 * lead to a delayed updateViewData, which writes the window's cells and hands its ids to the
 * registration. updatePending merges requests that come close together and stays set while a
 * registration is out. Pushed quotes return through a signal to onSimpleQuoteChanged. Sorting by a
 * numeric column first fetches snapshots on a pool thread and applies them on the model's thread.
 */
#include "form/market/QuoteTableModel.h"

#include "form/market/MarketQuoteRegistrar.h"
#include "form/market/QuoteCellFormat.h"
#include "form/market/QuoteListenerLink.h"
#include "form/market/QuoteRowOrder.h"
#include "form/market/QuoteTableModelPrivate.h"
#include "manager/market/MarketInstrumentManager.h"
#include "util/PooledTask.h"
#include "util/StringUtil.h"

#include <QTimer>

#include <algorithm>

QuoteTableModel::QuoteTableModel(QObject *parent, std::shared_ptr<QuoteRegistrar> registrar,
                                 QuoteSnapshotFetcher::Fetch fetchSnapshots)
    : QStandardItemModel(parent)
    , d(new QuoteTableModelPrivate)
{
    // Quotes pushed on other threads arrive through a queued signal, and Qt can queue an argument
    // only if its type is registered.
    qRegisterMetaType<InstrumentQuoteModel>("InstrumentQuoteModel");
    d->fetchSnapshots = fetchSnapshots ? std::move(fetchSnapshots) : &QuoteSnapshotFetcher::fetchFromMarket;
    d->registration = std::make_unique<VisibleQuoteRegistration>(
        this, registrar ? std::move(registrar) : std::make_shared<MarketQuoteRegistrar>(),
        [this](const InstrumentQuoteModel &quote) { emit singnalSimpleQuoteChanged(quote); });
    // Both callbacks resolve the pending state that updateViewData leaves set for a registration:
    // the first by updating again, the second by clearing the flag.
    d->registration->setFollowUps([this] { windowMovedWhileRegistering(); }, [this] { d->updatePending = false; });

    setHorizontalHeaderLabels({tr("合约名称"), tr("合约代码"), tr("最新"), tr("买价"), tr("卖价"), tr("买量"),
                               tr("卖量"), tr("涨跌"), tr("幅度%"), tr("今开"), tr("最高价"), tr("最低价"),
                               tr("成交量"), tr("成交金额"), tr("持仓量"), tr("日增仓"), tr("昨结"), tr("到期日")});
    connect(this, &QuoteTableModel::NeedupdateViewData, this, &QuoteTableModel::DoNeedupdateViewData);
    connect(this, &QuoteTableModel::singnalSimpleQuoteChanged, this, &QuoteTableModel::onSimpleQuoteChanged);
}

QuoteTableModel::~QuoteTableModel()
{
    // Before the model is torn down: no push reaches it afterwards.
    d->registration.reset();
}

const QList<QuoteTableRow> &QuoteTableModel::rows() const
{
    return d->rows;
}

QStringList QuoteTableModel::registeredIds() const
{
    return d->registration->registeredIds();
}

int QuoteTableModel::firstRow() const
{
    return d->firstRow;
}

int QuoteTableModel::pageSize() const
{
    return d->pageSize;
}

bool QuoteTableModel::updatePending() const
{
    return d->updatePending;
}

void QuoteTableModel::setInstrumentList(const QList<InstrumentModel> &list, bool scrollToTop)
{
    // While this is false updateViewData returns at once, so a view that reacts to the row changes
    // below cannot start an update on a half-built list.
    d->listReady = false;
    d->rows.clear();
    d->firstRow = 0;
    // Snapshots requested for the old list carry the old number and are discarded on arrival.
    ++d->listGeneration;
    instrumentList = list;
    d->rows.reserve(list.size());
    for (const InstrumentModel &instrument : list)
        d->rows.append(QuoteTableRow{0, instrument, InstrumentQuoteModel()});
    // Removing every row drops the old items; the new rows start without any, and cellAt makes
    // them when they are first needed.
    removeRows(0, rowCount());
    setRowCount(list.size());
    d->registration->markMoved();
    d->updatePending = true;
    // With updatePending already set, a deferUpdate before this fires starts no second timer. The
    // scroll request follows the update, so the first rows are filled by then.
    QTimer::singleShot(updateDelayMs, this, [this, scrollToTop] {
        updateViewData();
        if (scrollToTop)
            emit NeedScrollRow(0);
    });
    d->listReady = true;
}

void QuoteTableModel::deferUpdate(int delayMs)
{
    if (d->updatePending) {
        // The timer outstanding uses the new state; a registration out is
        // followed by one more update.
        d->registration->markMoved();
        return;
    }
    d->updatePending = true;
    QTimer::singleShot(delayMs, this, &QuoteTableModel::updateViewData);
}

void QuoteTableModel::on_verscrollBar(int first)
{
    if (first == d->firstRow)
        return;
    // Stored before the pending check, so an update already waiting picks up the latest position.
    d->firstRow = first;
    if (d->updatePending) {
        d->registration->markMoved();
        return;
    }
    d->updatePending = true;
    QTimer::singleShot(updateDelayMs, this, [this] {
        if (d->rows.isEmpty())
            return;
        // The rows or the page size may have changed since the scroll, so the position is limited
        // only now: with a page of 30, first row 90 of 100 rows becomes 70, and with 10 rows it
        // becomes 0.
        d->firstRow = std::max(0, std::min(d->firstRow, int(d->rows.size()) - d->pageSize));
        updateViewData();
    });
}

void QuoteTableModel::ReceiverChange(int count)
{
    if (count == d->pageSize)
        return;
    d->pageSize = count;
    deferUpdate(d->listReady ? updateDelayMs : initialPageSizeDelayMs);
}

void QuoteTableModel::DoNeedupdateViewData()
{
    // The form asks for this when it shows the list again.
    d->registration->show();
    // Runs after show, since a hidden registration would send nothing for the ids handed to it.
    updateViewData();
}

void QuoteTableModel::updateViewData()
{
    if (!d->listReady)
        return;
    // The range excludes its end: first row 70 and a page of 30 over 80 rows cover rows 70 to 79.
    const int begin = std::max(0, d->firstRow);
    const int end = std::min(d->firstRow + d->pageSize, int(d->rows.size()));
    const QMap<QString, InstrumentModel> mains = MarketInstrumentManager::instance()->mainInstruments();
    QStringList visible;
    for (int r = begin; r < end; ++r) {
        const QuoteTableRow &row = d->rows.at(r);
        const QString &id = row.instrument.instrumentID;
        writeCell(r, 0, row.instrument.instrumentName,
                  mains.contains(id) ? QuoteCellFormat::red : QuoteCellFormat::yellow);
        writeCell(r, 1, id, QuoteCellFormat::yellow);
        writeCell(r, 17, row.instrument.expireDate, QuoteCellFormat::yellow);
        // Draws the quote kept in the row, so a row scrolled back into the window shows its last
        // known values until the next push.
        updateRow(r, row.quote);
        visible.append(id);
    }

    // Hidden or unchanged, nothing is out any more; a registration keeps the
    // update pending until its answer.
    if (d->registration->update(visible) != VisibleQuoteRegistration::Outcome::Registering)
        d->updatePending = false;
}

void QuoteTableModel::windowMovedWhileRegistering()
{
    if (d->firstRow >= 0)
        updateViewData();
    else
        d->updatePending = false;
}

// Counterpart of the show call in DoNeedupdateViewData; rows and cells stay as they are.
void QuoteTableModel::NoRegistMarket()
{
    d->registration->hide();
}

// Only the window is searched, so a push for a row that has scrolled out is dropped. The quote is
// stored as well as drawn, because updateViewData later redraws from the row.
void QuoteTableModel::onSimpleQuoteChanged(InstrumentQuoteModel quote)
{
    const int end = std::min(d->firstRow + d->pageSize, int(d->rows.size()));
    for (int r = std::max(0, d->firstRow); r < end; ++r) {
        if (d->rows.at(r).instrument.instrumentID == quote.instrumentID) {
            d->rows[r].quote = quote;
            updateRow(r, quote);
            return;
        }
    }
}

// Items are made on first use, which keeps a long list cheap; setItem passes ownership of the new
// one to the model.
QStandardItem *QuoteTableModel::cellAt(int row, int column)
{
    QStandardItem *cell = item(row, column);
    if (cell)
        return cell;
    cell = new QStandardItem();
    cell->setTextAlignment(Qt::AlignCenter);
    if (column > 0)
        cell->setForeground(QuoteCellFormat::yellow);
    setItem(row, column, cell);
    return cell;
}

void QuoteTableModel::writeCell(int row, int column, const QString &text, const QColor &colour)
{
    QStandardItem *cell = cellAt(row, column);
    // A change makes the model notify its views, so text and colour are set only when they differ.
    if (cell->text() != text)
        cell->setText(text);
    if (cell->foreground().color() != colour)
        cell->setForeground(colour);
}

// The column numbers must agree with the header labels and with QuoteRowOrder::snapshotKey.
// Decimals and the combination rule come from the id inside the quote, not from the row; until a
// quote arrives, the row holds a default-constructed one.
void QuoteTableModel::updateRow(int row, const InstrumentQuoteModel &quote)
{
    const bool combination = StringUtil::isCombinationInstrumentID(quote.instrumentID);
    const int decimals = QuoteCellFormat::priceDecimals(quote.instrumentID);
    const float pre = quote.preSettlementPrice;
    auto put = [&](int column, const QuoteCellFormat::Cell &cell) { writeCell(row, column, cell.text, cell.colour); };
    put(2, QuoteCellFormat::price(quote.lastPrice, pre, combination, decimals));
    put(3, QuoteCellFormat::price(quote.bidPrice1, pre, combination, decimals));
    put(4, QuoteCellFormat::price(quote.askPrice1, pre, combination, decimals));
    put(5, QuoteCellFormat::count(quote.bidVolume1));
    put(6, QuoteCellFormat::count(quote.askVolume1));
    put(7, QuoteCellFormat::change(quote, decimals, false, combination));
    put(8, QuoteCellFormat::change(quote, decimals, true, combination));
    put(9, QuoteCellFormat::price(quote.openPrice, pre, combination, decimals));
    put(10, QuoteCellFormat::price(quote.highestPrice, pre, combination, decimals));
    put(11, QuoteCellFormat::price(quote.lowestPrice, pre, combination, decimals));
    put(12, QuoteCellFormat::count(quote.volume, combination));
    put(13, QuoteCellFormat::turnover(quote.turnover));
    put(14, QuoteCellFormat::count(quote.openInterest));
    put(15, QuoteCellFormat::dayIncrease(quote));
    put(16, QuoteCellFormat::price(pre, pre, combination, decimals));
    // Column 17 takes nothing from the quote; the call only makes sure its cell exists.
    cellAt(row, 17);
}

void QuoteTableModel::on_sortChange(int column, Qt::SortOrder order)
{
    d->sortColumn = column;
    d->sortOrder = order;
    if (QuoteRowOrder::sortByText(d->rows, column, order)) {
        deferUpdate(updateDelayMs);
        return;
    }
    // The remaining columns need figures for all rows, not just the window, so the order changes
    // only once the snapshots are in.
    if (rowCount() > 0)
        startSnapshotSort();
}

void QuoteTableModel::startSnapshotSort()
{
    QStringList outer;
    QStringList inner;
    for (const QuoteTableRow &row : qAsConst(d->rows)) {
        // A dot in the id marks an instrument that is requested through the outer session.
        const QString &id = row.instrument.instrumentID;
        (id.contains(QLatin1Char('.')) ? outer : inner).append(id);
    }
    // Both numbers are taken now and compared on arrival, which tells whether the answer still
    // fits the latest request and the current list.
    const quint64 request = ++d->sortRequest;
    const quint64 generation = d->listGeneration;
    const QuoteSnapshotFetcher::Fetch fetch = d->fetchSnapshots;
    const std::shared_ptr<QuoteListenerLink> link = d->registration->ownerLink();
    // The task works on copies and leaves d alone on the pool thread. The model pointer is used
    // only in the posted work, which the link drops once the model is gone; the shared link itself
    // stays valid even if the fetch outlasts the model.
    PooledTask::start([this, fetch, link, outer, inner, request, generation] {
        const QuoteSnapshotFetcher::Pairs pairs = fetch(outer, inner);
        link->post([this, request, generation, pairs] { snapshotsArrived(request, generation, pairs); });
    });
}

void QuoteTableModel::snapshotsArrived(quint64 request, quint64 listGeneration,
                                       const QuoteSnapshotFetcher::Pairs &pairs)
{
    // A newer sort or a new row list makes the answer moot.
    if (request != d->sortRequest || listGeneration != d->listGeneration || pairs.isEmpty())
        return;
    QuoteRowOrder::applySnapshotOrder(d->rows, pairs, d->sortColumn, Qt::SortOrder(d->sortOrder));
    // Only the row data has been reordered so far; the update rewrites the window's cells and
    // registers the ids now in it.
    deferUpdate(updateDelayMs);
}

void QuoteTableModel::locateProduct(QString code)
{
    d->sortColumn = 0;
    d->sortOrder = Qt::AscendingOrder;
    // Makes a snapshot answer still on its way stale, so it cannot reorder the rows after one has
    // been located.
    ++d->sortRequest;
    if (code == QLatin1String("main")) {
        QuoteRowOrder::sortMainFirst(d->rows, MarketInstrumentManager::instance()->mainInstruments());
        emit NeedSelectRow(0);
        deferUpdate(updateDelayMs);
        return;
    }
    // Sorting comes first, because the index found must be valid in the order that is shown.
    QuoteRowOrder::sortByText(d->rows, 0, Qt::AscendingOrder);
    rowLocated(QuoteRowOrder::findProduct(d->rows, code));
}

void QuoteTableModel::locateInstrument(QString id)
{
    d->sortColumn = 0;
    d->sortOrder = Qt::AscendingOrder;
    ++d->sortRequest;
    // After this sort an empty id locates the row with the lowest instrument id.
    QuoteRowOrder::sortByText(d->rows, 0, Qt::AscendingOrder);
    rowLocated(QuoteRowOrder::findInstrument(d->rows, id));
}

void QuoteTableModel::rowLocated(int row)
{
    // Without a match the re-sorted rows are shown all the same.
    if (row >= 0) {
        // Near the end the window is pulled back to a full page: with 100 rows and a page of 30,
        // row 85 sets the first row to 70. This precedes the signal, so a scroll to 70 in answer
        // to it finds the position already set.
        const int count = d->rows.size();
        if (count - row < d->pageSize)
            d->firstRow = std::max(0, count - d->pageSize);
        emit NeedSelectRow(row);
    }
    deferUpdate(updateDelayMs);
}
