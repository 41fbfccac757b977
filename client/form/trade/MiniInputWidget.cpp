#include "form/trade/MiniInputWidget.h"

#include "model/PriceText.h"
#include "form/trade/MiniOrderPlanner.h"
#include "form/trade/OrderSubmissionDispatch.h"
#include "form/trade/OrderSubmissionPlanner.h"
#include "form/trade/RateRequestPlanner.h"
#include "form/trade/SelectedAccountPositions.h"
#include "form/trade/ZeroShareNotice.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentMarginRate.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/CancelRefusal.h"
#include "manager/trade/TraderDataManager.h"
#include "model/OrderVolumeRule.h"
#include "util/CustomNoUtil.h"
#include "util/LogManager.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <easylogging++.h>

#include <tuple>

namespace {

QLabel *colouredLabel(const QString &text, const QString &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(colour));
    return label;
}

} // namespace

MiniInputWidget::MiniInputWidget(QWidget *parent, const OrderEntryContext &context)
    : QWidget(parent)
    , m_context(context.resolved())
{
    askYesNo = [this](const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, tr("下单提示"), text, QMessageBox::Yes | QMessageBox::No, this);
        return box.exec() == QMessageBox::Yes;
    };
    addLog = [](int level, const QString &text) { LogManager::instance()->addLog(level, text); };
    showCritical = [this](const QString &title, const QString &text) { QMessageBox::critical(this, title, text); };
    showWarning = [this](const QString &title, const QString &text) { QMessageBox::warning(this, title, text); };
    buildForm();
    connect(m_context.traders, &TraderDataManager::tradeNumChanged, this, &MiniInputWidget::refreshLabels);
    m_context.traders->addSingleAccountListener(this);
}

MiniInputWidget::~MiniInputWidget()
{
    m_context.traders->removeSingleAccountListener(this);
}

void MiniInputWidget::positionChanged(TraderData *account, const QList<LOCInvestorPositionModel> &,
                                      TraderDataManagerTypes::PositionChangeType)
{
    if (!isHidden() && account && account->account.selected)
        updateCloseVolumeLabels();
}

void MiniInputWidget::installChartPanelFactory()
{
    QdMiniOrderPanel::setFactory([](QWidget *parent) { return new MiniInputWidget(parent); });
}

void MiniInputWidget::buildForm()
{
    setObjectName("MiniInputWidget");
    setStyleSheet("QWidget{font-size:13px;}");
    resize(272, 151);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(this);
    panel->setObjectName("widget");
    panel->setStyleSheet("QWidget#widget{background-color:black;}");
    outer->addWidget(panel);
    auto *line = new QFrame(this);
    line->setObjectName("line");
    line->setFrameShape(QFrame::HLine);
    line->setMaximumHeight(1);
    line->setStyleSheet("color:red;");
    outer->addWidget(line);

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addLayout(addVolumeAndPrice(panel));
    panelLayout->addLayout(addSideRows(panel));
    panelLayout->addLayout(addOrderButtons(panel));
}

QHBoxLayout *MiniInputWidget::addVolumeAndPrice(QWidget *panel)
{
    auto *top = new QHBoxLayout;
    m_spinBox = new OrderVolumeSpinBox(panel);
    m_spinBox->setObjectName("spinBox");
    m_spinBox->setRange(1, 99);
    m_spinBox->setValue(1);
    m_comboBox = new QComboBox(panel);
    m_comboBox->setObjectName("comboBox");
    m_comboBox->addItems(MiniOrderPlanner::priceTypeTexts());
    // Whatever is typed stays for the click to take or refuse naming the
    // field: a validator dropping keys turned "1e20" into 120. Enter keeps
    // it in the box and makes no price type of it.
    m_comboBox->setEditable(true);
    m_comboBox->setInsertPolicy(QComboBox::NoInsert);
    top->addWidget(m_spinBox);
    top->addWidget(m_comboBox);
    return top;
}

QGridLayout *MiniInputWidget::addSideRows(QWidget *panel)
{
    auto *grid = new QGridLayout;
    // One row per side: caption, openable, closable and its small button.
    const auto sideRow = [&](int row, const QString &caption, const char *colour, const char *openName,
                             const char *closeName, const char *buttonName, const QString &buttonText) {
        grid->addWidget(colouredLabel(caption, colour, panel), row, 0);
        auto *open = colouredLabel(tr("可开:-"), "white", panel);
        open->setObjectName(openName);
        grid->addWidget(open, row, 1);
        auto *close = colouredLabel(tr("可平: 0"), "white", panel);
        close->setObjectName(closeName);
        grid->addWidget(close, row, 2);
        auto *button = new QPushButton(buttonText, panel);
        button->setObjectName(buttonName);
        button->setMaximumWidth(40);
        grid->addWidget(button, row, 3);
        return std::make_tuple(open, close, button);
    };
    QPushButton *btnSelect = nullptr;
    QPushButton *btnReset = nullptr;
    std::tie(m_label5, m_label3, btnSelect) = sideRow(0, tr("买"), "red", "label_5", "label_3", "btnSelect", tr("查询"));
    std::tie(m_label6, m_label4, btnReset) =
        sideRow(1, tr("卖"), "rgb(0,220,0)", "label_6", "label_4", "btnReset", tr("复位"));

    connect(btnSelect, &QPushButton::clicked, this, &MiniInputWidget::refreshLabels);
    connect(btnReset, &QPushButton::clicked, this, [this] {
        m_spinBox->setValue(1);
        m_comboBox->setCurrentIndex(0);
    });
    return grid;
}

QGridLayout *MiniInputWidget::addOrderButtons(QWidget *panel)
{
    auto *actions = new QGridLayout;
    m_btnCloseAll = new QPushButton(tr("全平: 0"), panel);
    m_btnCloseAll->setObjectName("btnCloseAll");
    actions->addWidget(m_btnCloseAll, 0, 0);
    auto *btnCancelAll = new QPushButton(tr("全撤"), panel);
    btnCancelAll->setObjectName("btnCancelAll");
    actions->addWidget(btnCancelAll, 1, 0);
    const auto sideButton = [&](const QString &text, const char *name, const char *colour, int column) {
        auto *button = new QPushButton(text, panel);
        button->setObjectName(name);
        button->setMinimumSize(60, 60);
        button->setStyleSheet(QStringLiteral("font-size:30px;color:white;background-color:%1;").arg(colour));
        actions->addWidget(button, 0, column, 2, 1);
        return button;
    };
    auto *btnBuy = sideButton(tr("买"), "btnOrderBuy", "red", 1);
    auto *btnSell = sideButton(tr("卖"), "btnOrderSell", "rgb(0,220,0)", 2);

    connect(m_btnCloseAll, &QPushButton::clicked, this, &MiniInputWidget::closeAll);
    connect(btnCancelAll, &QPushButton::clicked, this, &MiniInputWidget::cancelAll);
    connect(btnBuy, &QPushButton::clicked, this, &MiniInputWidget::buyOpen);
    connect(btnSell, &QPushButton::clicked, this, &MiniInputWidget::sellOpen);
    return actions;
}

void MiniInputWidget::setCurrentInstrument(const InstrumentModel &instrument)
{
    // A price typed for one instrument is no price of another: on a change
    // the price box returns to its first named price, "对手价", as the
    // standard entry returns to it on a new instrument's snapshot.
    if (instrument.instrumentID != currentInstrument.instrumentID) {
        m_comboBox->setCurrentIndex(0);
        m_comboBox->setEditText(m_comboBox->itemText(0));
    }
    currentInstrument = instrument;
}

void MiniInputWidget::setCurrentQuote(const InstrumentQuoteModel &quote)
{
    currentQuote = quote;
}

void MiniInputWidget::refreshLabels()
{
    if (isHidden())
        return;
    updateCloseVolumeLabels();
    updateOpenVolumeLabels();
}

double MiniInputWidget::sidePrice(bool buy) const
{
    return MiniOrderPlanner::orderPrice(m_comboBox->currentIndex(), m_comboBox->currentText(), buy, currentQuote,
                                        currentInstrument);
}

QString MiniInputWidget::priceText(double price) const
{
    if (marketPriceChosen())
        return tr("市价");
    return PriceText::of(currentInstrument.instrumentID, OrderSubmissionPlanner::sentPrice(price, currentInstrument));
}

void MiniInputWidget::buyOpen()
{
    openOrder(LOCTradeDirectionType_Buy);
}

void MiniInputWidget::sellOpen()
{
    openOrder(LOCTradeDirectionType_Sell);
}

TypedOrderInput MiniInputWidget::typedInput() const
{
    return TypedOrderInput(TypedOrderInput::marketOf(currentInstrument, currentInstrument.priceTick,
                                                     currentInstrument.tickDecimals, currentQuote));
}

TypedOrderInput::Price MiniInputWidget::orderPrice(bool buy, bool sideNeeded) const
{
    if (marketPriceChosen())
        return {0.0, std::nullopt};
    const QString text = m_comboBox->currentText();
    if (MiniOrderPlanner::isTypedPrice(text))
        return typedInput().orderPrice(text);
    const double named = sidePrice(buy);
    // A close-all skips a side with nothing to trade at.
    if (named == MiniOrderPlanner::kNoPrice && !sideNeeded)
        return {named, std::nullopt};
    return typedInput().orderPrice(named == MiniOrderPlanner::kNoPrice ? std::nullopt : std::optional<double>(named));
}

bool MiniInputWidget::refused(const std::optional<OrderInputRefusal> &refusal)
{
    if (refusal)
        showCritical(refusal->title, refusal->text);
    return refusal.has_value();
}

void MiniInputWidget::showTypedPrice(double price)
{
    // A typed price goes out on the tick, and the box shows it so.
    if (MiniOrderPlanner::isTypedPrice(m_comboBox->currentText()))
        m_comboBox->setEditText(QString::number(price, 'f', int(currentInstrument.tickDecimals)));
}

void MiniInputWidget::openOrder(LOCTradeDirectionType direction)
{
    if (!MiniOrderPlanner::ready(currentInstrument, currentQuote))
        return;
    const TypedOrderInput::Volume volume = typedInput().volumeWithinMaximum(m_spinBox->text());
    if (refused(volume.refusal))
        return;
    const TypedOrderInput::Price price = orderPrice(direction == LOCTradeDirectionType_Buy, true);
    if (refused(price.refusal))
        return;
    showTypedPrice(price.price);
    // Each account its share of the typed volume by the rule every order
    // path follows; a share above the instrument's largest order refuses the
    // click, and an account of no lot is asked nothing and named afterwards.
    QHash<QString, TraderData *> byKey;
    QList<OrderInputAccount> selected;
    for (TraderData *account : m_context.traders->getSelectedTraderData()) {
        const OrderSubmissionPlanner::Candidate candidate =
            OrderSubmissionDispatch::candidateOf(*m_context.traders, *account);
        byKey.insert(candidate.key, account);
        selected.append({candidate.key, candidate.name, candidate.ratio});
    }
    const OrderVolumeRule::Shares shares = OrderVolumeRule::shares(volume.volume, selected);
    QList<AccountOrderItem> items;
    for (const auto &taking : shares.taking) {
        AccountOrderItem item;
        item.accountName = taking.first.accountName;
        item.volume = taking.second;
        items.append(item);
    }
    if (refused(OrderSubmissionPlanner::volumeRefusal(items, currentInstrument)))
        return;
    int counter = 1;
    for (const auto &taking : shares.taking)
        sendOrder(byKey.value(taking.first.accountId), {direction, LOCTradeOffsetType_Open, price.price, taking.second},
                  counter);
    ZeroShareNotice::report(shares.zeroShare, false, showWarning);
}

void MiniInputWidget::closeAll()
{
    if (!MiniOrderPlanner::ready(currentInstrument, currentQuote))
        return;
    const TypedOrderInput::Price buy = orderPrice(true, false);
    if (refused(buy.refusal))
        return;
    const TypedOrderInput::Price sell = orderPrice(false, false);
    if (refused(sell.refusal))
        return;
    showTypedPrice(buy.price);
    int counter = 1;
    for (TraderData *account : m_context.traders->getSelectedTraderData()) {
        const auto position =
            m_context.traders->getAccountPositionInfo(account->account.id, currentInstrument.instrumentID);
        if (!position.second)
            continue;
        for (const auto &row :
             MiniOrderPlanner::closeAllRows(currentInstrument.exchange, position.first, buy.price, sell.price))
            sendOrder(account, {row.direction, row.offset, row.price, row.volume}, counter);
    }
}

void MiniInputWidget::sendOrder(TraderData *account, const Order &order, int &counter)
{
    const QString key = account->tradeId;
    const QString name = account->account.accountName;
    const QString instrumentId = currentInstrument.instrumentID;
    if (!askYesNo(MiniOrderPlanner::confirmText(name, instrumentId, order.direction, order.offset, order.volume,
                                                priceText(order.price))))
        return;

    // The checks of the standard submission, asked only once the trader said
    // Yes, since the duplicate guard records the order it admits.
    TraderDataManager *traders = m_context.traders;
    const auto selection = OrderSubmissionPlanner::selectAccounts(
        {OrderSubmissionDispatch::candidateOf(*traders, *account)}, currentInstrument.outer, instrumentId,
        OrderSubmissionDispatch::admission(traders, instrumentId, order.direction, order.offset, order.price,
                                           order.volume));
    for (const QString &warning : selection.warnings)
        addLog(2, warning);
    if (selection.accounts.isEmpty()) {
        addLog(2, tr("账户%1未通过下单检查，%2未下单").arg(name, instrumentId));
        return;
    }

    OrderRequestModel request;
    request.instrumentId = instrumentId;
    request.instrument = currentInstrument;
    request.direction = order.direction;
    request.offset = order.offset;
    request.price = order.price;
    AccountOrderItem item;
    item.accountId = key;
    item.accountName = name;
    item.volume = order.volume;
    const bool market = marketPriceChosen();
    const double sent = market ? 0.0 : OrderSubmissionPlanner::sentPrice(order.price, currentInstrument);
    const bool opening = order.offset == LOCTradeOffsetType_Open;
    for (const auto &step : OrderSubmissionDispatch::plan(traders, request, {item}, false)) {
        if (step.kind != OrderSubmissionPlanner::StepKind::Insert) {
            addLog(step.level, step.text);
            continue;
        }
        const int customNo = CustomNoUtil::getCurrentCustomNo(static_cast<signed char>(counter), true);
        ++counter;
        m_context.engine->reqOrderInsert(
            key, instrumentId, order.direction, step.offset, sent, step.volume, customNo,
            market ? LOCTradeOrderPriceType_AnyPrice : LOCTradeOrderPriceType_LimitPrice,
            LOCTradeHedgeType_Speculation, [key, opening](LOCTradeCommandBase *command) {
                if (!command || command->result == 0)
                    return;
                LogManager::instance()->addLog(
                    3, (opening ? tr("账号[%1]下开仓单时返回了服务器端错误，错误号为[%2]")
                                : tr("账号[%1]下平仓单时返回了服务器端错误，错误号为[%2]"))
                           .arg(key)
                           .arg(command->result));
            });
    }
}

bool MiniInputWidget::marketPriceChosen() const
{
    return m_comboBox->currentIndex() == MiniOrderPlanner::kMarketPriceIndex
           && !MiniOrderPlanner::isTypedPrice(m_comboBox->currentText());
}

void MiniInputWidget::cancelAll()
{
    if (currentInstrument.instrumentID.isEmpty())
        return;
    TraderDataManager *traders = m_context.traders;
    for (TraderData *account : traders->getSelectedTraderData()) {
        const QList<LOCOrderModel> orders = account->orders;
        for (const LOCOrderModel &order : orders) {
            if (order.instrumentId != currentInstrument.instrumentID || !isWorking(order.status))
                continue;
            if (traders->checkOrderCancelDuplication(order.tradeId, order.orderKey)) {
                addLog(2, tr("账号%1重复撤单%2，未撤单").arg(order.accountName, order.orderKey));
                continue;
            }
            m_context.engine->reqOrderAction(order.tradeId, order.orderKey, CancelRefusal::toLogView(order.accountName));
        }
    }
}

QPair<int, int> MiniInputWidget::closableVolumes(const QString &instrumentId)
{
    const OrderEntryPlanner::ClosableVolumes closable = SelectedAccountPositions::closable(
        *m_context.traders, *m_context.combinations, m_context.traders->getSelectedTraderData(), instrumentId);
    return {closable.longVolume, closable.shortVolume};
}

void MiniInputWidget::updateCloseVolumeLabels()
{
    if (currentInstrument.instrumentID.isEmpty())
        return;
    const QPair<int, int> volumes = closableVolumes(currentInstrument.instrumentID);
    const int longSide = std::max(0, volumes.first);
    const int shortSide = std::max(0, volumes.second);
    // Each row tells what its side's order can close: a buy closes short
    // lots, a sell long ones ("买 可平:N" read as the long lots looked like
    // what buying closes).
    m_label3->setText(tr("可平:%1").arg(shortSide));
    m_label4->setText(tr("可平:%1").arg(longSide));
    m_btnCloseAll->setText(tr("全平: %1").arg(longSide + shortSide));
}

MarginQueryEntry *MiniInputWidget::findEntry(const QString &accountId, const QString &productId)
{
    for (MarginQueryEntry &entry : m_marginEntries) {
        if (entry.accountId == accountId && entry.productId == productId
            && entry.hedge == LOCTradeHedgeType_Speculation)
            return &entry;
    }
    return nullptr;
}

void MiniInputWidget::updateOpenVolumeLabels()
{
    if (currentInstrument.instrumentID.isEmpty())
        return;
    m_label5->setText(tr("可开:-"));
    m_label6->setText(tr("可开:-"));
    if (currentInstrument.category == InstrumentModel::Option
        || currentInstrument.category == InstrumentModel::Combination)
        return;
    const QList<TraderData *> selected = m_context.traders->getSelectedTraderData();
    bool known = false;
    const QString instrumentId = currentInstrument.instrumentID;
    const QString productId = currentInstrument.productID;
    for (TraderData *account : selected) {
        if (!RateRequestPlanner::asks(currentInstrument, account->status == TraderStatus_Normal, account->outer != 0))
            continue;
        const QString key = account->tradeId;
        if (findEntry(key, productId)) {
            known = true;
            continue;
        }
        MarginQueryEntry entry;
        entry.accountId = key;
        entry.instrumentId = instrumentId;
        entry.productId = productId;
        const QPair<QString, double> rate = account->getExchangeRate(instrumentId);
        entry.currencyId = rate.first;
        entry.exchangeRate = rate.second;
        m_marginEntries.append(entry);
        QPointer<MiniInputWidget> self(this);
        m_context.engine->reqQryInstrumentMarginRate(
            key, instrumentId, LOCTradeHedgeType_Speculation, [self, key, productId](LOCTradeCommandBase *command) {
                if (!self)
                    return;
                MarginQueryEntry *found = self->findEntry(key, productId);
                if (!found)
                    return;
                auto *query = dynamic_cast<LOCTradeCommandReqQryInstrumentMarginRate *>(command);
                if (!query || query->result != 0 || !query->response || query->response->errorId != 0) {
                    found->state = MarginQueryEntry::Failed;
                    return;
                }
                const LOCInstrumentMarginRateModel &rate = query->response->marginRate;
                found->longMarginRatioByMoney = rate.longMarginRatioByMoney;
                found->longMarginRatioByVolume = rate.longMarginRatioByVolume;
                found->shortMarginRatioByMoney = rate.shortMarginRatioByMoney;
                found->shortMarginRatioByVolume = rate.shortMarginRatioByVolume;
                found->state = MarginQueryEntry::Answered;
                self->refreshOpenLabels();
            });
    }
    if (known)
        refreshOpenLabels();
}

void MiniInputWidget::refreshOpenLabels()
{
    const struct {
        bool buy;
        QLabel *label;
    } sides[] = {{true, m_label5}, {false, m_label6}};
    for (const auto &side : sides) {
        const double price = sidePrice(side.buy);
        if (price == MiniOrderPlanner::kNoPrice)
            continue;
        const int n = triggerMaxVolumeUpdate(currentInstrument.instrumentID, price, LOCTradeHedgeType_Speculation,
                                             side.buy ? LOCTradeDirectionType_Buy : LOCTradeDirectionType_Sell);
        side.label->setText(n < 0 ? tr("可开:-") : tr("可开:%1").arg(n));
    }
}

int MiniInputWidget::triggerMaxVolumeUpdate(const QString &instrumentId, double price, LOCTradeHedgeType,
                                            LOCTradeDirectionType direction)
{
    bool found = false;
    const InstrumentModel instrument = m_context.instruments->getInstrument(instrumentId, &found);
    if (!found) {
        LOG(ERROR) << tr("未能找到合约%1的基本信息").arg(instrumentId);
        return -1;
    }
    const QList<TraderData *> selected = m_context.traders->getSelectedTraderData();
    if (selected.isEmpty())
        return -1;
    int total = 0;
    bool counted = false;
    for (TraderData *account : selected) {
        if (account->status != TraderStatus_Normal)
            continue;
        for (const MarginQueryEntry &entry : qAsConst(m_marginEntries)) {
            if (entry.productId != instrument.productID || entry.accountId != account->tradeId)
                continue;
            if (entry.state == MarginQueryEntry::Answered) {
                // A margin of 0 per contract (a market order's price 0 with a
                // ratio by money only) says nothing; the account adds nothing.
                const auto contracts = MiniOrderPlanner::openableContracts(
                    account->tradingAccount.available, entry, instrument.volumeMultiple, price, direction);
                counted = true;
                total += contracts.value_or(0);
            }
            break;
        }
    }
    return counted ? total : -1;
}
