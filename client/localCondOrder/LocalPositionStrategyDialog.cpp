/*
 * Lets the trader roll positions of one account into another contract, or move them all to another
 * account, and hands the resulting records to the roll-over engine. Choosing an account loads its
 * positions, choosing a position loads the contracts of the same product, and choosing one of
 * these registers quotes for the pair, from which the live basis is shown. Position and order
 * callbacks refresh the shown volumes. The order button checks the entries, adds one record per
 * position and keeps the dialog open until each accepted request has been answered.
 */
#include "localCondOrder/LocalPositionStrategyDialog.h"

#include "form/trade/DoubleSpinBoxPriceEx.h"
#include "form/trade/OrderVolumeSpinBox.h"
#include "localCondOrder/DialogNumberBox.h"
#include "localCondOrder/manager/LocalPositionStrategyManager.h"
#include "localCondOrder/manager/CondOrderPriceRule.h"
#include "localCondOrder/manager/QuoteRegistReply.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/TraderDataManager.h"
#include "model/OrderVolumeRule.h"
#include "util/CodeText.h"
#include "util/StringUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPair>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <easylogging++.h>

#include <cmath>

namespace {

// Contract, direction and hedge type together identify a position within one account; the account
// is not compared, since the lists searched belong to a single one.
bool samePosition(const LOCInvestorPositionModel &a, const QString &instrumentId, LOCTradeDirectionType direction,
                  LOCTradeHedgeType hedge)
{
    return a.instrumentId == instrumentId && a.direction == direction && a.hedge == hedge;
}

// Scales, rounds to a whole number and scales back: -12.346 with 2 decimals becomes -1234.6, then
// -1235, then -12.35. Halves go away from zero, as std::round does.
double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Returns the widget in its own type, so that creating, naming and assigning it to a typed member
// fit in one expression.
template <class Widget>
Widget *named(Widget *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The order has to match the items put into comboBox_5, because record() uses the row as the
// index: row 2 is 套保 and gives LOCTradeHedgeType_Hedge.
const LOCTradeHedgeType hedgeByIndex[] = {LOCTradeHedgeType_Speculation, LOCTradeHedgeType_Arbitrage,
                                          LOCTradeHedgeType_Hedge, LOCTradeHedgeType_MarketMaker};

} // namespace

// Passes empty services, which the other constructor fills with the program's own.
LocalPositionStrategyDialog::LocalPositionStrategyDialog(QWidget *parent, PositionKey key)
    : LocalPositionStrategyDialog(parent, std::move(key), Services())
{
}

// The order of the steps matters: services are completed before the engine is connected, the form
// exists before the accounts fill it, and the selection signals are connected only after the first
// load, so filling the boxes does not trigger their handlers.
LocalPositionStrategyDialog::LocalPositionStrategyDialog(QWidget *parent, PositionKey key, Services services)
    : QDialog(parent)
    , m_services(std::move(services))
{
    // Each service left empty is replaced on its own, so a caller may supply only some of them.
    if (!m_services.registrar) {
        m_services.registrar = [](IQuoteDataListener *listener, QStringList added, QStringList removed,
                                  MarketManager::RegistCallback callback) {
            MarketManager::instance()->registQuoteDual(listener, QuoteRegistType_Simple, true, added,
                                                       QuoteRegistType_DeregistSimple, removed, callback);
        };
    }
    if (!m_services.engine)
        m_services.engine = LocalPositionStrategyManager::instance();
    if (!m_services.notice) {
        m_services.notice = [](QWidget *parent, const QString &text) {
            QMessageBox box(QMessageBox::Warning, tr("移仓换月"), text, QMessageBox::Ok, parent);
            box.exec();
        };
    }
    buildForm();

    connect(btnOrder, &QPushButton::clicked, this, &LocalPositionStrategyDialog::orderBtnSlot);
    // The engine answers on its thread; the answer waits for the dialog's.
    connect(m_services.engine, &LocalPositionStrategyManager::signalPositionStrategyAdded, this,
            [this](quint64 request, PositionStrategyModel model) { added(request, model); }, Qt::QueuedConnection);
    connect(checkBox_3, &QCheckBox::stateChanged, this, [this] { timeEdit->setEnabled(checkBox_3->isChecked()); });
    connect(comboBox_6, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LocalPositionStrategyDialog::onOrderModeChanged);
    // The box for the start time begins unticked and its signal reports only changes, so the time
    // field has to be disabled here once.
    timeEdit->setEnabled(false);
    timeEdit->setTime(QTime::currentTime());

    // Each account is looked up again by its id and taken only in normal status. The ids, the
    // names and both account boxes grow together, so one index fits all four.
    for (const TraderData *data : traderData().getSelectedTraderData()) {
        const std::optional<TraderData> account = traderData().findTraderDataByID(data->tradeId);
        if (!account || account->status != TraderStatus_Normal)
            continue;
        accounts.append(account->tradeId);
        accountNames.append(account->account.accountName);
        comboBox->addItem(QStringLiteral("%1-%2").arg(account->account.investorName, account->account.accountName));
        comboBox_2->addItem(comboBox->itemText(comboBox->count() - 1));
    }
    // -1 stands both for a key without an account and for an account that is not in the list;
    // either way the first account is shown.
    const int preselected = key.accountId == PositionKey::noAccount() ? -1 : accounts.indexOf(key.accountId);
    if (!accounts.isEmpty()) {
        currentAccount = preselected < 0 ? 0 : preselected;
        comboBox->setCurrentIndex(currentAccount);
        comboBox_2->setCurrentIndex(currentAccount);
        // The key belongs to an account that is not shown, so it is dropped and cannot preselect a
        // position of the first account.
        if (preselected < 0)
            key = PositionKey();
        loadPositions(key);
    }

    // The target account follows the source account here, but the trader may then change it alone.
    // The empty key lets loadPositions keep the same contract selected when the new account holds
    // it too.
    connect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (i < 0 || i >= accounts.size())
            return;
        currentAccount = i;
        comboBox_2->setCurrentIndex(i);
        loadPositions(PositionKey());
    });
    // Rows of the box and entries of positions share their order, so the row is the index.
    connect(comboBox_4, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int i) {
        if (i < 0 || i >= positions.size())
            return;
        selectedPosition = positions.at(i);
        refreshSelectedPosition();
    });
    connect(comboBox_7, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LocalPositionStrategyDialog::onNewInstrumentChanged);
    // The button's text is "closable/held", and a click takes the first part as the volume: "3/5"
    // puts 3 into the box.
    connect(pushButton, &QPushButton::clicked, this, [this] {
        const QStringList parts = pushButton->text().split(QLatin1Char('/'));
        if (parts.size() == 2)
            spinBox->setValue(parts.at(0).toInt());
    });
    // Moving everything takes contract and volume from each position, so the boxes for a single
    // roll are disabled.
    connect(checkBox_4, &QCheckBox::stateChanged, this, [this] {
        const bool single = !checkBox_4->isChecked();
        for (QWidget *widget : {static_cast<QWidget *>(spinBox), static_cast<QWidget *>(comboBox_4),
                                static_cast<QWidget *>(comboBox_7), static_cast<QWidget *>(comboBox_5)})
            widget->setEnabled(single);
    });
    // Comes last, so that the callbacks find the form built and the account chosen.
    traderData().addSingleAccountListener(this);
}

// The dialog is known to the trader data and to the quote service as a listener, and both have to
// let go of it before it is gone. Quotes are deregistered only when a pair was registered.
LocalPositionStrategyDialog::~LocalPositionStrategyDialog()
{
    traderData().removeSingleAccountListener(this);
    if (!registeredIds.isEmpty())
        m_services.registrar(this, {}, registeredIds, &QuoteRegistReply::log);
}

void LocalPositionStrategyDialog::buildForm()
{
    setObjectName(QStringLiteral("LocalPositionStrategyDialogClass"));
    setWindowTitle(tr("移仓换月"));
    resize(800, 308);
    auto *outer = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);
    tabs->addTab(page, tr("移仓换月"));
    outer->addWidget(tabs);
    auto *grid = new QGridLayout(page);
    // Both calls create the widgets that layOutPage places, so they have to run before it.
    addPositionEditors(page);
    addOrderingEditors(page);
    label_8 = named(new QLabel(tr("说明：“移仓换月”需保持本软件登录状态，关闭、断开软件将导致下单失败。不支持套利合约"), this),
                    "label_8");
    layOutPage(page, grid);
    outer->addWidget(label_8);
}

void LocalPositionStrategyDialog::addPositionEditors(QWidget *page)
{
    comboBox = named(new QComboBox(page), "comboBox");
    comboBox_4 = named(new QComboBox(page), "comboBox_4");
    // Volume boxes keep a typed sign (their ranges admit it) for
    // orderBtnSlot to refuse naming the field, not to drop.
    spinBox = named(new OrderVolumeSpinBox(page), "spinBox");
    spinBox->setRange(-9999999, 9999999);
    // An emptied box left becomes 0, refused like a typed 0.
    spinBox->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    spinBox->setValue(1);
    pushButton = named(new QPushButton(QStringLiteral("0"), page), "pushButton");
    pushButton->setFlat(true);
    pushButton->setStyleSheet(QStringLiteral("border:none"));
    comboBox_2 = named(new QComboBox(page), "comboBox_2");
    comboBox_7 = named(new QComboBox(page), "comboBox_7");
    comboBox_5 = named(new QComboBox(page), "comboBox_5");
    comboBox_5->addItems({tr("投机"), tr("套利"), tr("套保"), tr("做市商")});
    label_7 = named(new QLabel(QStringLiteral("-"), page), "label_7");
    label_11 = named(new QLabel(QStringLiteral("-"), page), "label_11");
    label_9 = named(new QLabel(tr("实时基差   近月-远月对手价"), page), "label_9");
    label_2 = named(new QLabel(QString(), page), "label_2");
    for (QLabel *grey : {label_9, label_2})
        grey->setStyleSheet(QStringLiteral("background-color:rgb(225, 225, 225);"));
}

void LocalPositionStrategyDialog::addOrderingEditors(QWidget *page)
{
    checkBox_2 = named(new QCheckBox(tr("新仓不展示期权合约"), page), "checkBox_2");
    checkBox = named(new QCheckBox(tr("上期能源优先平今"), page), "checkBox");
    checkBox->setChecked(true);
    checkBox_4 = named(new QCheckBox(tr("全部持仓迁移"), page), "checkBox_4");
    comboBox_6 = named(new QComboBox(page), "comboBox_6");
    comboBox_6->addItems({tr("直接移仓"), tr("基差移仓")});
    label_13 = named(new QLabel(tr("间隔(秒)"), page), "label_13");
    doubleSpinBox_2 = named(new DoubleSpinBoxPriceEx(page), "doubleSpinBox_2");
    doubleSpinBox_2->setDecimals(2);
    doubleSpinBox_2->setRange(0, 1e10);
    doubleSpinBox_2->setValue(5);
    // For boxes whose range starts at 0; the two volume boxes are made separately because their
    // ranges admit a sign.
    const auto spin = [page](const char *name, int maximum, int value) {
        auto *box = named(new OrderVolumeSpinBox(page), name);
        box->setRange(0, maximum);
        box->setValue(value);
        return box;
    };
    spinBox_2 = named(new OrderVolumeSpinBox(page), "spinBox_2");
    spinBox_2->setRange(-999999, 999999);
    spinBox_2->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    spinBox_2->setValue(1);
    spinBox_3 = spin("spinBox_3", 9999, 1);
    spinBox_4 = spin("spinBox_4", 99, 10);
    checkBox_3 = named(new QCheckBox(tr("开始时间"), page), "checkBox_3");
    timeEdit = named(new QTimeEdit(page), "timeEdit");
    btnOrder = named(new QPushButton(tr("下单"), page), "btnOrder");
    label = named(new QLabel(QString(), page), "label");
    label->setAlignment(Qt::AlignCenter);
}

void LocalPositionStrategyDialog::layOutPage(QWidget *page, QGridLayout *grid)
{
    const auto caption = [page](const QString &text) { return new QLabel(text, page); };
    grid->addWidget(caption(tr("移仓合约")), 0, 0);
    grid->addWidget(comboBox, 1, 0);
    grid->addWidget(comboBox_4, 2, 0);
    grid->addWidget(label_7, 3, 0);
    grid->addWidget(caption(tr("移仓数量")), 0, 1);
    grid->addWidget(spinBox, 1, 1);
    grid->addWidget(pushButton, 2, 1);
    grid->addWidget(caption(tr("可平量/持仓量")), 3, 1);
    grid->addWidget(caption(tr("新仓合约")), 0, 2);
    grid->addWidget(comboBox_2, 1, 2);
    grid->addWidget(comboBox_7, 2, 2);
    grid->addWidget(comboBox_5, 3, 2);
    grid->addWidget(label_11, 4, 2);
    grid->addWidget(label_9, 4, 0);
    grid->addWidget(label_2, 4, 1);
    grid->addWidget(checkBox_2, 5, 0);
    grid->addWidget(checkBox, 5, 1);
    grid->addWidget(checkBox_4, 5, 2);
    grid->addWidget(caption(tr("报单方式")), 6, 0);
    grid->addWidget(comboBox_6, 7, 0);
    grid->addWidget(label_13, 6, 1);
    grid->addWidget(doubleSpinBox_2, 7, 1);
    grid->addWidget(caption(tr("单笔上限")), 6, 2);
    grid->addWidget(spinBox_2, 7, 2);
    grid->addWidget(caption(tr("报单超价")), 8, 0);
    grid->addWidget(spinBox_3, 9, 0);
    grid->addWidget(caption(tr("追单次数")), 8, 1);
    grid->addWidget(spinBox_4, 9, 1);
    grid->addWidget(checkBox_3, 8, 2);
    grid->addWidget(timeEdit, 9, 2);
    grid->addWidget(btnOrder, 10, 2);
    grid->addWidget(label, 11, 0, 1, 3);
}

// Empty when no account is selected, so the callers need no check of the index themselves.
QString LocalPositionStrategyDialog::currentAccountId() const
{
    return currentAccount >= 0 && currentAccount < accounts.size() ? accounts.at(currentAccount) : QString();
}

// The main contracts are asked first, so a contract found in both lists is marked as main.
QString LocalPositionStrategyDialog::mainMark(const QString &instrumentId) const
{
    if (instrumentTable().mainInstruments().contains(instrumentId))
        return tr("(主)");
    if (instrumentTable().subMainInstruments().contains(instrumentId))
        return tr("(次)");
    return QString();
}

// Rebuilds the position list of the current account. The position to select is put at the front,
// so row 0 is the right choice afterwards: the one the key names, or, for a key without an
// account, the one selected before the reload. If neither is held, the first position listed is
// selected.
void LocalPositionStrategyDialog::loadPositions(const PositionKey &key)
{
    if (currentAccount < 0)
        return;
    // The old selection can be kept only when its row still fits the list. It is copied before
    // positions is cleared, since the row means nothing afterwards.
    const bool keepPrevious = key.accountId == PositionKey::noAccount() && comboBox_4->currentIndex() >= 0
        && comboBox_4->currentIndex() < positions.size();
    const LOCInvestorPositionModel previous = keepPrevious ? positions.at(comboBox_4->currentIndex())
                                                           : LOCInvestorPositionModel();
    positions.clear();
    selectedPosition = LOCInvestorPositionModel();
    selectedPosition.instrumentId.clear();
    QStringList texts;
    const std::optional<TraderData> account = traderData().findTraderDataByID(currentAccountId());
    for (const LOCInvestorPositionModel &position : account ? account->positions : QList<LOCInvestorPositionModel>()) {
        // Entries without a lot are skipped, as there is nothing to move.
        if (position.position < 1)
            continue;
        const QString text = QStringLiteral("%1%2-%3-%4")
                                 .arg(position.instrumentId, mainMark(position.instrumentId),
                                      position.direction == LOCTradeDirectionType_Buy ? tr("多头") : tr("空头"),
                                      hedgeFlagText(position.hedge));
        const bool first =
            (key.accountId != PositionKey::noAccount()
             && samePosition(position, key.instrumentId, key.direction, key.hedge))
            || (keepPrevious && samePosition(position, previous.instrumentId, previous.direction, previous.hedge));
        // Texts and positions are put in at the same end, which keeps the rows of the box in step
        // with the list.
        if (first) {
            positions.prepend(position);
            texts.prepend(text);
        } else {
            positions.append(position);
            texts.append(text);
        }
    }
    // Clearing and filling the box would run the selection handler on a half-built list; with the
    // signals blocked, refreshSelectedPosition is called once at the end instead.
    const QSignalBlocker blocker(comboBox_4);
    comboBox_4->clear();
    label->setText(QString());
    if (positions.isEmpty()) {
        label_7->clear();
        pushButton->setText(QStringLiteral("0/0"));
        return;
    }
    comboBox_4->addItems(texts);
    comboBox_4->setCurrentIndex(0);
    selectedPosition = positions.first();
    refreshSelectedPosition();
}

// An order closes the selected position when it trades the same contract and hedge type, is not an
// opening order and runs the other way: a long position is closed by a sell.
bool LocalPositionStrategyDialog::closesSelected(const LOCOrderModel &order) const
{
    return order.instrumentId == selectedPosition.instrumentId && order.hedge == selectedPosition.hedge
        && order.offset != LOCTradeOffsetType_Open && order.direction != selectedPosition.direction;
}

// Held lots less what working closing orders still have to fill: 10 held with orders of 3 and 2
// remaining leaves 5. When the account is not found, the held volume is returned as it is.
int LocalPositionStrategyDialog::closableVolume() const
{
    int closable = selectedPosition.position;
    const std::optional<TraderData> account = traderData().findTraderDataByID(currentAccountId());
    if (!account)
        return closable;
    for (const LOCOrderModel &order : account->orders) {
        if (isWorking(order.status) && closesSelected(order))
            closable -= order.volumeRemaining;
    }
    return closable;
}

// Follows a change of position: updates the volumes and the closing text, then lists the contracts
// it can be rolled into and selects the first.
void LocalPositionStrategyDialog::refreshSelectedPosition()
{
    // Cleared before the checks below, so an early return leaves no target contract of the
    // previous position behind.
    candidates.clear();
    newInstrument = InstrumentModel();
    bool known = false;
    const InstrumentModel instrument = instrumentTable().getInstrument(selectedPosition.instrumentId, &known);
    if (!known || currentAccount < 0)
        return;
    const int closable = closableVolume();
    pushButton->setText(QStringLiteral("%1/%2").arg(closable).arg(selectedPosition.position));
    const bool longPosition = selectedPosition.direction == LOCTradeDirectionType_Buy;
    label_7->setText(QStringLiteral("%1-%2平仓").arg(instrument.instrumentName, longPosition ? tr("卖出") : tr("买入")));
    // The volume starts at what can be closed now, not at what is held.
    spinBox->setValue(closable);
    bool found = false;
    // The product supplies the decimals in which the basis is shown and rounded.
    const ProductModel product = productTable().getProductModel(instrument, &found);
    if (!found)
        return;
    priceDecimals = product.tickDecimals;
    QStringList texts;
    for (const InstrumentModel &candidate : instrumentTable().getInstrumentsByProduct(instrument.productID)) {
        // A spread of the product ("SP m2405&m2409") is no contract a
        // position rolls into: the roll-over takes no combination.
        if (candidate.instrumentID.isEmpty() || candidate.category == 3
            || candidate.category == InstrumentModel::Combination
            || StringUtil::isCombinationInstrumentID(candidate.instrumentID)
            || candidate.instrumentID == instrument.instrumentID
            || (checkBox_2->isChecked() && candidate.category == InstrumentModel::Option))
            continue;
        // Contract and text are added together, so the row chosen in comboBox_7 is the index into
        // candidates.
        candidates.append(candidate);
        texts.append(QStringLiteral("%1-%2%3").arg(candidate.exchange, candidate.instrumentID,
                                                   mainMark(candidate.instrumentID)));
    }
    // The signals are blocked while the box is refilled, and the handler is called by hand for row
    // 0, so quotes are registered once for the final choice.
    const QSignalBlocker blocker(comboBox_7);
    comboBox_7->clear();
    label->setText(QString());
    if (candidates.isEmpty()) {
        label_11->clear();
        return;
    }
    comboBox_7->addItems(texts);
    onNewInstrumentChanged(0);
}

// A row outside the list, such as the -1 of an emptied box, is ignored and the earlier choice
// stays.
void LocalPositionStrategyDialog::onNewInstrumentChanged(int index)
{
    if (index < 0 || index >= candidates.size())
        return;
    newInstrument = candidates.at(index);
    const bool longPosition = selectedPosition.direction == LOCTradeDirectionType_Buy;
    label_11->setText(
        QStringLiteral("%1-%2开仓").arg(newInstrument.instrumentName, longPosition ? tr("买入") : tr("卖出")));
    applyBasisHint();
    // Set before checkQuoteRegist, which may show a basis at once from quotes already held; that
    // basis should already fill the entry box.
    basisPending = true;
    checkQuoteRegist();
}

// Shown only for a basis roll with both contracts known. The ids are compared as text: from m2409
// to m2405 the target is the smaller id, so the far-to-near text appears.
void LocalPositionStrategyDialog::applyBasisHint()
{
    if (selectedPosition.position <= 0 || newInstrument.instrumentID.isEmpty() || comboBox_6->currentIndex() != 1)
        return;
    label->setText(newInstrument.instrumentID < selectedPosition.instrumentId
                       ? tr("(远移近)需委托基差 < 实时基差，否则立即触发移仓")
                       : tr("(近移远)需委托基差 > 实时基差，否则立即触发移仓"));
}

// One number box serves both modes, as the interval in seconds for a direct roll and as the wanted
// basis otherwise. Its caption, minimum and value change together.
void LocalPositionStrategyDialog::onOrderModeChanged(int index)
{
    if (index == 0) {
        label->setText(QString());
        label_13->setText(tr("间隔(秒)"));
        doubleSpinBox_2->setMinimum(0);
        doubleSpinBox_2->setValue(5);
        return;
    }
    label_13->setText(tr("委托基差"));
    // The minimum has to be lowered before the value is set, since a spin box would raise a
    // negative basis to the old minimum of 0.
    doubleSpinBox_2->setMinimum(-9999999999.99);
    doubleSpinBox_2->setValue(rounded(realtimeBasis, priceDecimals));
    applyBasisHint();
}

// Registers only the difference between the old pair and the new one. Going from m2405 and m2409
// to m2405 and m2501 removes m2409, adds m2501 and leaves m2405 registered.
void LocalPositionStrategyDialog::checkQuoteRegist()
{
    if (selectedPosition.position <= 0 || newInstrument.instrumentID.isEmpty())
        return;
    const QStringList wanted{selectedPosition.instrumentId, newInstrument.instrumentID};
    QStringList removed;
    for (const QString &id : qAsConst(registeredIds)) {
        if (!wanted.contains(id))
            removed.append(id);
    }
    QStringList added;
    for (const QString &id : wanted) {
        if (!registeredIds.contains(id))
            added.append(id);
    }
    // The list always holds the pair last asked for, which is what the destructor deregisters.
    registeredIds = wanted;
    // With an unchanged pair nothing is registered, so the basis is shown from the quotes held;
    // otherwise it appears as quotes arrive.
    if (added.isEmpty() && removed.isEmpty())
        showBasis();
    else
        m_services.registrar(this, added, removed, &QuoteRegistReply::log);
}

// Copies the quote into a call queued for the dialog's thread, so widgets and held quotes are
// touched there only. With this as the context object, Qt drops the call if the dialog is gone by
// then.
void LocalPositionStrategyDialog::onSimpleQuotePushed(const InstrumentQuoteModel &quote)
{
    QMetaObject::invokeMethod(this, [this, quote] { takeQuote(quote); }, Qt::QueuedConnection);
}

// A quote of the contract already held is merged into it, while one of a different contract
// replaces it, so fields of two contracts never mix. A late quote of a contract no longer selected
// is stored nowhere.
void LocalPositionStrategyDialog::takeQuote(const InstrumentQuoteModel &quote)
{
    const auto store = [&quote](InstrumentQuoteModel &held) {
        if (held.instrumentID == quote.instrumentID)
            held.mergeQuote(quote);
        else
            held = quote;
    };
    if (quote.instrumentID == newInstrument.instrumentID)
        store(newQuote);
    if (quote.instrumentID == selectedPosition.instrumentId)
        store(oldQuote);
    showBasis();
}

// Computes the basis from the prices at which the roll would trade and shows it with the volume
// available for it.
void LocalPositionStrategyDialog::showBasis()
{
    // After a new selection the held quotes may still belong to the previous pair; the field stays
    // blank until both fit.
    if (oldQuote.instrumentID.isEmpty() || newQuote.instrumentID.isEmpty()
        || newQuote.instrumentID != newInstrument.instrumentID
        || oldQuote.instrumentID != selectedPosition.instrumentId) {
        label_2->setText(QString());
        return;
    }
    // A long position is sold at the bid and opened anew at the ask; a short one is bought back at
    // the ask and opened anew at the bid.
    const bool shortPosition = selectedPosition.direction == LOCTradeDirectionType_Sell;
    const float oldPrice = shortPosition ? oldQuote.askPrice1 : oldQuote.bidPrice1;
    const int oldVolume = shortPosition ? oldQuote.askVolume1 : oldQuote.bidVolume1;
    const float newPrice = shortPosition ? newQuote.bidPrice1 : newQuote.askPrice1;
    const int newVolume = shortPosition ? newQuote.bidVolume1 : newQuote.askVolume1;
    // An absent side (1e8) would make a basis of some hundred million.
    if (!CondOrderPriceRule::isUsable(oldPrice) || !CondOrderPriceRule::isUsable(newPrice)) {
        // basisPending is left set on this path, so the first usable pair of prices can still fill
        // the entry box.
        label_2->setText(QStringLiteral("--"));
        return;
    }
    // The smaller id comes first whichever contract is held: m2405 at 3000 and m2409 at 3050 give
    // -50 in both directions of the roll. The prices are widened to double before they are
    // subtracted.
    const double basis = oldQuote.instrumentID < newQuote.instrumentID ? double(oldPrice) - double(newPrice)
                                                                       : double(newPrice) - double(oldPrice);
    // The smaller side limits what both legs can trade at this basis: 12 and 7 lots show 7.
    label_2->setText(QStringLiteral("%1         %2")
                         .arg(QString::number(basis, 'f', priceDecimals))
                         .arg(std::min(oldVolume, newVolume)));
    // In direct mode the flag stays set and realtimeBasis follows each usable quote, ready for a
    // change of mode. In basis mode the box is filled once and the flag cleared, so later quotes
    // do not overwrite what the trader types.
    if (basisPending) {
        realtimeBasis = basis;
        if (comboBox_6->currentIndex() == 1) {
            doubleSpinBox_2->setValue(rounded(basis, priceDecimals));
            basisPending = false;
        }
    }
}

// Reloads with an empty key, so the selected position stays selected as long as it is still held.
// Changes of other accounts are ignored.
void LocalPositionStrategyDialog::positionChanged(TraderData *data, const QList<LOCInvestorPositionModel> &,
                                                  TraderDataManagerTypes::PositionChangeType type)
{
    if (!data || data->tradeId != currentAccountId())
        return;
    if (type == TraderDataManagerTypes::PositionChangeType_Add || type == TraderDataManagerTypes::PositionChangeType_Update
        || type == TraderDataManagerTypes::PositionChangeType_Delete)
        loadPositions(PositionKey());
}

// Only the closable count is rewritten, so the volume and the target contract entered by the
// trader stay as they are, unlike after loadPositions.
void LocalPositionStrategyDialog::orderChanged(TraderData *data, const QList<LOCOrderModel> &orders,
                                               TraderDataManagerTypes::OrderChangeType type)
{
    if (!data || type == TraderDataManagerTypes::OrderChangeType_Init || data->tradeId != currentAccountId()
        || selectedPosition.position <= 0)
        return;
    // One matching order is enough, because closableVolume counts all orders of the account
    // afresh.
    for (const LOCOrderModel &order : orders) {
        if (closesSelected(order)) {
            pushButton->setText(QStringLiteral("%1/%2").arg(closableVolume()).arg(selectedPosition.position));
            return;
        }
    }
}

// A single order is treated as an update of one, so it passes the same checks.
void LocalPositionStrategyDialog::orderAction(TraderData *data, const LOCOrderModel &order)
{
    orderChanged(data, {order}, TraderDataManagerTypes::OrderChangeType_Update);
}

// Reads what the trader typed or puts the first refusal into the label below the form and returns
// nothing. The volume to move is checked only for a single roll; otherwise it stays out of the
// check, because each position brings its own.
std::optional<LocalPositionStrategyDialog::Entries> LocalPositionStrategyDialog::typedEntries(bool single)
{
    Entries entries;
    QList<QPair<QString, QSpinBox *>> volumes{{tr("单笔上限"), spinBox_2}};
    if (single)
        volumes.prepend({tr("移仓数量"), spinBox});
    for (const auto &entry : qAsConst(volumes)) {
        const OrderVolumeRule::Typed typed = OrderVolumeRule::typedFieldVolume(entry.first, entry.second->text());
        if (typed.refusal) {
            label->setText(typed.refusal->text);
            return std::nullopt;
        }
        (entry.second == spinBox ? entries.volume : entries.maxVolumePerOrder) = typed.volume;
    }
    // The caption is passed as the field's name, so a refusal speaks of the interval or of the
    // basis, depending on the mode.
    const TypedNumberRule::Typed basis = DialogNumberBox::read(label_13->text(), doubleSpinBox_2);
    const TypedNumberRule::Typed overTicks = DialogNumberBox::read(tr("报单超价"), spinBox_3);
    const TypedNumberRule::Typed chases = DialogNumberBox::read(tr("追单次数"), spinBox_4);
    for (const TypedNumberRule::Typed &typed : {basis, overTicks, chases}) {
        if (typed.refusal) {
            label->setText(typed.refusal->text);
            return std::nullopt;
        }
    }
    entries.basisOrInterval = basis.value;
    entries.chaseOverTicks = int(overTicks.value);
    entries.maxChaseCount = int(chases.value);
    return entries;
}

// Builds one record from a position and the form. The closing account is the current one,
// openAccount is a row of the same account list and must be inside it, and contract and volume are
// passed in because a single roll and a full move take them from different places.
PositionStrategyModel LocalPositionStrategyDialog::record(const LOCInvestorPositionModel &position,
                                                          const QString &openInstrument, int volume,
                                                          int openAccount, const Entries &entries) const
{
    PositionStrategyModel model;
    model.closeTradeId = currentAccountId();
    model.closeAccountName = accountNames.value(currentAccount);
    model.closeInstrumentId = position.instrumentId;
    model.closeHedge = position.hedge;
    model.direction = position.direction;
    model.openTradeId = accounts.at(openAccount);
    model.openAccountName = accountNames.at(openAccount);
    model.openInstrumentId = openInstrument;
    // The bounds keep the index inside the table; a box without a selection (-1) gives the first
    // entry.
    model.openHedge = hedgeByIndex[qBound(0, comboBox_5->currentIndex(), 3)];
    model.volume = volume;
    model.rollType = comboBox_6->currentIndex();
    // Compares the ids as text: m2405 into m2409 is near to far. Equal ids, as in a full move,
    // count as near to far too.
    model.nearToFar = !(model.openInstrumentId < model.closeInstrumentId);
    model.basisOrInterval = entries.basisOrInterval;
    // The same value without its fraction: 2.5 becomes 2 and -2.5 becomes -2.
    model.basisOrIntervalInt = int(entries.basisOrInterval);
    model.maxVolumePerOrder = entries.maxVolumePerOrder;
    model.chaseOverTicks = entries.chaseOverTicks;
    model.maxChaseCount = entries.maxChaseCount;
    // Without the tick, startTime keeps the model's own default.
    if (checkBox_3->isChecked())
        model.startTime = timeEdit->time();
    model.closeTodayFirst = checkBox->isChecked();
    model.creationTime = QTime::currentTime();
    return model;
}

// Collects the records first and hands them over only when all checks have passed, so a refused
// entry adds nothing to the engine. A single roll makes one record, a full move one for each
// position held.
void LocalPositionStrategyDialog::orderBtnSlot()
{
    const int n = comboBox_2->currentIndex();
    if (n < 0 || n >= accounts.size())
        return;
    QList<PositionStrategyModel> records;
    const bool single = !checkBox_4->isChecked();
    const std::optional<Entries> entries = typedEntries(single);
    if (!entries)
        return;
    if (single) {
        records.append(record(selectedPosition, newInstrument.instrumentID, entries->volume, n, *entries));
    } else {
        // A full move opens the contract it closes, so with the same account on both sides nothing
        // would change.
        if (n == currentAccount) {
            label->setText(tr("全部持仓迁移必须账号不一致"));
            return;
        }
        // Each record names one contract for both legs, so there is no difference between two
        // contracts to wait for.
        if (comboBox_6->currentIndex() == 1) {
            label->setText(tr("全部持仓迁移无法使用基差模式移仓"));
            return;
        }
        for (const LOCInvestorPositionModel &position : qAsConst(positions)) {
            if (position.position >= 1)
                records.append(record(position, position.instrumentId, position.position, n, *entries));
        }
    }
    // Failures of an earlier click must not appear in this notice.
    m_failures.clear();
    for (const PositionStrategyModel &model : qAsConst(records)) {
        // A request number of 0 means the engine did not take the record, so no answer is awaited.
        // The others are answered through a queued connection, so even an immediate answer is
        // handled only after its number is in m_awaited.
        const quint64 request = m_services.engine->addPositionStrategy(model);
        if (request == 0)
            m_failures.append(tr("%1 -> %2：移仓管理器未能接收").arg(model.closeInstrumentId, model.openInstrumentId));
        else
            m_awaited.insert(request);
    }
    // Nothing is awaited when each record was turned down or there was none to add; the dialog
    // then ends at once.
    if (m_awaited.isEmpty()) {
        finish();
        return;
    }
    // The engine answers each; a second click meanwhile would add them twice.
    btnOrder->setEnabled(false);
}

// The signal also carries answers to requests made elsewhere; a number that is not awaited here is
// ignored, and so is a repeated one.
void LocalPositionStrategyDialog::added(quint64 request, const PositionStrategyModel &model)
{
    if (!m_awaited.remove(request))
        return;
    // An empty memo means the strategy was added; any other text is the reason it was not.
    if (!model.memo.isEmpty())
        m_failures.append(QStringLiteral("%1 -> %2：%3").arg(model.closeInstrumentId, model.openInstrumentId, model.memo));
    if (!m_awaited.isEmpty())
        return;
    btnOrder->setEnabled(true);
    finish();
}

// Shows all failures in one notice before closing. The dialog is accepted even when some or all of
// the records failed.
void LocalPositionStrategyDialog::finish()
{
    if (!m_failures.isEmpty())
        m_services.notice(this, tr("以下移仓单未能启动：\n%1").arg(m_failures.join(QLatin1Char('\n'))));
    accept();
}
