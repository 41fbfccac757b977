/*
 * Keeps the fills in m_trades, newest first, and writes only those in the visible window into the
 * table. New fills, removed accounts, a changed filter, scrolling, resizing and showing each
 * update their state and then call scheduleRebuild, which folds them into one timer. When it
 * fires, rebuildTable applies the filter, sets the row count and has updateRowData write the
 * window's rows. The window is m_firstVisibleRow and m_visibleRowCount, counted in filtered rows
 * and not in positions of m_trades.
 */
#include "form/trade/panel/TradePanelWidget.h"

#include "coreWidgets/FlowLayout.h"
#include "coreWidgets/TableColumnFit.h"
#include "form/trade/panel/TradePanelTable.h"
#include "model/PriceText.h"
#include "util/CodeText.h"
#include "util/UiScale.h"

#include <QRadioButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <easylogging++.h>

#include <algorithm>

namespace {

constexpr int kColumnCount = 8;

struct Column {
    const char *header;
    int width;
    // Where the panel is too narrow for every column, the highest gives
    // way first; 0 always stays.
    int dropRank;
};

// The headers are only marked for translation here; buildForm translates them with tr. By the
// ranks, 品种 (3) gives way first, then 账号 (2), then 时间 (1). The order has to match the column
// numbers that updateRowData writes to.
const Column kColumns[kColumnCount] = {
    {QT_TRANSLATE_NOOP("TradePanelWidget", "时间"), 100, 1},
    {QT_TRANSLATE_NOOP("TradePanelWidget", "品种"), 100, 3},
    {QT_TRANSLATE_NOOP("TradePanelWidget", "合约"), 120, 0},
    {QT_TRANSLATE_NOOP("TradePanelWidget", "买卖"), 70, 0},
    {QT_TRANSLATE_NOOP("TradePanelWidget", "开平"), 70, 0},
    {QT_TRANSLATE_NOOP("TradePanelWidget", "成交价"), 120, 0},
    {QT_TRANSLATE_NOOP("TradePanelWidget", "成交量"), 70, 0},
    {QT_TRANSLATE_NOOP("TradePanelWidget", "账号"), 120, 2},
};

} // namespace

TradePanelWidget::TradePanelWidget(QWidget *parent, TradePanelServices services)
    : QWidget(parent)
    , m_services(TradePanelServices::withDefaults(std::move(services)))
{
    buildForm();
}

TradePanelWidget::~TradePanelWidget() = default;

void TradePanelWidget::buildForm()
{
    m_dataTable = TradePanelTable::buildForm(this, "TradePanelWidgetClass", "TradePanelWidget");
    // The filters break into lines in a narrow trading window.
    auto *filters = new FlowLayout;
    filters->setSpacing(6);
    filters->setContentsMargins(6, 0, 0, 6);
    const auto radio = [this, filters](const char *name, const QString &caption) {
        auto *button = new QRadioButton(caption, this);
        button->setObjectName(name);
        filters->addWidget(button);
        return button;
    };
    m_radioButtonAll = radio("radioButtonAll", tr("全部单"));
    m_radioButtonBuy = radio("radioButtonBuy", tr("做多"));
    m_radioButtonSell = radio("radioButtonSell", tr("做空"));
    m_radioButtonAll->setChecked(true);
    filters->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    static_cast<QVBoxLayout *>(layout())->addLayout(filters);

    m_dataTable->setColumnCount(kColumnCount);
    QStringList headers;
    for (const Column &column : kColumns)
        headers.append(tr(column.header));
    m_dataTable->setHorizontalHeaderLabels(headers);
    QVector<int> dropRanks;
    for (int c = 0; c < kColumnCount; ++c) {
        m_dataTable->setColumnWidth(c, int(kColumns[c].width * uiScaleFactor));
        dropRanks << kColumns[c].dropRank;
    }
    m_columnFit = new TableColumnFit(m_dataTable, dropRanks);

    connect(m_dataTable->verticalScrollBar(), &QScrollBar::valueChanged, this, &TradePanelWidget::scrollValueChanged);
    // clicked comes from the user's click and not from setChecked, so ticking the first button
    // above starts no rebuild. The numbers are the values rebuildTable compares: 0 all, 1 buy, 2
    // sell.
    connect(m_radioButtonAll, &QRadioButton::clicked, this, [this] { setDirectionFilter(0); });
    connect(m_radioButtonBuy, &QRadioButton::clicked, this, [this] { setDirectionFilter(1); });
    connect(m_radioButtonSell, &QRadioButton::clicked, this, [this] { setDirectionFilter(2); });
}

bool TradePanelWidget::isTradeNewer(const LOCTradeModel &first, const LOCTradeModel &second)
{
    if (first.tradingDay != second.tradingDay)
        return first.tradingDay > second.tradingDay;
    const QStringList a = first.tradeTime.split(':');
    const QStringList b = second.tradeTime.split(':');
    // With 21:05:00 against 09:30:00 the hours lie on either side of 20, so 21 > 9 decides. With
    // 09:30:00 against 10:15:00 both lie below 20 and the whole texts are compared, which needs
    // zero-padded parts. A time without exactly three parts is also compared as text.
    if (a.size() == 3 && b.size() == 3) {
        const int hourA = a.first().toInt();
        const int hourB = b.first().toInt();
        if ((hourA > 20 && hourB > 20) || (hourA < 20 && hourB < 20))
            return first.tradeTime > second.tradeTime;
        return hourA > hourB;
    }
    return first.tradeTime > second.tradeTime;
}

void TradePanelWidget::updateTrades(const QList<LOCTradeModel> &fills, TraderDataManagerTypes::TradeChangeType type)
{
    // Init sorts the whole list again, so the appended fills mix with those already held, and ties
    // keep their order. Add does not sort: each fill goes on top, so the last one of a batch ends
    // up first. Nothing looks for duplicates, so a fill passed twice is listed twice.
    if (type == TraderDataManagerTypes::TradeChangeType_Init) {
        m_trades.append(fills);
        std::stable_sort(m_trades.begin(), m_trades.end(), &TradePanelWidget::isTradeNewer);
    } else if (type == TraderDataManagerTypes::TradeChangeType_Add) {
        for (const LOCTradeModel &fill : fills)
            m_trades.prepend(fill);
    }
    m_dataTable->setRowCount(m_trades.size());
    scheduleRebuild(50);
}

void TradePanelWidget::removeAccountRows(QString accountId)
{
    // An account's fills are found by their tradeId, not by the accountName shown in the last
    // column.
    m_trades.erase(std::remove_if(m_trades.begin(), m_trades.end(),
                                  [&](const LOCTradeModel &fill) { return fill.tradeId == accountId; }),
                   m_trades.end());
    m_dataTable->setRowCount(m_trades.size());
    scheduleRebuild(150);
}

void TradePanelWidget::scheduleRebuild(int delayMs)
{
    // The delay of the first request holds: a request for 50 ms made while one of 150 ms is
    // pending waits for that one.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(delayMs, this, &TradePanelWidget::rebuildTable);
}

void TradePanelWidget::rebuildTable()
{
    if (!isVisible()) {
        // A hidden panel skips the work, and showEvent asks for it again. The flag has to be
        // cleared here, or scheduleRebuild would turn down every later request.
        m_rebuildPending = false;
        return;
    }
    // setRowCount and refit can move the scroll bar, which calls scrollValueChanged in the middle
    // of this pass. The copies keep the pass on one window. The flag is still set during a
    // scheduled pass, so that call starts no timer, and the comparison at the end starts one
    // directly.
    const int count = m_visibleRowCount;
    const int first = m_firstVisibleRow;
    // The pointers lead into m_trades and hold only because the list does not change before the
    // pass ends.
    QList<const LOCTradeModel *> window;
    int kept = 0;
    for (const LOCTradeModel &fill : qAsConst(m_trades)) {
        const bool shown = m_directionFilter == 0
                           || (m_directionFilter == 1 && fill.direction == LOCTradeDirectionType_Buy)
                           || (m_directionFilter == 2 && fill.direction == LOCTradeDirectionType_Sell);
        if (!shown)
            continue;
        // With first 20 and count 10, filtered rows 20 to 29 are taken. Counting goes on past the
        // window because kept is also the table's new row count.
        if (kept >= first && kept < first + count)
            window.append(&fill);
        ++kept;
    }
    m_dataTable->setRowCount(kept);
    for (int i = 0; i < count && i < window.size(); ++i)
        updateRowData(first + i, *window.at(i));
    m_columnFit->refit();
    // A shorter table can move the scroll bar and so the window.
    if (count != m_visibleRowCount || first != m_firstVisibleRow)
        QTimer::singleShot(50, this, &TradePanelWidget::rebuildTable);
    m_rebuildPending = false;
}

// The row must lie within the table's row count. Without reference data the row is still written,
// with "--" for both names and the price formatted with kUnknownDecimals. If only the product is
// missing, the instrument id is still shown.
void TradePanelWidget::updateRowData(int row, const LOCTradeModel &fill)
{
    QString productName = "--";
    QString instrumentId = "--";
    int decimals = PriceText::kUnknownDecimals;
    const std::optional<PositionTableBuilder::Reference> reference = m_services.reference(fill.instrumentId);
    if (!reference)
        LOG(ERROR) << tr("无法获取instrument的基本数据:%1").arg(fill.instrumentId);
    else
        instrumentId = reference->instrument.instrumentID;
    if (!reference || reference->product.productID.isEmpty()) {
        LOG(ERROR) << tr("无法获取product的基本数据:%1").arg(reference ? reference->instrument.productID : QString());
    } else {
        productName = reference->product.name;
    }
    if (reference)
        decimals = PriceText::decimals(reference->instrument, reference->product);

    const auto set = [&](int column, const QString &text) {
        QTableWidgetItem *item = TradePanelTable::cell(m_dataTable, row, column);
        item->setText(text);
        return item;
    };
    set(0, fill.tradeTime);
    set(1, productName);
    set(2, instrumentId);
    const bool buy = fill.direction == LOCTradeDirectionType_Buy;
    set(3, buy ? tr("买") : tr("卖"))->setForeground(buy ? TradePanelTable::red : TradePanelTable::green);
    set(4, offsetFlagText(fill.offset));
    set(5, formatPriceText(fill.price, decimals, false));
    set(6, QString::number(fill.volume));
    set(7, fill.accountName);
    // The fully transparent colour lets the alternating row colours show through. It comes last
    // because setRowBackgroundColor logs an error for each cell that has no item yet.
    setRowBackgroundColor(row, QColor(0, 0, 0, 0));
}

void TradePanelWidget::setRowBackgroundColor(int row, QColor color)
{
    for (int c = 0; c < kColumnCount; ++c) {
        if (QTableWidgetItem *item = m_dataTable->item(row, c))
            item->setBackground(color);
        else
            LOG(ERROR) << tr("无法设置该cell的背景色:(%1, %2)").arg(row).arg(c);
    }
}

void TradePanelWidget::setDirectionFilter(int filter)
{
    if (filter == m_directionFilter)
        return;
    m_directionFilter = filter;
    scheduleRebuild(50);
}

void TradePanelWidget::scrollValueChanged(int value)
{
    if (value == m_firstVisibleRow)
        return;
    // The value is a row number only because TradePanelTable::setUp scrolls vertically per item;
    // per pixel it would be an offset and the window would be wrong.
    m_firstVisibleRow = value;
    scheduleRebuild(150);
}

void TradePanelWidget::resizeEvent(QResizeEvent *event)
{
    // While the table is empty the present count is kept, which is 10 at the start.
    const int rows = TradePanelTable::rowsInView(m_dataTable, m_visibleRowCount);
    if (rows != m_visibleRowCount) {
        m_visibleRowCount = rows;
        scheduleRebuild(150);
    }
    QWidget::resizeEvent(event);
}

void TradePanelWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleRebuild(150);
}
