/*
 * Shows the trader the accounts an order would go to and returns the rows left ticked, with
 * volumes and delays as edited. confirm runs it: setOrderData fills the table from the request,
 * the dialog is executed, and okButtonClicked builds resultItems before accepting. rows,
 * rowWidgets and the request's items run in parallel by index, as do the table's first rows;
 * zero-share accounts follow as table rows with no entry in those lists. The delay choices are
 * read from UserSettingManager and handed back to it, so they can be offered again for the same
 * account.
 */
#include "form/trade/OrderConfirmDialog.h"

#include "form/market/ItemDelegate.h"
#include "form/trade/CheckBoxTableHeaderView.h"
#include "form/trade/OrderVolumeSpinBox.h"
#include "form/trade/TypedOrderInput.h"
#include "manager/UserSettingManager.h"
#include "model/TypedNumberRule.h"
#include "util/UiScale.h"

#include "ui_OrderConfirmDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QTableWidgetItem>

#include <easylogging++.h>

#include <algorithm>

namespace {

// A price at or above this is absent.
constexpr double kAbsentPrice = 99999999.0;

// The values are the table's column indexes, so their order has to match the labels and widths in
// buildTable, seven of each.
enum Column { CheckColumn, AccountColumn, VolumeColumn, ClosableColumn, DelayTypeColumn, DelayColumn, UnitColumn };

QFont pointFont(const QFont &base, int points, bool bold = false)
{
    QFont font = base;
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

bool isClose(LOCTradeOffsetType offset)
{
    // submitOrder sends a close-and-reverse with the Close offset, so it counts as a close here
    // and gets the closable limit.
    return offset == LOCTradeOffsetType_Close || offset == LOCTradeOffsetType_CloseToday;
}

} // namespace

OrderConfirmDialog::OrderConfirmDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::OrderConfirmDialog>())
{
    ui->setupUi(this);
    showMessage = [this](const QString &title, const QString &text) { QMessageBox::critical(this, title, text); };
    // Creates headerView, which the end of the constructor uses. The header starts ticked because
    // setOrderData adds its rows as included.
    buildTable();
    connect(ui->okButton, &QPushButton::clicked, this, &OrderConfirmDialog::okButtonClicked);
    connect(ui->btnResetOrderOption, &QPushButton::clicked, this, &OrderConfirmDialog::resetButtonClicked);
    headerView->setCheckStatus(true);
}

OrderConfirmDialog::~OrderConfirmDialog() = default;

std::optional<QList<AccountOrderItem>> OrderConfirmDialog::confirm(QWidget *parent, const OrderRequestModel &request)
{
    OrderConfirmDialog dialog(parent);
    dialog.setOrderData(request);
    // nullopt means cancelled. An accepted dialog with no row ticked returns an empty list, which
    // the caller has to tell apart.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.resultItems;
}

void OrderConfirmDialog::buildTable()
{
    QTableWidget *table = ui->tableAccountConfirm;
    headerView = new CheckBoxTableHeaderView({CheckBoxHeaderItem{0, QString(), false}}, table);
    table->setHorizontalHeader(headerView);
    connect(headerView, &CheckBoxTableHeaderView::checkStatusChanged, this,
            &OrderConfirmDialog::accountSelectAllCheckBoxStatusChanged);

    const QStringList labels = {tr(" "), tr("账号"), tr("手数"), tr("可平手数"), tr("下单状态"), tr("延时"), tr("单位")};
    const int widths[] = {30, 100, 100, 80, 100, 100, 40};
    table->setColumnCount(labels.size());
    table->setHorizontalHeaderLabels(labels);
    for (int column = 0; column < labels.size(); ++column) {
        table->horizontalHeaderItem(column)->setFont(pointFont(table->font(), 10, true));
        table->setColumnWidth(column, int(widths[column] * uiScaleFactor));
        headerView->setSectionResizeMode(column, column == CheckColumn ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    table->verticalHeader()->hide();
    table->setAlternatingRowColors(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setItemDelegate(new ItemDelegate(table, true));
}

QString OrderConfirmDialog::priceText() const
{
    const double price = orderRequest.price;
    // Zero stands for the market price and is tested before any formatting, or it would show as a
    // number. With two decimals 12.5 reads "12.50"; with none 3990.6 reads "3991".
    if (price == 0.0)
        return tr("市价");
    if (price >= kAbsentPrice)
        return QStringLiteral("-");
    const int decimals = orderRequest.product.tickDecimals;
    if (decimals < 1)
        return QString::number(qRound64(price));
    return QString::number(price, 'f', decimals);
}

QString OrderConfirmDialog::detailText() const
{
    const QString side = orderRequest.direction == LOCTradeDirectionType_Buy ? tr("买") : tr("卖");
    QString offset;
    if (orderRequest.backhand)
        offset = tr("反手");
    else if (orderRequest.offset == LOCTradeOffsetType_Open)
        offset = tr("开仓");
    else if (orderRequest.offset == LOCTradeOffsetType_Close)
        offset = tr("平仓");
    else if (orderRequest.offset == LOCTradeOffsetType_CloseToday)
        offset = tr("平今");
    // The multi-argument arg replaces the markers in one pass, so a percent sign and digit inside
    // a name are not taken for a marker.
    return tr("%1，%2，%3，%4  %5")
        .arg(orderRequest.instrumentId, priceText(), side, offset, orderRequest.strategyName);
}

void OrderConfirmDialog::setOrderData(const OrderRequestModel &request)
{
    orderRequest = request;
    // rows is appended to and not cleared, and cellChanged is connected at the end, so a dialog is
    // meant to take one request in its life.
    for (const AccountOrderItem &item : request.items)
        rows.append(OrderConfirmRow{item.accountId, item.accountName, item.volume, true});

    ui->lblOrderDetail->setText(detailText());
    ui->tableAccountConfirm->setRowCount(rows.size() + request.zeroShareAccounts.size());
    for (int row = 0; row < rows.size(); ++row)
        fillRow(row);
    // Two items and one zero-share account make three table rows, the zero-share one at index 2,
    // which is past the end of rows.
    for (int k = 0; k < request.zeroShareAccounts.size(); ++k)
        fillZeroShareRow(rows.size() + k, request.zeroShareAccounts.at(k));
    updateVolumeTotal();
    // Connected after the filling, so that setting up the check items is not handled as the
    // trader's ticking.
    connect(ui->tableAccountConfirm, &QTableWidget::cellChanged, this, &OrderConfirmDialog::tableCellChangedSlot);
}

void OrderConfirmDialog::limitToClosable(QSpinBox *volume, int row)
{
    const AccountOrderItem &item = orderRequest.items.at(row);
    int closable = 0;
    if (row < orderRequest.closableVolumes.size()) {
        closable = orderRequest.closableVolumes.at(row).volume;
    } else {
        // Without its closable volume the row cannot close anything.
        LOG(ERROR) << QStringLiteral("下单确认缺少账户%1的可平手数").arg(item.accountName);
    }
    // A request for 8 with 5 closable gets the range 0 to 5 and shows 5. A close-and-reverse gets
    // 5 to 5, locked. With nothing closable the range is 0 to 0, whatever was requested.
    if (closable <= 0) {
        volume->setRange(0, 0);
        volume->setValue(0);
        if (orderRequest.backhand)
            volume->setEnabled(false);
    } else if (orderRequest.backhand) {
        // A close-and-reverse always takes the whole closable volume.
        volume->setRange(closable, closable);
        volume->setValue(closable);
        volume->setEnabled(false);
    } else {
        volume->setRange(0, closable);
        volume->setValue(std::min(closable, item.volume));
    }
}

void OrderConfirmDialog::fillRow(int row)
{
    QTableWidget *table = ui->tableAccountConfirm;
    const AccountOrderItem &item = orderRequest.items.at(row);
    const QFont font10 = pointFont(table->font(), 10);
    OrderConfirmRowWidgets widgets;

    auto *check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    check->setCheckState(rows.at(row).included ? Qt::Checked : Qt::Unchecked);
    table->setItem(row, CheckColumn, check);

    widgets.accountNameLabel = new QLabel(item.accountName);
    widgets.accountNameLabel->setFont(font10);
    widgets.accountNameLabel->setFixedWidth(100);
    table->setCellWidget(row, AccountColumn, widgets.accountNameLabel);

    auto *volume = new OrderVolumeSpinBox;
    widgets.volumeSpinBox = volume;
    volume->setFont(font10);
    volume->setFixedWidth(100);
    volume->setSingleStep(1);
    volume->setAccelerated(true);
    // The range is set before the value, which the spin box would otherwise clip to the range in
    // force. The upper end grows with the item, so a share above kOpenVolumeMaximum is shown
    // whole.
    volume->setRange(0, std::max(kOpenVolumeMaximum, item.volume));
    volume->setValue(item.volume);
    const bool close = isClose(orderRequest.offset);
    if (close)
        limitToClosable(volume, row);
    table->setCellWidget(row, VolumeColumn, volume);

    // Reads the limits limitToClosable has just set, so it must come after that call: 5 closable
    // shows "0～5手".
    widgets.closableLabel = new QLabel(close ? tr("%1～%2手").arg(volume->minimum()).arg(volume->maximum()) : QString());
    widgets.closableLabel->setFixedWidth(close ? 80 : 30);
    table->setCellWidget(row, ClosableColumn, widgets.closableLabel);

    const QList<UserSettingManager::OrderInsertOption> &options = UserSettingManager::instance()->orderInsertOptions;
    const auto stored = std::find_if(options.cbegin(), options.cend(), [&](const UserSettingManager::OrderInsertOption &o) {
        return o.accountId == item.accountId;
    });
    // Orders under a strategy are offered no delay, and a stored delay is not applied to them
    // either.
    const bool plain = orderRequest.strategyName.isEmpty();

    auto *delayType = new QComboBox;
    widgets.delayTypeComboBox = delayType;
    delayType->setFont(font10);
    delayType->setEditable(false);
    delayType->addItem(tr("立即下单"), AccountOrderItem::Immediate);
    if (plain) {
        delayType->addItem(tr("指定时间后"), AccountOrderItem::AfterSetTime);
        delayType->addItem(tr("指定时间内随机"), AccountOrderItem::RandomWithinSetTime);
    }
    // The stored delayType was saved from the item data and serves as an index here, so the order
    // of the addItem calls has to agree with the AccountOrderItem values. An index outside the
    // list falls back to the first entry.
    const int index = stored != options.cend() && plain ? stored->delayType : 0;
    delayType->setCurrentIndex(index >= 0 && index < delayType->count() ? index : 0);
    table->setCellWidget(row, DelayTypeColumn, delayType);

    auto *delay = new OrderVolumeSpinBox;
    widgets.delaySpinBox = delay;
    delay->setFont(font10);
    delay->setRange(0, kDelayMaximum);
    delay->setSingleStep(1);
    delay->setAccelerated(true);
    const bool delayed = delayType->currentIndex() != 0;
    // stored may be the end iterator, but not when delayed is true: an index other than 0 can come
    // only from an option that was found.
    delay->setValue(delayed ? stored->delay : 0);
    delay->setEnabled(delayed);
    table->setCellWidget(row, DelayColumn, delay);

    widgets.unitLabel = new QLabel(tr("秒"));
    widgets.unitLabel->setFont(font10);
    widgets.unitLabel->setFixedWidth(25);
    table->setCellWidget(row, UnitColumn, widgets.unitLabel);

    connect(volume, &OrderVolumeSpinBox::shownTextChanged, this, &OrderConfirmDialog::updateVolumeTotal);
    // The delay box is the connection's context, so the lambda does not run once the box is gone.
    // The box is enabled for choices whose data is not 0 and keeps its number when disabled.
    connect(delayType, qOverload<int>(&QComboBox::currentIndexChanged), delay,
            [delayType, delay](int) { delay->setEnabled(delayType->currentData().toInt() != 0); });
    rowWidgets.append(widgets);
}

void OrderConfirmDialog::fillZeroShareRow(int row, const QString &accountName)
{
    QTableWidget *table = ui->tableAccountConfirm;
    const QFont font10 = pointFont(table->font(), 10);
    // Shown unticked and closed to ticking: nothing goes to it, and the
    // trader reads whose share it is.
    auto *check = new QTableWidgetItem;
    check->setFlags(Qt::NoItemFlags);
    check->setCheckState(Qt::Unchecked);
    table->setItem(row, CheckColumn, check);
    const auto label = [&](const QString &text, int column) {
        auto *cell = new QLabel(text);
        cell->setFont(font10);
        cell->setEnabled(false);
        table->setCellWidget(row, column, cell);
    };
    label(accountName, AccountColumn);
    label(QStringLiteral("0"), VolumeColumn);
    label(tr("按比例计算为0手，不下单"), DelayTypeColumn);
    // The note covers columns 4 to 6, so the span is 6 - 4 + 1 = 3.
    table->setSpan(row, DelayTypeColumn, 1, UnitColumn - DelayTypeColumn + 1);
}

void OrderConfirmDialog::updateVolumeTotal()
{
    int total = 0;
    // Summed from the shown text and not from value(), so a number still being typed counts.
    // Zero-share rows have no widgets here and add nothing.
    for (const OrderConfirmRowWidgets &widgets : rowWidgets)
        total += TypedOrderInput::volume(widgets.volumeSpinBox->text()).volume;
    ui->lblOrderVolumeTotal->setText(tr("共%1手").arg(total));
}

void OrderConfirmDialog::okButtonClicked(bool checked)
{
    Q_UNUSED(checked)
    QList<AccountOrderItem> items;
    for (int row = 0; row < rows.size(); ++row) {
        // Unticked rows are skipped before their fields are read, so a bad number in one of them
        // does not block the order.
        if (!rows.at(row).included)
            continue;
        const OrderConfirmRowWidgets &widgets = rowWidgets.at(row);
        AccountOrderItem item;
        item.accountId = rows.at(row).accountId;
        item.accountName = rows.at(row).accountName;
        // What the row shows, as typed, within its box's range; a number
        // beyond it is refused naming the account's field, the dialog open.
        const QSpinBox *volume = widgets.volumeSpinBox;
        const QSpinBox *delay = widgets.delaySpinBox;
        const TypedNumberRule::Typed typedVolume = TypedNumberRule::typedNumber(
            tr("账户%1委托手数").arg(item.accountName), volume->text(), volume->minimum(), volume->maximum(), true);
        const TypedNumberRule::Typed typedDelay = TypedNumberRule::typedNumber(
            tr("账户%1延时").arg(item.accountName), delay->text(), delay->minimum(), delay->maximum(), true);
        // The first refusal returns before the settings are stored or resultItems is set, so
        // nothing is half taken.
        for (const TypedNumberRule::Typed &typed : {typedVolume, typedDelay}) {
            if (typed.refusal) {
                showMessage(typed.refusal->title, typed.refusal->text);
                return;
            }
        }
        item.volume = int(typedVolume.value);
        item.delayType = widgets.delayTypeComboBox->currentData().toInt();
        item.delayValue = int(typedDelay.value);
        items.append(item);
    }
    // The list handed over holds the ticked accounts only. When the order had no rows at all, the
    // stored options are left as they are.
    if (!rows.isEmpty()) {
        QList<UserSettingManager::OrderInsertOption> options;
        for (const AccountOrderItem &item : qAsConst(items))
            options.append({item.accountId, item.accountName, item.delayType, item.delayValue});
        UserSettingManager::instance()->setUserOrderInsertOption(options);
    }
    resultItems = items;
    accept();
}

void OrderConfirmDialog::resetButtonClicked(bool checked)
{
    Q_UNUSED(checked)
    QList<UserSettingManager::OrderInsertOption> &options = UserSettingManager::instance()->orderInsertOptions;
    // Unlike edits in the table, this changes the settings' list at once, so cancelling the dialog
    // afterwards does not bring the options back. Accounts outside this order keep theirs.
    for (const AccountOrderItem &item : orderRequest.items) {
        const auto stored = std::find_if(options.begin(), options.end(), [&](const UserSettingManager::OrderInsertOption &o) {
            return o.accountId == item.accountId;
        });
        if (stored != options.end())
            options.erase(stored);
    }
    // Ticks and volumes stay as the trader left them.
    for (const OrderConfirmRowWidgets &widgets : rowWidgets) {
        widgets.delayTypeComboBox->setCurrentIndex(0);
        widgets.delaySpinBox->setValue(0);
    }
}

void OrderConfirmDialog::accountSelectAllCheckBoxStatusChanged(int column, bool state)
{
    // Walks the order's items and not the table's row count, which leaves the zero-share rows
    // unticked. Setting a check state emits cellChanged, and tableCellChangedSlot then brings rows
    // in step.
    Q_UNUSED(column)
    for (int row = 0; row < orderRequest.items.size(); ++row)
        ui->tableAccountConfirm->item(row, CheckColumn)->setCheckState(state ? Qt::Checked : Qt::Unchecked);
}

void OrderConfirmDialog::tableCellChangedSlot(int row, int column)
{
    if (column != CheckColumn || row < 0 || row >= rows.size())
        return;
    QTableWidget *table = ui->tableAccountConfirm;
    const bool ticked = table->item(row, CheckColumn)->checkState() == Qt::Checked;
    // Acts only when the tick and included differ, as cellChanged also comes for other changes to
    // an item. The header is ticked once no row is left open: with two of three rows ticked,
    // ticking the third leaves all true. Unticking a single row clears the header.
    if (ticked && !rows.at(row).included) {
        bool all = true;
        for (int other = 0; other < rows.size() && all; ++other)
            all = table->item(other, CheckColumn)->checkState() == Qt::Checked;
        headerView->setCheckStatus(all);
        rows[row].included = true;
    } else if (!ticked && rows.at(row).included) {
        rows[row].included = false;
        headerView->setCheckStatus(false);
    }
}
