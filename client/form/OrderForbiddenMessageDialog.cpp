/*
 * Collects what the risk checks did to the accounts and shows it as a growing table. Six signals
 * of the trade data manager each reach a slot that words the event; record stamps and stores it,
 * and addLogDisplay logs it, adds the row and opens the list. Opening leads through showEvent to
 * placeBesideOrderPanels, which moves the window clear of the order panels if there is room.
 * Hiding the dialog keeps its rows, so the next event reopens the list with the earlier ones still
 * in it.
 */
#include "form/OrderForbiddenMessageDialog.h"

#include "form/FloatingWindowPlacement.h"
#include "manager/trade/TraderDataManager.h"
#include "model/PriceText.h"
#include "util/UiScale.h"

#include "ui_OrderForbiddenMessageDialog.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScrollBar>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <easylogging++.h>

// A null source stands for the shared TraderDataManager instance; passing another one lets the
// list follow that instead.
OrderForbiddenMessageDialog::OrderForbiddenMessageDialog(QWidget *parent, TraderDataManager *source)
    : QDialog(parent)
    , ui(new Ui::OrderForbiddenMessageDialog)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QTableWidget *table = ui->tblOrderForbiddenDialog;
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({tr("序号"), tr("时间"), tr("账号"), tr("消息详情")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setHidden(true);
    table->setFocusPolicy(Qt::NoFocus);
    table->setAlternatingRowColors(true);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    const int widths[] = {60, 180, 120, 350};
    int columns = 0;
    for (int column = 0; column < 4; ++column) {
        // At a scale factor of 1.25 the columns ask for 75, 225, 150 and 437 pixels, the fraction
        // cut off. The width is read back for the sum because the header may hold a section to its
        // own limits. The sum has to be complete before the last section is set to stretch, as its
        // width then follows the window.
        table->setColumnWidth(column, int(widths[column] * uiScaleFactor));
        columns += table->columnWidth(column);
    }
    // The message takes what the other columns leave; cut down beside the
    // order panels, the list keeps every column in view.
    table->horizontalHeader()->setStretchLastSection(true);
    setMinimumWidth(columns + table->verticalScrollBar()->sizeHint().width() + 2 * table->frameWidth()
                    + layout()->contentsMargins().left() + layout()->contentsMargins().right());
    setMinimumHeight(260);
    // Hides rather than destroys: the connections below stay alive and later events still add
    // rows.
    connect(ui->btnConfirm, &QPushButton::clicked, this, &QDialog::hide);

    if (!source)
        source = TraderDataManager::instance();
    connect(source, &TraderDataManager::accountOrderCountAlarm, this,
            &OrderForbiddenMessageDialog::accountOrderCountAlarmSlot);
    connect(source, &TraderDataManager::accountTradeCountAlarm, this,
            &OrderForbiddenMessageDialog::accountTradeCountAlarmSlot);
    connect(source, &TraderDataManager::accountCancelCountAlarm, this,
            &OrderForbiddenMessageDialog::accountCancelCountAlarmSlot);
    connect(source, &TraderDataManager::accountOrderJudgement, this,
            &OrderForbiddenMessageDialog::accountOrderJudgementSlot);
    connect(source, &TraderDataManager::accountOrderDuplication, this,
            &OrderForbiddenMessageDialog::accountOrderDuplicationSlot);
    connect(source, &TraderDataManager::accountOrderCancelDuplication, this,
            &OrderForbiddenMessageDialog::accountOrderCancelDuplicationSlot);
}

OrderForbiddenMessageDialog::~OrderForbiddenMessageDialog() = default;

// The function is called anew at each placement, so it can follow panels that move. Whatever it
// captures must live as long as the dialog can be shown. Without a function, or with a null
// rectangle from it, the dialog is not moved.
void OrderForbiddenMessageDialog::setOrderPanelsArea(std::function<QRect()> area)
{
    orderPanelsArea = std::move(area);
}

void OrderForbiddenMessageDialog::showEvent(QShowEvent *event)
{
    // Before the window is mapped, so that it appears in its place.
    if (!event->spontaneous())
        placeBesideOrderPanels();
    QDialog::showEvent(event);
}

// Centred over the main window the list would cover the order panels the
// trader is working in; where no band of the screen beside them holds it,
// it keeps that place.
void OrderForbiddenMessageDialog::placeBesideOrderPanels()
{
    const QRect panels = orderPanelsArea ? orderPanelsArea() : QRect();
    if (panels.isNull())
        return;
    // No screen is found when the centre of the panels lies outside all of them; the dialog's own
    // screen serves then.
    QScreen *screen = QGuiApplication::screenAt(panels.center());
    if (!screen)
        screen = this->screen();
    // The window system's frame around the list, known once it was shown.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize framing(frame.left() + frame.right(), frame.top() + frame.bottom());
    // Both sizes go in with the frame added, so the place found is that of the framed window.
    const std::optional<QRect> place =
        FloatingWindowPlacement::place(size().expandedTo(minimumSize()) + framing, minimumSize() + framing, panels,
                                       screen->availableGeometry());
    // setGeometry takes the area inside the frame. With margins of 8 left, right and below and 31
    // above, a place of 800 x 500 leaves 784 x 461 for the dialog.
    if (place)
        setGeometry(place->marginsRemoved(frame));
}

// The three count alarms differ only in their wording; the number shown is the limit that was
// reached, not the current count, which is left unnamed.
void OrderForbiddenMessageDialog::accountOrderCountAlarmSlot(QString, AccountModel account, int limit, int)
{
    record(account, tr("账号今日下单次数达到设定上限(%1次)").arg(limit));
}

void OrderForbiddenMessageDialog::accountTradeCountAlarmSlot(QString, AccountModel account, int limit, int)
{
    record(account, tr("账号今日成交次数达到设定上限(%1次)").arg(limit));
}

void OrderForbiddenMessageDialog::accountCancelCountAlarmSlot(QString, AccountModel account, int limit, int)
{
    record(account, tr("账号今日撤单次数达到设定上限(%1次)").arg(limit));
}

void OrderForbiddenMessageDialog::accountOrderJudgementSlot(
    QString, AccountModel account, TraderDataManagerTypes::OrderTestThresholdResult,
    TraderDataManagerTypes::OrderTestProcessingResult result)
{
    // Only a refusal is news; a threshold that merely warned was an alarm row already.
    if (result != TraderDataManagerTypes::OrderTestProcessingResult_Forbid)
        return;
    record(account, tr("账号%1被禁止下单").arg(account.accountName));
}

// Direction and offset are each reduced to two words: whatever is not a buy reads as a sell, and
// whatever is not an open reads as a close. A further kind of offset would therefore show as a
// close.
void OrderForbiddenMessageDialog::accountOrderDuplicationSlot(QString, AccountModel account, QString instrumentId,
                                                              LOCTradeDirectionType direction,
                                                              LOCTradeOffsetType offset, double price, int volume,
                                                              int, int repeatCount)
{
    // One pass over the placeholders, so that a "%n" inside a broker's text
    // is shown as written.
    record(account, tr("账号%1相同报单%2笔（%3，%4，%5手，%6，%7）")
                        .arg(account.accountName, QString::number(repeatCount), instrumentId,
                             PriceText::of(instrumentId, price), QString::number(volume),
                             direction == LOCTradeDirectionType_Buy ? tr("买") : tr("卖"),
                             offset == LOCTradeOffsetType_Open ? tr("开") : tr("平")));
}

void OrderForbiddenMessageDialog::accountOrderCancelDuplicationSlot(QString, AccountModel account,
                                                                    QString orderKey, int repeatCount)
{
    record(account,
           tr("账号%1相同撤单%2笔（orderID为%3）").arg(account.accountName, QString::number(repeatCount), orderKey));
}

// The time is taken here, on receipt, as the signals' own values are not used for it. The entry is
// stored first and the row is then made from the stored one, so list and table keep the same
// order.
void OrderForbiddenMessageDialog::record(const AccountModel &account, const QString &text)
{
    forbiddenMessages.append(OrderForbiddenMessage{QDateTime::currentDateTime(), account.accountName, text});
    addLogDisplay(forbiddenMessages.last());
}

void OrderForbiddenMessageDialog::addLogDisplay(const OrderForbiddenMessage &message)
{
    LOG(ERROR) << message.message.toStdString();
    QTableWidget *table = ui->tblOrderForbiddenDialog;
    // The count before the insertion is the index of the new row, and one more is its number: the
    // first entry goes to row 0 and reads 1. The index holds for the four items only while the
    // table does not sort itself.
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
    table->setItem(row, 1, new QTableWidgetItem(message.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    table->setItem(row, 2, new QTableWidgetItem(message.account));
    auto *text = new QTableWidgetItem(message.message);
    // The message column gives way first when the window is narrow, so the tooltip keeps the full
    // text within reach.
    text->setToolTip(message.message);
    table->setItem(row, 3, text);
    // Each new entry brings a hidden list back, after its row is complete.
    show();
}
