/*
 * Gathers the trigger, direction, offset, validity and hedge choice for a conditional order and
 * hands the result to the price or the time engine. Opened on an order input it creates one record
 * for each account that gets a share; opened on a stored record it updates that record. Signal
 * handlers copy the choices into members, while trigger price, count and time are read from their
 * widgets in okBtnSlot(), which checks the order before handing it over. In create mode a quote
 * snapshot is also requested, whose later answer may fill in a trigger price.
 */
#include "localCondOrder/LocalCondOrderConfirmDialog.h"

#include "form/trade/PriceTypeText.h"
#include "form/trade/TypedOrderInput.h"
#include "form/trade/ZeroShareNotice.h"
#include "localCondOrder/CondOrderRowText.h"
#include "localCondOrder/DialogNumberBox.h"
#include "localCondOrder/manager/CondOrderPriceRule.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "manager/market/MarketProductManager.h"
#include "model/OrderPriceRule.h"
#include "model/OrderVolumeRule.h"
#include "model/PriceText.h"
#include "model/PriceTickRule.h"

#include "ui_LocalCondOrderConfirmDialog.h"

#include <QDoubleSpinBox>
#include <QLocale>
#include <QThread>

#include <easylogging++.h>


namespace {

// Without an AM/PM marker both HH and hh mean the 24-hour clock, so a time written with this reads
// back through the "hh:mm:ss" of the edit constructor.
const char *const timeFormat = "HH:mm:ss";

} // namespace

// Create mode, shown by editMode 0: the kind of condition is still open, so both radio buttons
// stay usable and switch the inputs between price and time.
LocalCondOrderConfirmDialog::LocalCondOrderConfirmDialog(const OrderInputModel &order, QWidget *parent,
                                                         CondOrderDialogServices services)
    : QDialog(parent)
    , ui(new Ui::LocalCondOrderConfirmDialogClass)
    , services(std::move(services))
    , m_calls(new PostedCalls(this))
{
    ui->setupUi(this);
    setWindowTitle(tr("条件单设置"));
    editMode = 0;
    ui->timeEdit->setEnabled(false);
    inputOrder = order;
    // The decimals have to be set before a price is offered, because setValue() rounds to those in
    // force: 3.456 would become 3.46 in a box of two decimals.
    setDoubleSpinBoxStep(inputOrder.instrumentId);
    // Holds the quote already known, possibly an empty one, until snapshotArrived() replaces it.
    openingQuote = getInstrumentSnapShot(inputOrder.instrumentId);
    const QString accounts = CondOrderRowText::accounts(inputOrder.accounts);
    ui->label->setText(tr("合约：%1 价格：%2 数量：%3 账号：%4")
                           .arg(inputOrder.instrumentId, priceText(inputOrder.instrumentId, inputOrder.priceType, inputOrder.price))
                           .arg(inputOrder.volume)
                           .arg(accounts));
    // Filling an empty combo selects its first entry and emits a change. Since the handlers are
    // bound afterwards, the members keep their initial values here.
    fillConditionCombos();
    bindConditionCombos();
    bindDirection();
    bindOffset();
    bindValidity();
    fillAndBindHedge();
    connect(ui->priceCondRadiobtn, &QRadioButton::clicked, this, [this] { setConditionInputsEnabled(true); });
    connect(ui->timeCondRadiobtn, &QRadioButton::clicked, this, [this] { setConditionInputsEnabled(false); });
    bindButtons();
}

// Edit mode for a price condition. No snapshot is requested, since the trigger level comes from
// the stored record.
LocalCondOrderConfirmDialog::LocalCondOrderConfirmDialog(LocalPriceCondOrderModel order, QWidget *parent,
                                                         CondOrderDialogServices services)
    : QDialog(parent)
    , ui(new Ui::LocalCondOrderConfirmDialogClass)
    , services(std::move(services))
    , m_calls(new PostedCalls(this))
{
    ui->setupUi(this);
    setWindowTitle(tr("价格条件单修改"));
    editMode = 1;
    priceCondOrder = std::move(order);
    ui->timeEdit->setEnabled(false);
    // The record's type is fixed, so an edit cannot turn a price condition into a time condition.
    ui->timeCondRadiobtn->setEnabled(false);
    ui->label->setText(tr("合约：%1 价格：%2 数量：%3")
                           .arg(priceCondOrder.instrumentId,
                                priceText(priceCondOrder.instrumentId, priceCondOrder.orderPriceType, priceCondOrder.orderPrice))
                           .arg(priceCondOrder.orderCount));
    fillConditionCombos();
    bindConditionCombos();
    // The member is set explicitly because setCurrentIndex() emits nothing when the index is
    // already current, as 0 is after filling. A stored value outside 0 to 2 changes neither.
    if (priceCondOrder.condOrderPriceType >= 0 && priceCondOrder.condOrderPriceType <= 2) {
        condPriceType = priceCondOrder.condOrderPriceType;
        ui->condOrderPriceCbx->setCurrentIndex(condPriceType);
    }
    if (priceCondOrder.compareCond == 0 || priceCondOrder.compareCond == 1) {
        compareType = priceCondOrder.compareCond;
        ui->condOrderCompareCbx->setCurrentIndex(compareType);
    }
    ui->priceCondRadiobtn->setChecked(true);
    bindDirection();
    selectDirection(priceCondOrder.direction);
    bindOffset();
    selectOffset(priceCondOrder.offset);
    bindValidity();
    selectValidity(priceCondOrder.validType);
    fillAndBindHedge();
    const int hedge = priceCondOrder.hedgeType;
    // The character codes '1', '2' and '3' become the entries 0, 1 and 2. Index 3 has no entry, so
    // another code leaves the combo without a selection, and the handler ignores the resulting -1.
    ui->comboBox->setCurrentIndex(hedge == '1' ? 0 : hedge == '2' ? 1 : hedge == '3' ? 2 : 3);
    // A trailing stop without a stop price has no level to edit: it keeps
    // its absent base, which a box would turn into a price.
    if (keepsStoredBase())
        ui->doubleSpinBox->setEnabled(false);
    else
        ui->doubleSpinBox->setValue(priceCondOrder.basePriceCond);
    ui->spinBox->setValue(priceCondOrder.sumCond);
    bindButtons();
}

// Edit mode for a time condition; priceCondOrder stays at its defaults and is not used for the
// result.
LocalCondOrderConfirmDialog::LocalCondOrderConfirmDialog(LocalTimeCondOrderModel order, QWidget *parent,
                                                         CondOrderDialogServices services)
    : QDialog(parent)
    , ui(new Ui::LocalCondOrderConfirmDialogClass)
    , services(std::move(services))
    , m_calls(new PostedCalls(this))
{
    ui->setupUi(this);
    setWindowTitle(tr("时间条件单修改"));
    editMode = 1;
    timeCondOrder = std::move(order);
    // Disables the price inputs and enables the time field in one call.
    setConditionInputsEnabled(false);
    ui->priceCondRadiobtn->setEnabled(false);
    ui->label->setText(tr("合约：%1 价格：%2 数量：%3")
                           .arg(timeCondOrder.instrumentId,
                                priceText(timeCondOrder.instrumentId, timeCondOrder.orderPriceType, timeCondOrder.orderPrice))
                           .arg(timeCondOrder.orderCount));
    ui->timeCondRadiobtn->setChecked(true);
    bindDirection();
    selectDirection(timeCondOrder.direction);
    bindOffset();
    selectOffset(timeCondOrder.offset);
    // A stored text that does not parse gives an invalid QTime, which setTime() ignores, so the
    // field keeps the time it had.
    ui->timeEdit->setTime(QTime::fromString(timeCondOrder.time, QStringLiteral("hh:mm:ss")));
    bindValidity();
    selectValidity(timeCondOrder.validType);
    fillAndBindHedge();
    const int hedge = timeCondOrder.hedgeType;
    // Subtracting the character '1' gives the entry: '3' becomes 2. Other codes leave the first
    // entry selected.
    if (hedge == '1' || hedge == '2' || hedge == '3')
        ui->comboBox->setCurrentIndex(hedge - '1');
    bindButtons();
}

LocalCondOrderConfirmDialog::~LocalCondOrderConfirmDialog() = default;

QString LocalCondOrderConfirmDialog::priceText(const QString &instrumentId, int priceType, double price) const
{
    // Price types are character codes. The named ones run upwards from '0', so subtracting '0'
    // gives the index of the name; other codes, such as '5' for a typed price, show the number
    // instead.
    if (priceType >= '0' && priceType < '0' + kNamedPriceTypeCount)
        return priceTypeText(priceType - '0');
    return PriceText::of(instrumentId, price);
}

// One flag drives both groups, so price and time inputs are not enabled together. Just the create
// constructor ties it to the radio buttons; in an edit, a click therefore cannot re-enable the box
// that a trailing stop without a base has disabled.
void LocalCondOrderConfirmDialog::setConditionInputsEnabled(bool price)
{
    ui->condOrderPriceCbx->setEnabled(price);
    ui->spinBox->setEnabled(price);
    ui->condOrderCompareCbx->setEnabled(price);
    ui->doubleSpinBox->setEnabled(price);
    ui->timeEdit->setEnabled(!price);
}

bool LocalCondOrderConfirmDialog::keepsStoredBase() const
{
    // Written as a negated comparison so that NaN counts as absent too. A base of 0 with a
    // moveStopLossPrice of 5 gives true; a base of 3500 gives false, and the box is then shown and
    // checked. The constructor and okBtnSlot() must get the same answer, so priceCondOrder may not
    // change in between.
    return editMode == 1 && !(priceCondOrder.basePriceCond > 0.0) && priceCondOrder.moveStopLossPrice > 0.0;
}

void LocalCondOrderConfirmDialog::fillConditionCombos()
{
    // The order of the entries is the stored number, as the edit constructor uses it directly as
    // an index: 0, 1, 2 for the price and 0 for ">=", 1 for "<=".
    ui->condOrderPriceCbx->addItems({tr("最新价"), tr("买一价"), tr("卖一价")});
    ui->condOrderCompareCbx->addItems({QStringLiteral(">="), QStringLiteral("<=")});
}

void LocalCondOrderConfirmDialog::bindConditionCombos()
{
    connect(ui->condOrderPriceCbx, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // Compares with the same translated texts the combo was filled with, so both places must
        // change together. What matches neither of the first two counts as 2.
        condPriceType = text == tr("最新价") ? 0 : text == tr("买一价") ? 1 : 2;
    });
    connect(ui->condOrderCompareCbx, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (text == QLatin1String(">="))
            compareType = 0;
        else if (text == QLatin1String("<="))
            compareType = 1;
    });
}

void LocalCondOrderConfirmDialog::bindDirection()
{
    // clicked is emitted for the user's click and not for setChecked(), so selecting a button from
    // code has to set the member as well. The values are the characters '0' and '1', not the
    // numbers.
    connect(ui->buy, &QRadioButton::clicked, this, [this] { direction = '0'; });
    connect(ui->sell, &QRadioButton::clicked, this, [this] { direction = '1'; });
}

void LocalCondOrderConfirmDialog::bindOffset()
{
    // The codes are not consecutive: open is '0', close is '1' and close today is '3'.
    connect(ui->openRadiobtn, &QRadioButton::clicked, this, [this] { offset = '0'; });
    connect(ui->closeTodayRadiobtn, &QRadioButton::clicked, this, [this] { offset = '3'; });
    connect(ui->closeRadiobtn, &QRadioButton::clicked, this, [this] { offset = '1'; });
}

void LocalCondOrderConfirmDialog::bindValidity()
{
    // Plain numbers here, unlike the character codes of direction and offset.
    connect(ui->currentRadiobtn, &QRadioButton::clicked, this, [this] { validType = 0; });
    connect(ui->perpetualRadiobtn, &QRadioButton::clicked, this, [this] { validType = 1; });
}

void LocalCondOrderConfirmDialog::fillAndBindHedge()
{
    ui->comboBox->addItems({tr("投机"), tr("套利"), tr("套保")});
    // Entry 2 gives '3'. The range test keeps the last valid code when the combo reports -1 for no
    // selection.
    connect(ui->comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0 && index <= 2)
            hedgeType = '1' + index;
    });
}

void LocalCondOrderConfirmDialog::bindButtons()
{
    connect(ui->okPtn, &QPushButton::clicked, this, &LocalCondOrderConfirmDialog::okBtnSlot);
    connect(ui->pushButton_2, &QPushButton::clicked, this, &QDialog::close);
}

void LocalCondOrderConfirmDialog::selectDirection(int code)
{
    // Sets member and button together; another code changes neither, so the two do not drift
    // apart.
    if (code == '0') {
        direction = code;
        ui->buy->setChecked(true);
    } else if (code == '1') {
        direction = code;
        ui->sell->setChecked(true);
    }
}

void LocalCondOrderConfirmDialog::selectOffset(int code)
{
    QRadioButton *button = code == '0'   ? ui->openRadiobtn
                           : code == '3' ? ui->closeTodayRadiobtn
                           : code == '1' ? ui->closeRadiobtn
                                         : nullptr;
    // An offset code without a button of its own leaves the member and the buttons as they are.
    if (!button)
        return;
    offset = code;
    button->setChecked(true);
}

void LocalCondOrderConfirmDialog::selectValidity(int stored)
{
    // Each stored value other than 0 is taken as 1, so a record saved from here holds 0 or 1.
    validType = stored != 0 ? 1 : 0;
    (validType ? ui->perpetualRadiobtn : ui->currentRadiobtn)->setChecked(true);
}

void LocalCondOrderConfirmDialog::setDoubleSpinBoxStep(QString instrumentId)
{
    InstrumentModel instrument;
    // Without the instrument or its product, the box keeps the decimals and step of the form.
    if (!services.findInstrument(instrumentId, &instrument)) {
        LOG(ERROR) << "无法找到合约对应的品种信息";
        return;
    }
    if (instrument.category == InstrumentModel::OtherProductClass)
        LOG(ERROR) << "无法找到合约对应的品种信息";
    bool found = false;
    const ProductModel product = services.productManager().getProductModel(instrument, &found);
    if (!found) {
        LOG(ERROR) << "无法找到合约对应的品种信息";
        return;
    }
    // With a tick of 0.005 and three decimals, one click on an arrow moves the price by exactly
    // one tick and the box can show it.
    ui->doubleSpinBox->setDecimals(product.tickDecimals);
    ui->doubleSpinBox->setSingleStep(product.tick);
}

InstrumentQuoteModel LocalCondOrderConfirmDialog::getInstrumentSnapShot(QString instrumentId)
{
    // What the trader sets is never replaced by a price that comes later.
    connect(ui->doubleSpinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this] {
        // The same signal comes for prices set by code, so m_offeringPrice tells those apart from
        // the trader's own.
        if (!m_offeringPrice)
            m_priceTyped = true;
    }, Qt::UniqueConnection);
    // A quote already stored is offered at once, so the box need not wait for the reply; an empty
    // instrument id means there is none.
    const InstrumentQuoteModel known = services.quoteSnapshot(instrumentId);
    if (!known.instrumentID.isEmpty())
        offerOpeningPrice(known);
    m_snapshotPending = true;
    ui->snapshotLabel->setText(tr("正在获取行情快照…"));
    // The id is captured by value, because the parameter is gone when the reply arrives.
    services.snapshot(m_calls->poster(), instrumentId, false,
                      [this, instrumentId](const LocalTimeCondOrderManager::SnapshotReply &reply) {
                          snapshotArrived(instrumentId, false, reply);
                      });
    return known;
}

void LocalCondOrderConfirmDialog::snapshotArrived(const QString &instrumentId, bool backup,
                                                  const LocalTimeCondOrderManager::SnapshotReply &reply)
{
    // Checked first, because first() below needs a list that is not empty and the quote must be
    // for this instrument.
    if (LocalTimeCondOrderManager::isUsableSnapshot(reply, instrumentId)) {
        m_snapshotPending = false;
        ui->snapshotLabel->clear();
        openingQuote = reply.quotes.first().second;
        offerOpeningPrice(openingQuote);
        return;
    }
    // The first failure asks once more, this time for the backup snapshot; that reply comes in
    // with backup true, so there is no third request. A result of 0 with an unusable quote also
    // gets the second try, without the log line.
    if (!backup) {
        if (reply.result != 0)
            LOG(ERROR) << QStringLiteral("获取行情快照操作失败。试图获取backup快照信息,errorid:%1").arg(reply.result);
        services.snapshot(m_calls->poster(), instrumentId, true,
                          [this, instrumentId](const LocalTimeCondOrderManager::SnapshotReply &again) {
                              snapshotArrived(instrumentId, true, again);
                          });
        return;
    }
    // After the second failure openingQuote and a price already in the box stay as they were.
    LOG(ERROR) << "获取行情backup快照操作失败";
    m_snapshotPending = false;
    ui->snapshotLabel->setText(tr("未能获取行情快照"));
}

void LocalCondOrderConfirmDialog::offerOpeningPrice(const InstrumentQuoteModel &quote)
{
    // An absent ask would put the box at its maximum, a level that "<="
    // meets on the first quote.
    if (m_priceTyped || !CondOrderPriceRule::isUsable(quote.askPrice1))
        return;
    // setValue() emits valueChanged before it returns. Without the flag, the stored quote's price,
    // say 3500, would count as typed and the snapshot's 3502 could no longer replace it.
    m_offeringPrice = true;
    ui->doubleSpinBox->setValue(quote.askPrice1);
    m_offeringPrice = false;
}

// Serves both record types, which share these field names. For an edit the record is a copy of the
// stored one, so state, trading day, instrument, creation time and price type keep their stored
// values; a new record gets them here.
template <class Record>
void LocalCondOrderConfirmDialog::fillCommon(Record &record) const
{
    // An edited record is handed over without the order id it may have carried.
    record.orderId.clear();
    record.validType = validType;
    record.isValid = 1;
    record.direction = LOCTradeDirectionType(direction);
    record.offset = LOCTradeOffsetType(offset);
    record.hedgeType = LOCTradeHedgeType(hedgeType);
    if (editMode == 0) {
        record.condOrderState = LocalCondOrderState_Normal;
        record.tradingDay = services.tradingDayNumber();
        record.instrumentId = inputOrder.instrumentId;
        record.creationTime = services.creationTime();
        record.orderPriceType = inputOrder.priceType;
    }
}

bool LocalCondOrderConfirmDialog::checksPass(const QString &instrumentId, double orderPrice, int storedVolume,
                                            const QString &storedAccount)
{
    InstrumentModel instrument;
    // Without the instrument there is no maximum volume or tick to compare with, so the order
    // passes these checks.
    if (!services.findInstrument(instrumentId, &instrument))
        return true;
    const auto volumeRefused = [&](const QString &account) {
        services.message(this, QMessageBox::Critical, tr("委托手数错误"),
                         tr("账户%1委托数量\n超出单笔最大委托手数！").arg(account));
        return false;
    };
    // A new order has several volumes, so each account's share is tested by itself: two accounts
    // with 150 lots each are compared with the maximum as 150, not as 300. The storedVolume
    // argument matters for an edit alone, which belongs to one account.
    if (editMode == 0) {
        for (const auto &taking : OrderVolumeRule::shares(inputOrder.volume, inputOrder.accounts).taking) {
            if (OrderVolumeRule::exceedsMaximum(taking.second, instrument.maxLimitOrderVolume))
                return volumeRefused(taking.first.accountName);
        }
    } else if (OrderVolumeRule::exceedsMaximum(storedVolume, instrument.maxLimitOrderVolume)) {
        return volumeRefused(storedAccount);
    }
    // With a tick of 5, a price of 3502 is refused and 3505 passes.
    if (!PriceTickRule::isTickMultiple(orderPrice, instrument.priceTick, instrument.tickDecimals)) {
        // An instrument with a tick of 0, below 0 or NaN is logged, so that bad instrument data
        // can be told from a mistyped price.
        if (!(instrument.priceTick > 0.0))
            LOG(ERROR) << QStringLiteral("合约%1的最小变动价位无效：%2").arg(instrumentId).arg(instrument.priceTick);
        services.message(this, QMessageBox::Critical, tr("价格错误"),
                         tr("委托价必须是\n最小变动价位%1的整数倍！")
                             .arg(QString::number(instrument.priceTick, 'g', QLocale::FloatingPointShortest)));
        return false;
    }
    // A typed order price beyond the day's limits is refused now, not by
    // the exchange when the order fires; a named price is formed then.
    if (editMode == 0 && inputOrder.priceType == '5') {
        // The limits come from dayQuote(), which prefers the newest stored quote over the one seen
        // at opening.
        const TypedOrderInput input(
            TypedOrderInput::marketOf(instrument, instrument.priceTick, instrument.tickDecimals, dayQuote()));
        if (const auto refusal = input.limitRefusal(orderPrice)) {
            services.message(this, QMessageBox::Critical, refusal->title, refusal->text);
            return false;
        }
    }
    return true;
}

InstrumentQuoteModel LocalCondOrderConfirmDialog::dayQuote() const
{
    const InstrumentQuoteModel stored = services.quoteSnapshot(inputOrder.instrumentId);
    // The result can still be an empty quote when neither the store nor a snapshot had one.
    return stored.instrumentID.isEmpty() ? openingQuote : stored;
}

// Used for new orders; it takes the shares from the same input as checksPass(), so the volumes
// tested there are the ones handed over here.
template <class Record, class Emit>
void LocalCondOrderConfirmDialog::handOverPerAccount(Record record, Emit emitAll)
{
    // Each account its share at the ratio the entry handed on (1 with ratio
    // ordering off), by the rule of every order path; an account of no lot
    // gets no record and is named.
    const OrderVolumeRule::Shares shares = OrderVolumeRule::shares(inputOrder.volume, inputOrder.accounts);
    QList<Record> records;
    // The record is a private copy used as a template: each pass overwrites the account fields and
    // the count, and append() stores a copy of that state.
    for (const auto &taking : shares.taking) {
        record.accountId = taking.first.accountId;
        record.accountName = taking.first.accountName;
        record.orderCount = taking.second;
        records.append(record);
    }
    // When no account gets a lot, the engine receives no signal, and the notice below is what the
    // trader sees.
    if (!records.isEmpty())
        emitAll(records);
    // Comes after the hand-over, so the other accounts' records are already sent when the box
    // appears.
    ZeroShareNotice::report(shares.zeroShare, false, [this](const QString &title, const QString &text) {
        services.message(this, QMessageBox::Warning, title, text);
    });
}

void LocalCondOrderConfirmDialog::okBtnSlot()
{
    // The radio button decides the kind in both modes; an edit has the other button disabled.
    const bool priceKind = ui->priceCondRadiobtn->isChecked();
    LOG(DEBUG) << "okBtnSlot_ThreadId" << reinterpret_cast<quintptr>(QThread::currentThreadId());
    if (priceKind) {
        // An edit starts from a copy, so fields this dialog does not show are kept, and a refusal
        // further down leaves priceCondOrder untouched for the next try.
        LocalPriceCondOrderModel record = editMode == 0 ? LocalPriceCondOrderModel() : priceCondOrder;
        fillCommon(record);
        if (editMode == 0) {
            // Type '5' carries the typed price; a named type stores 0.0, its price being formed
            // when the order fires.
            record.orderPrice = inputOrder.priceType == '5' ? inputOrder.price : 0.0;
            record.isStopLossProfit = 0;
        }
        record.condOrderPriceType = condPriceType;
        // A refusal returns before the engine is called, so the dialog stays open with the input
        // and nothing has been handed over.
        const TypedNumberRule::Typed sum = DialogNumberBox::read(tr("连续笔数"), ui->spinBox);
        if (sum.refusal) {
            services.message(this, QMessageBox::Critical, sum.refusal->title, sum.refusal->text);
            return;
        }
        record.sumCond = int(sum.value);
        record.compareCond = compareType;
        // Skipped for a trailing stop without a base: the disabled box shows no stored level, and
        // the copied record keeps its absent one.
        if (!keepsStoredBase()) {
            // What the trader typed, or nothing: a level of 0 or below
            // would fire a ">=" order at the first quote and a "<=" one never.
            const OrderPriceRule::Typed level =
                OrderPriceRule::typedFieldPrice(tr("触发价格"), ui->doubleSpinBox->text(), 0.0);
            if (level.refusal) {
                services.message(this, QMessageBox::Critical, level.refusal->title, level.refusal->text);
                return;
            }
            record.basePriceCond = level.price;
        }
        // An edited condition counts its hits from zero, so those gathered under the old level or
        // count do not carry over.
        record.hitCount = 0;
        if (!checksPass(record.instrumentId, record.orderPrice, record.orderCount, record.accountName))
            return;
        if (editMode == 0) {
            LocalPriceCondOrderManager &engine = services.priceCondEngine();
            // Capturing the engine by reference is enough, as handOverPerAccount() calls the
            // function before it returns.
            handOverPerAccount(record, [&engine](const QList<LocalPriceCondOrderModel> &orders) {
                emit engine.signalAddLocalPriceCondOrderModels(orders);
            });
        } else {
            services.priceCondEngine().updateLocalPriceCondOrderModel(record);
        }
    } else {
        // As for the price kind, an edit works on a copy of the stored record.
        LocalTimeCondOrderModel record = editMode == 0 ? LocalTimeCondOrderModel() : timeCondOrder;
        fillCommon(record);
        if (editMode == 0)
            record.orderPrice = inputOrder.price;
        // Written in the fixed format rather than the locale's, because the record keeps the time
        // as text and an edit parses it again.
        record.time = ui->timeEdit->time().toString(QString::fromLatin1(timeFormat));
        if (!checksPass(record.instrumentId, record.orderPrice, record.orderCount, record.accountName))
            return;
        LocalTimeCondOrderManager &engine = services.timeCondEngine();
        if (editMode == 0) {
            handOverPerAccount(record, [&engine](const QList<LocalTimeCondOrderModel> &orders) {
                emit engine.signalAddLocalTimeCondOrderModels(orders);
            });
        } else {
            // An edit sends its one record directly, without the split into shares, so account and
            // volume remain the stored ones.
            emit engine.signalUpdateLocalTimeCondOrderModel(record);
        }
    }
    // Reached after the hand-over in either kind; the dialog closes without waiting for an answer
    // from the engine.
    accept();
}
