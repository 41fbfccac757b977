#include "form/market/QuoteTableModel.h"

#include "form/market/MarketQuoteRegistrar.h"
#include "form/market/QuoteCellFormat.h"
#include "form/market/QuoteRowOrder.h"
#include "form/market/QuoteTableModelPrivate.h"
#include "manager/market/MarketInstrumentManager.h"
#include "util/StringUtil.h"

#include <QThreadPool>
#include <QTimer>

#include <algorithm>

QuoteTableModel::QuoteTableModel(QObject *parent, std::shared_ptr<QuoteRegistrar> registrar,
                                 QuoteSnapshotFetcher::Fetch fetchSnapshots)
    : QStandardItemModel(parent)
    , d(new QuoteTableModelPrivate)
{
    qRegisterMetaType<InstrumentQuoteModel>("InstrumentQuoteModel");
    d->registrar = registrar ? std::move(registrar) : std::make_shared<MarketQuoteRegistrar>();
    d->fetchSnapshots = fetchSnapshots ? std::move(fetchSnapshots) : &QuoteSnapshotFetcher::fetchFromMarket;
    d->link = std::make_shared<QuoteListenerLink>(
        this, [this](const InstrumentQuoteModel &quote) { emit singnalSimpleQuoteChanged(quote); });
    d->queue = QuoteTaskQueue::create();

    setHorizontalHeaderLabels({tr("合约名称"), tr("合约代码"), tr("最新"), tr("买价"), tr("卖价"), tr("买量"),
                               tr("卖量"), tr("涨跌"), tr("幅度%"), tr("今开"), tr("最高价"), tr("最低价"),
                               tr("成交量"), tr("成交金额"), tr("持仓量"), tr("日增仓"), tr("昨结"), tr("到期日")});
    connect(this, &QuoteTableModel::NeedupdateViewData, this, &QuoteTableModel::DoNeedupdateViewData);
    connect(this, &QuoteTableModel::singnalSimpleQuoteChanged, this, &QuoteTableModel::onSimpleQuoteChanged);
}

QuoteTableModel::~QuoteTableModel()
{
    d->link->detach();
    deregister(d->registeredIds);
}

const QList<QuoteTableRow> &QuoteTableModel::rows() const
{
    return d->rows;
}

QStringList QuoteTableModel::registeredIds() const
{
    return d->registeredIds;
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
    d->listReady = false;
    d->rows.clear();
    d->firstRow = 0;
    ++d->listGeneration;
    instrumentList = list;
    d->rows.reserve(list.size());
    for (const InstrumentModel &instrument : list)
        d->rows.append(QuoteTableRow{0, instrument, InstrumentQuoteModel()});
    removeRows(0, rowCount());
    setRowCount(list.size());
    if (d->registrationInFlight)
        d->registrationStale = true;
    d->updatePending = true;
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
        // The timer outstanding uses the new state; a registration in flight
        // is followed by one more update.
        if (d->registrationInFlight)
            d->registrationStale = true;
        return;
    }
    d->updatePending = true;
    QTimer::singleShot(delayMs, this, &QuoteTableModel::updateViewData);
}

void QuoteTableModel::on_verscrollBar(int first)
{
    if (first == d->firstRow)
        return;
    d->firstRow = first;
    if (d->updatePending) {
        if (d->registrationInFlight)
            d->registrationStale = true;
        return;
    }
    d->updatePending = true;
    QTimer::singleShot(updateDelayMs, this, [this] {
        if (d->rows.isEmpty())
            return;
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
    updateViewData();
}

void QuoteTableModel::updateViewData()
{
    if (!d->listReady)
        return;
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
        updateRow(r, row.quote);
        visible.append(id);
    }

    QStringList added = visible;
    QStringList kept;
    QStringList dropped;
    for (const QString &id : qAsConst(d->registeredIds)) {
        if (added.removeOne(id))
            kept.append(id);
        else
            dropped.append(id);
    }
    // The stored quotes of the kept rows come back at once, on this thread.
    if (!kept.isEmpty())
        d->registrar->notifyQuoteSnapshot(kept);
    if (added.isEmpty() && dropped.isEmpty()) {
        if (!d->registrationInFlight)
            d->updatePending = false;
        return;
    }
    if (d->registrationInFlight) {
        // One registration at a time: the window is registered once the one
        // in flight has been answered.
        d->registrationStale = true;
        return;
    }
    d->registeredIds = visible;
    startRegistration(added, dropped);
}

void QuoteTableModel::startRegistration(const QStringList &added, const QStringList &dropped)
{
    d->registrationInFlight = true;
    d->registrationStale = false;
    const std::shared_ptr<QuoteRegistrar> registrar = d->registrar;
    const std::shared_ptr<QuoteListenerLink> link = d->link;
    const int first = d->firstRow;
    const int size = d->pageSize;
    d->queue->submit([this, registrar, link, added, dropped, first, size] {
        registrar->registQuoteDual(link.get(), QuoteRegistType_Simple, added, QuoteRegistType_DeregistSimple,
                                   dropped, &QuoteRegistrar::logRegistResult);
        // Refused or answered, the window is checked again on the GUI thread;
        // `this` is only used there, and only while the model lives.
        link->post([this, first, size] { registrationFinished(first, size); });
    });
}

void QuoteTableModel::registrationFinished(int first, int size)
{
    d->registrationInFlight = false;
    const bool changed = d->registrationStale || d->firstRow != first || d->pageSize != size;
    d->registrationStale = false;
    if (changed && d->firstRow >= 0) {
        emit NeedupdateViewData();
        return;
    }
    d->updatePending = false;
}

void QuoteTableModel::deregister(const QStringList &ids)
{
    if (ids.isEmpty())
        return;
    const std::shared_ptr<QuoteRegistrar> registrar = d->registrar;
    const std::shared_ptr<QuoteListenerLink> link = d->link;
    d->queue->submit([registrar, link, ids] {
        registrar->registQuote(link.get(), QuoteRegistType_DeregistSimple, ids, &QuoteRegistrar::logRegistResult);
    });
}

void QuoteTableModel::NoRegistMarket()
{
    deregister(d->registeredIds);
    d->registeredIds.clear();
}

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
    if (cell->text() != text)
        cell->setText(text);
    if (cell->foreground().color() != colour)
        cell->setForeground(colour);
}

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
    if (rowCount() > 0)
        startSnapshotSort();
}

void QuoteTableModel::startSnapshotSort()
{
    QStringList outer;
    QStringList inner;
    for (const QuoteTableRow &row : qAsConst(d->rows)) {
        const QString &id = row.instrument.instrumentID;
        (id.contains(QLatin1Char('.')) ? outer : inner).append(id);
    }
    const quint64 request = ++d->sortRequest;
    const quint64 generation = d->listGeneration;
    const QuoteSnapshotFetcher::Fetch fetch = d->fetchSnapshots;
    const std::shared_ptr<QuoteListenerLink> link = d->link;
    QThreadPool::globalInstance()->start([this, fetch, link, outer, inner, request, generation] {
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
    deferUpdate(updateDelayMs);
}

void QuoteTableModel::locateProduct(QString code)
{
    d->sortColumn = 0;
    d->sortOrder = Qt::AscendingOrder;
    ++d->sortRequest;
    if (code == QLatin1String("main")) {
        QuoteRowOrder::sortMainFirst(d->rows, MarketInstrumentManager::instance()->mainInstruments());
        emit NeedSelectRow(0);
        deferUpdate(updateDelayMs);
        return;
    }
    QuoteRowOrder::sortByText(d->rows, 0, Qt::AscendingOrder);
    rowLocated(QuoteRowOrder::findProduct(d->rows, code));
}

void QuoteTableModel::locateInstrument(QString id)
{
    d->sortColumn = 0;
    d->sortOrder = Qt::AscendingOrder;
    ++d->sortRequest;
    QuoteRowOrder::sortByText(d->rows, 0, Qt::AscendingOrder);
    rowLocated(QuoteRowOrder::findInstrument(d->rows, id));
}

void QuoteTableModel::rowLocated(int row)
{
    // Without a match the re-sorted rows are shown all the same.
    if (row >= 0) {
        const int count = d->rows.size();
        if (count - row < d->pageSize)
            d->firstRow = std::max(0, count - d->pageSize);
        emit NeedSelectRow(row);
    }
    deferUpdate(updateDelayMs);
}
