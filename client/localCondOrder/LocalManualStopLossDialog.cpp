/*
 * Turns one held position into closing orders that wait for a price. The constructor fills the
 * form from its copy of the position, the calculator may rewrite one of the three price boxes
 * through setCalculatedPrice, and save() reads the form in one go. save() prepares a common order,
 * copies it for the stop side and for the take-profit side, and gives each copy to buildSide,
 * which picks the offset and splits the volume. What has a volume goes through send to the engine
 * as a signal. Instruments, quotes, message boxes and the engine are reached only through the
 * services object.
 */
#include "localCondOrder/LocalManualStopLossDialog.h"

#include "localCondOrder/DialogNumberBox.h"
#include "localCondOrder/LocalManualStopLossPriceDialog.h"
#include "localCondOrder/manager/CondOrderPriceRule.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "model/CloseTodayRule.h"
#include "model/OrderPriceRule.h"
#include "model/OrderVolumeRule.h"
#include "model/PriceTickRule.h"

#include "ui_LocalManualStopLossDialog.h"

#include <QUuid>

#include <algorithm>

namespace {

// Character codes of the three order price choices of a side.
qint32 orderPriceTypeOf(int choice)
{
    // The first choice is handled by default, so a box with nothing selected (index -1) also gives
    // '1'. The result is the character's code, 49 for '1', and not the number 1.
    switch (choice) {
    case 1:
        return '2';
    case 2:
        return '3';
    default:
        return '1';
    }
}

} // namespace

// The parameters position and services hide the members of the same name and have been moved from,
// so the body has to read this->position and this->services.
LocalManualStopLossDialog::LocalManualStopLossDialog(LOCInvestorPositionModel position, QWidget *parent,
                                                     CondOrderDialogServices services)
    : QDialog(parent)
    , ui(new Ui::LocalManualStopLossDialogClass)
    , position(std::move(position))
    , services(std::move(services))
{
    ui->setupUi(this);
    ui->lineEdit_2->setText(this->position.accountName);
    ui->lineEdit->setText(this->position.instrumentId);
    // The box is set before its change signal is connected further down, so the texts of a short
    // position have to be set by hand here.
    const int directionIndex = this->position.direction == LOCTradeDirectionType_Buy ? 0 : 1;
    ui->comboBox_4->setCurrentIndex(directionIndex);
    if (directionIndex == 1)
        setConditionTexts(1);
    // Prices of a tick finer than a cent would otherwise be cut to two
    // decimals.
    InstrumentModel instrument;
    if (this->services.findInstrument(this->position.instrumentId, &instrument) && instrument.tickDecimals > 2) {
        // This has to precede the setValue calls: a QDoubleSpinBox rounds a value as it is set,
        // and raising the decimals afterwards would not bring the lost digits back.
        for (QDoubleSpinBox *box : {ui->doubleSpinBox_3, ui->doubleSpinBox_4, ui->doubleSpinBox_5})
            box->setDecimals(instrument.tickDecimals);
    }
    ui->spinBox->setValue(this->position.position);
    // Take-profit and stop start at the last price, so both sides are in use unless the trader
    // sets one to 0. The trailing box gets no start value here.
    ui->doubleSpinBox_3->setValue(this->position.lastPrice);
    ui->doubleSpinBox_4->setValue(this->position.lastPrice);

    connect(ui->pushButton_3, &QPushButton::clicked, this, [this] { save(); });
    connect(ui->pushButton_4, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->comboBox_4, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { setConditionTexts(index); });
    // The flag tells setCalculatedPrice which way to move: false for the take-profit box, true for
    // the stop and the trailing stop.
    connect(ui->pushButton, &QPushButton::clicked, this, [this] { openCalculator(ui->doubleSpinBox_3, false); });
    connect(ui->pushButton_2, &QPushButton::clicked, this, [this] { openCalculator(ui->doubleSpinBox_4, true); });
    connect(ui->pushButton_5, &QPushButton::clicked, this, [this] { openCalculator(ui->doubleSpinBox_5, true); });
}

LocalManualStopLossDialog::~LocalManualStopLossDialog() = default;

// Reads the direction box and not the position, so the calculator and the built orders follow what
// the form shows.
bool LocalManualStopLossDialog::isLong() const
{
    return ui->comboBox_4->currentIndex() == 0;
}

// These texts describe the conditions that save() builds and must change together with them: the
// take-profit watches the opponent price, the stops the last price, and a short position turns
// each comparison round.
void LocalManualStopLossDialog::setConditionTexts(int directionIndex)
{
    if (directionIndex == 0) {
        ui->label_8->setText(tr("当对手价大于止盈价："));
        ui->label_11->setText(tr("当最新价小于止损价："));
        ui->label_15->setText(tr("当最新价小于追踪止损价："));
    } else {
        ui->label_8->setText(tr("当对手价小于止盈价："));
        ui->label_11->setText(tr("当最新价大于止损价："));
        ui->label_15->setText(tr("当最新价大于追踪止损价："));
    }
}

void LocalManualStopLossDialog::openCalculator(QDoubleSpinBox *target, bool stopSide)
{
    // exec() runs the calculator to its end, so it can live on the stack and the callback may hold
    // a reference to it.
    LocalManualStopLossPriceDialog calculator(this);
    calculator.showMessage = [this, &calculator](const QString &title, const QString &text) {
        services.message(&calculator, QMessageBox::Critical, title, text);
    };
    // A size of 0 or below leaves the target box as it was, even after a confirmed answer.
    if (calculator.exec() == QDialog::Accepted && calculator.paramValue > 0)
        setCalculatedPrice(calculator.paramValue, calculator.paramType, calculator.basePriceType, target, stopSide);
}

// Works in three steps: the distance becomes whole ticks, the base price is chosen, and the base
// is moved by the signed tick count. For a long position with base 3500, tick 1, multiple 10 and
// an amount of 25, 25 / 10 = 2.5 counts as 3 ticks, so a take-profit becomes 3503 and a stop 3497.
void LocalManualStopLossDialog::setCalculatedPrice(const double &paramValue, const int &paramType,
                                                   const int &basePriceType, QDoubleSpinBox *target, bool stopSide)
{
    InstrumentModel instrument;
    if (!services.findInstrument(position.instrumentId, &instrument))
        return;
    const double tick = instrument.priceTick;
    if (!(tick > 0.0) || instrument.volumeMultiple <= 0)
        return;
    // Whole ticks, a part of one counting as a whole one, as the tick rule
    // counts them (an amount a whole number of ticks but for binary
    // rounding is that number).
    std::optional<long long> ticks = 0;
    switch (paramType) {
    case 0:
        // The size is already in ticks, so the step is 1: a typed 2.5 counts as 3.
        ticks = PriceTickRule::ticksCovering(paramValue, 1.0);
        break;
    case 1:
        // Dividing by the multiple turns money per lot into a price distance: 100 with a multiple
        // of 10 is 10 in price, or 5 ticks of 2.
        ticks = PriceTickRule::ticksCovering(paramValue / instrument.volumeMultiple, tick, instrument.tickDecimals);
        break;
    // A margin of 5000 and a ratio of 0.1 make 500; with a multiple of 10 that is 50 in price, or
    // 25 ticks of 2.
    case 2:
        // A fraction of the whole margin of the position (0.1 is a tenth);
        // the automatic stop settings give the same ratio in percent.
        ticks = PriceTickRule::ticksCovering(position.margin * paramValue / instrument.volumeMultiple, tick,
                                             instrument.tickDecimals);
        break;
    // An unknown kind keeps the 0 ticks, so the box gets the base price without a distance.
    default:
        break;
    }
    if (!ticks)
        return;
    double base = 0.0;
    switch (basePriceType) {
    // The average is weighted by volume: 2 lots of today at 3500 and 3 of yesterday at 3510 give
    // (7000 + 10530) / 5 = 3506. The check for a position of 0 comes first because the sum is
    // divided by it.
    case 0: {
        if (position.position <= 0)
            return;
        double sum = 0.0;
        if (position.todayVolume > 0)
            sum += position.todayVolume * position.todayAveragePrice;
        if (position.yesterdayVolume > 0)
            sum += position.yesterdayVolume * position.yesterdayAveragePrice;
        base = sum / position.position;
        break;
    }
    case 1:
        base = position.openAveragePrice;
        break;
    // The live last price is preferred; without a snapshot, or with an unusable price in it, the
    // price the position had when the dialog opened is used.
    case 2: {
        const InstrumentQuoteModel quote = services.quoteSnapshot(position.instrumentId);
        base = !quote.instrumentID.isEmpty() && CondOrderPriceRule::isUsable(quote.lastPrice) ? quote.lastPrice
                                                                                              : position.lastPrice;
        break;
    }
    default:
        break;
    }
    // Long take-profit and short stop move up, long stop and short take-profit move down;
    // comparing the two flags covers all four cases.
    const bool upward = isLong() != stopSide;
    target->setValue(PriceTickRule::movedByTicks(base, upward ? *ticks : -*ticks, tick, instrument.tickDecimals));
}

// Checks prices, then adjustment ticks, then the volume, and stops at the first refusal, so the
// trader sees one message at a time and save() never gets a half-read form.
std::optional<LocalManualStopLossDialog::Entries> LocalManualStopLossDialog::typedEntries()
{
    const auto refused = [this](const std::optional<OrderInputRefusal> &refusal) {
        if (refusal)
            services.message(this, QMessageBox::Critical, refusal->title, refusal->text);
        return refusal.has_value();
    };
    // What the trader typed, 0 or an emptied box leaving a side out, or a
    // refusal naming the field: a sign dropped would set a stop the trader
    // never asked for.
    Entries entries;
    const struct {
        QString field;
        QDoubleSpinBox *box;
        double *price;
    } prices[] = {{tr("止盈价"), ui->doubleSpinBox_3, &entries.takeProfit},
                  {tr("止损价"), ui->doubleSpinBox_4, &entries.stopPrice},
                  {tr("追踪止损价"), ui->doubleSpinBox_5, &entries.trailing}};
    for (const auto &entry : prices) {
        const OrderPriceRule::Typed typed = OrderPriceRule::typedFieldPrice(entry.field, entry.box->text(), 0.0, true);
        if (refused(typed.refusal))
            return std::nullopt;
        *entry.price = typed.price;
    }
    const TypedNumberRule::Typed profitTicks = DialogNumberBox::read(tr("止盈调整价位"), ui->doubleSpinBox);
    const TypedNumberRule::Typed stopTicks = DialogNumberBox::read(tr("止损调整价位"), ui->doubleSpinBox_2);
    // The || stops at the first refusal, so two bad tick boxes still give a single message.
    if (refused(profitTicks.refusal) || refused(stopTicks.refusal))
        return std::nullopt;
    entries.profitTicks = int(profitTicks.value);
    entries.stopTicks = int(stopTicks.value);
    // With all three prices at 0 the volume stays 0 and is not checked; save() then builds no side
    // and simply closes the dialog.
    if (entries.stopPrice > 0 || entries.trailing > 0 || entries.takeProfit > 0) {
        const OrderVolumeRule::Typed volume = OrderVolumeRule::typedFieldVolume(tr("平仓数量"), ui->spinBox->text());
        if (refused(volume.refusal))
            return std::nullopt;
        entries.closeVolume = volume.volume;
    }
    return entries;
}

// An unknown instrument or a refused entry returns with the dialog still open and nothing sent.
// Past those checks the dialog closes in every case, even when no order had a volume.
void LocalManualStopLossDialog::save()
{
    InstrumentModel instrument;
    if (!services.findInstrument(position.instrumentId, &instrument))
        return;
    const InstrumentQuoteModel quote = services.quoteSnapshot(position.instrumentId);
    double current = !quote.instrumentID.isEmpty() ? quote.lastPrice : position.lastPrice;
    // An absent quote price must not become the trailing stop's watermark;
    // unset, the engine starts it at the first price it sees.
    if (!CondOrderPriceRule::isUsable(current))
        current = CondOrderPriceRule::isUsable(position.lastPrice) ? position.lastPrice
                                                                   : LocalPriceCondOrderModel::unsetPrice;

    const std::optional<Entries> typed = typedEntries();
    if (!typed)
        return;
    const double stopPrice = typed->stopPrice;
    const double takeProfit = typed->takeProfit;
    const double trailing = typed->trailing;
    const int closeVolume = typed->closeVolume;
    // Both sides get the same two identifiers. buildSide picks offsets alike for either side, so
    // first joins the leading orders of stop and take-profit, and second joins the orders for the
    // remaining volume.
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();

    // Holds what both sides share. Each side works on its own copy, so trailing values set for the
    // stop cannot reach the take-profit.
    LocalPriceCondOrderModel common;
    common.orderId.clear();
    common.condOrderState = LocalCondOrderState_Normal;
    common.accountId = position.accountId;
    common.accountName = position.accountName;
    common.validType = 1;
    common.tradingDay = services.tradingDayNumber();
    common.isValid = 1;
    common.instrumentId = position.instrumentId;
    // A long position is closed by selling, a short one by buying.
    common.direction = isLong() ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
    common.hedgeType = position.hedge;
    common.orderPrice = 0.0;
    common.creationTime = services.creationTime();
    common.sumCond = 1;
    common.isStopLossProfit = 2;

    int built = 0;
    int sent = 0;
    if (stopPrice > 0 || trailing > 0) {
        LocalPriceCondOrderModel stop = common;
        stop.condOrderPriceType = 0;
        // 1 stands for "less or equal" and 0 for "greater or equal", as the text in send() spells
        // out: a long position's stop fires on a falling price, its take-profit on a rising one.
        stop.compareCond = isLong() ? 1 : 0;
        // Without a stop price the order has no base: the absent marker,
        // never a tick count of it.
        stop.basePriceCond = stopPrice > 0 ? PriceTickRule::roundToTick(stopPrice, instrument.priceTick)
                                           : LocalPriceCondOrderModel::unsetPrice;
        if (trailing > 0) {
            stop.moveStopLossPrice = trailing;
            // The watermark the trailing distance is measured from starts at the current price, or
            // unset when neither the quote nor the position has a usable one.
            stop.maxPrice = current;
        }
        Side side;
        side.stop = true;
        side.orderPriceChoice = ui->comboBox_3->currentIndex();
        side.adjustTicks = typed->stopTicks;
        sent += buildSide(side, stop, instrument, closeVolume, first, second);
        ++built;
    }
    if (takeProfit > 0) {
        LocalPriceCondOrderModel profit = common;
        profit.condOrderPriceType = isLong() ? 1 : 2;
        profit.compareCond = isLong() ? 0 : 1;
        profit.basePriceCond = PriceTickRule::roundToTick(takeProfit, instrument.priceTick);
        Side side;
        side.orderPriceChoice = ui->comboBox_2->currentIndex();
        side.adjustTicks = typed->profitTicks;
        sent += buildSide(side, profit, instrument, closeVolume, first, second);
        ++built;
    }
    // Prices entered but no lot to close: the trader learns that nothing
    // watches the position.
    if (built > 0 && sent == 0)
        services.message(this, QMessageBox::Warning, tr("提示"), tr("平仓数量为0，止盈止损单未添加"));
    accept();
}

// The order is taken by value because it is changed between the two sends. With 5 lots to close, 3
// of today, 4 of yesterday and close-today ticked, the first order closes 3 of today and the
// second min(2, 4) = 2 of yesterday. Where the exchange does not separate the two, one plain close
// order is made, limited to the whole position.
int LocalManualStopLossDialog::buildSide(const Side &side, LocalPriceCondOrderModel order,
                                         const InstrumentModel &instrument, int closeVolume, const QUuid &first,
                                         const QUuid &second)
{
    order.orderPriceType = orderPriceTypeOf(side.orderPriceChoice);
    // The tick adjustment belongs to the first price choice only; the other two are sent with 0.
    order.priceTick = side.orderPriceChoice == 0 ? side.adjustTicks : 0;
    const bool byOffset = CloseTodayRule::appliesTo(instrument.exchange);
    int limit = position.position;
    order.offset = LOCTradeOffsetType_Close;
    if (byOffset && ui->checkBox_2->isChecked()) {
        order.offset = LOCTradeOffsetType_CloseToday;
        limit = position.todayVolume;
    } else if (byOffset) {
        order.offset = LOCTradeOffsetType_CloseYesterday;
        limit = position.yesterdayVolume;
    }
    int remainder = 0;
    if (limit > closeVolume) {
        order.orderCount = closeVolume;
    } else {
        // A limit of 0 gives an order that send() skips, and the whole volume passes to the other
        // offset as the remainder.
        order.orderCount = limit;
        remainder = closeVolume - limit;
    }
    order.stopLossProfitOrderId = first;
    int sent = send(order) ? 1 : 0;
    // Without separate offsets there is nowhere to put a remainder, so lots beyond the position
    // are dropped.
    if (!byOffset || remainder <= 0)
        return sent;
    if (order.offset == LOCTradeOffsetType_CloseToday) {
        order.offset = LOCTradeOffsetType_CloseYesterday;
        // The cap keeps the second order within the lots that exist: 10 to close with 3 of today
        // and 4 of yesterday sends 7 in all.
        order.orderCount = std::min(remainder, position.yesterdayVolume);
    } else {
        order.offset = LOCTradeOffsetType_CloseToday;
        order.orderCount = std::min(remainder, position.todayVolume);
    }
    order.stopLossProfitOrderId = second;
    sent += send(order) ? 1 : 0;
    return sent;
}

// True means the order was handed over, not that it was stored; save() only counts these to notice
// that nothing went out.
bool LocalManualStopLossDialog::send(const LocalPriceCondOrderModel &order)
{
    if (order.orderCount <= 0)
        return false;
    // Said by the engine once it stored the order: a refused one is told
    // as not placed instead.
    const QString text =
        tr("用户添加持仓条件单：合约：%1 ;当 %2 %3 %4 时 %5 %6 %7 手，账号：%8")
            .arg(order.instrumentId, order.condOrderPriceType != 0 ? tr("对手价") : tr("最新价"),
                 order.compareCond != 0 ? tr("小于等于") : tr("大于等于"))
            .arg(order.basePriceCond)
            .arg(order.direction == LOCTradeDirectionType_Buy ? tr("买") : tr("卖"),
                 order.offset == LOCTradeOffsetType_CloseYesterday ? tr("平昨") : tr("平仓"))
            .arg(order.orderCount)
            .arg(order.accountName);
    emit services.priceCondEngine().signalAddAnnouncedPriceCondOrderModel(order, text);
    return true;
}
