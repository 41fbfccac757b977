/*
 * Carries a click on an order panel through to the accounts' orders. Open clicks and menu actions
 * end in submitOrder; the close and reverse panels first pass closePanelClicked, which finds the
 * side that has volume. submitOrder settles the price, checks the entry, shares the volume among
 * the accounts, asks for confirmation if wanted, checks again and dispatches, and a refusal on the
 * way ends it before anything is sent. The grid and conditional-order dialogs branch off earlier:
 * after handOffAllowed they are given the entry as an OrderInputModel.
 */
#include "form/trade/NormalInputWidget.h"

#include "form/trade/OrderConfirmDialog.h"
#include "form/trade/OrderEntryPlanner.h"
#include "form/trade/ZeroShareNotice.h"
#include "localStrategy/widgets/LocalStrategyWidget.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/LogManager.h"

#include "ui_NormalInputWidget.h"

#include <QDateTime>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

// The submission: the four order panels and their menus, the entry checks,
// the request with each account's share, the confirmation and the dispatch,
// and the hand-offs to the grid and conditional-order dialogs.

void NormalInputWidget::setupSubmission()
{
    // Confirmation, menu popup and clock are reached through these members instead of direct
    // calls, so another implementation can be put in their place. They have to be set before
    // submitOrder or closePanelClicked runs.
    confirmOrder = [this](const OrderRequestModel &request) { return OrderConfirmDialog::confirm(this, request); };
    popupMenu = [](QMenu *menu, const QPoint &globalPos) { menu->popup(globalPos); };
    nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    dispatchTargets.traders = m_context.traders;
    dispatchTargets.engine = m_context.engine;

    m_closeMenu = new QMenu(this);
    connect(m_closeMenu->addAction(tr("平多仓")), &QAction::triggered, this,
            &NormalInputWidget::closeLongActionTriggered);
    connect(m_closeMenu->addAction(tr("平空仓")), &QAction::triggered, this,
            &NormalInputWidget::closeShortActionTriggered);
    m_backhandMenu = new QMenu(this);
    connect(m_backhandMenu->addAction(tr("反手多仓")), &QAction::triggered, this,
            &NormalInputWidget::backhandLongActionTriggered);
    connect(m_backhandMenu->addAction(tr("反手空仓")), &QAction::triggered, this,
            &NormalInputWidget::backhandShortActionTriggered);

    connect(ui->frmBuyOuter, &FrameEx::mouseClicked, this, &NormalInputWidget::openLongOrderFrameClicked);
    connect(ui->frmSellOuter, &FrameEx::mouseClicked, this, &NormalInputWidget::openShortOrderFrameClicked);
    connect(ui->frmCloseOuter, &FrameEx::mouseClicked, this, [this] { closePanelClicked(false); });
    connect(ui->frmBackhandOuter, &FrameEx::mouseClicked, this, [this] { closePanelClicked(true); });
    // The box means send without asking and the flag means ask, hence the inversion. clicked fires
    // for the trader's clicks and not for setChecked, so code that ticks the box must set
    // m_confirmBeforeSend as well.
    connect(ui->fastOrderCheckBox, &QCheckBox::clicked, this,
            [this](bool checked) { m_confirmBeforeSend = !checked; });
    connect(ui->btnAddCond, &QPushButton::clicked, this, &NormalInputWidget::showCondOrderDialog);
}

void NormalInputWidget::setStrategyWidget(LocalStrategyWidget *chooser)
{
    m_strategyWidget = chooser;
}

void NormalInputWidget::openLongOrderFrameClicked(QMouseEvent *)
{
    submitOrder(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, false);
}

void NormalInputWidget::openShortOrderFrameClicked(QMouseEvent *)
{
    submitOrder(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Open, false);
}

void NormalInputWidget::closeLongActionTriggered(bool)
{
    // A long position is closed by selling, a short one by buying.
    submitOrder(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, false);
}

void NormalInputWidget::closeShortActionTriggered(bool)
{
    submitOrder(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close, false);
}

void NormalInputWidget::backhandLongActionTriggered(bool)
{
    submitOrder(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close, true);
}

void NormalInputWidget::backhandShortActionTriggered(bool)
{
    submitOrder(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, true);
}

void NormalInputWidget::closePanelClicked(bool backhand)
{
    if (m_currentInstrument.instrumentID.isEmpty()) {
        showMessage(QMessageBox::Critical, tr("合约错误"), tr("尚未选定合约"));
        return;
    }
    // Refreshed first because the decision below is read from the captions, and positions may have
    // changed since they were last written.
    updateCloseVolumeLabels();
    // A caption without a number counts as -1 and falls under the same test as 0. With "<=5" for
    // long and "<=0" for short, the long side is acted on directly; the menu is for when both
    // sides have volume.
    const int longVolume = OrderEntryPlanner::captionVolume(ui->lblLongCloseMax->text()).value_or(-1);
    const int shortVolume = OrderEntryPlanner::captionVolume(ui->lblShortCloseMax->text()).value_or(-1);
    if (longVolume < 1 && shortVolume < 1) {
        if (backhand)
            showMessage(QMessageBox::Critical, tr("反手错误"), tr("选定合约没有可反手仓位"));
        else
            showMessage(QMessageBox::Critical, tr("平仓错误"), tr("选定合约没有可平仓位"));
        return;
    }
    if (shortVolume < 1) {
        if (backhand)
            backhandLongActionTriggered(false);
        else
            closeLongActionTriggered(false);
        return;
    }
    if (longVolume < 1) {
        if (backhand)
            backhandShortActionTriggered(false);
        else
            closeShortActionTriggered(false);
        return;
    }
    QWidget *panel = backhand ? static_cast<QWidget *>(ui->frmBackhandOuter) : ui->frmCloseOuter;
    QMenu *menu = backhand ? m_backhandMenu : m_closeMenu;
    for (QAction *action : menu->actions())
        action->setEnabled(true);
    popupMenu(menu, panel->mapToGlobal(panel->rect().center()));
}

bool NormalInputWidget::entryAllowed(bool backhand, const QString &strategyName, bool repeatGuard,
                                     const std::optional<OrderInputRefusal> &priceRefusal)
{
    OrderSubmissionPlanner::Entry entry;
    entry.hasInstrument = !m_currentInstrument.instrumentID.isEmpty();
    entry.selectedAccounts = m_selectedAccounts.size();
    // With no account selected the check is handed a plain 0 and the total is not worked out.
    entry.totalVolume = entry.selectedAccounts > 0 ? enteredTotalVolume() : 0;
    entry.waitingForQuote = m_waitingForQuote;
    entry.backhand = backhand;
    entry.strategyName = strategyName;
    entry.volumeRefusal = TypedOrderInput::volume(ui->spnVolumeInput->text()).refusal;
    entry.priceRefusal = priceRefusal;
    // With the repeat guard off, the check gets a local zero in place of m_lastSubmitMs, so
    // opening a dialog is not measured against the last order's time and leaves that time
    // untouched.
    qint64 noGuard = 0;
    const auto refusal =
        OrderSubmissionPlanner::checkEntry(entry, nowMs(), repeatGuard ? m_lastSubmitMs : noGuard);
    if (refusal)
        showMessage(QMessageBox::Critical, refusal->title, refusal->text);
    return !refusal;
}

void NormalInputWidget::submitOrder(LOCTradeDirectionType direction, LOCTradeOffsetType offset, bool backhand)
{
    // Comes first, since the price type it settles decides which price is taken below.
    takeBoxText();
    const bool strategyChosen = m_strategyWidget && m_strategyWidget->isStrategyChecked();
    const QString strategyName = strategyChosen ? m_strategyWidget->strategyModel.strategyType : QString();
    // A close-and-reverse takes its prices from the book when it runs.
    const TypedOrderInput::Price priced = backhand ? TypedOrderInput::Price() : orderPrice(direction);
    // The price's refusal goes in with the other checks, so entryAllowed reports it, and the price
    // labels are written only after the entry has passed.
    if (!entryAllowed(backhand, strategyName, true, priced.refusal))
        return;
    if (!backhand && m_priceType == OrderEntryPlanner::TypedPrice)
        showTypedPrice(priced);
    // A named price is what it names now, at the click: the button shows it,
    // and the confirmation and the order carry it.
    if (!backhand && isNamedPrice())
        (direction == LOCTradeDirectionType_Buy ? ui->lblBuyPrice : ui->lblSellPrice)->setText(priceText(priced.price));

    OrderRequestModel request;
    request.strategyName = strategyName;
    request.instrumentId = m_currentInstrument.instrumentID;
    request.direction = direction;
    request.offset = offset;
    request.backhand = backhand;
    request.instrument = m_currentInstrument;
    request.product = m_currentProduct;
    // The price is read back from the button, so the label updates above must come first. The
    // order then carries the price the trader sees.
    request.price = OrderSubmissionPlanner::requestPrice(
        (direction == LOCTradeDirectionType_Buy ? ui->lblBuyPrice : ui->lblSellPrice)->text());

    TraderDataManager *traders = m_context.traders;
    const int entered = enteredVolume();
    const auto selection = OrderSubmissionPlanner::selectAccounts(
        selectedCandidates(), m_currentInstrument.outer, request.instrumentId,
        OrderSubmissionDispatch::admission(traders, request.instrumentId, direction, offset, request.price, entered));
    // Warnings are logged and do not stop the submission; a refusal does.
    for (const QString &warning : selection.warnings)
        LogManager::instance()->addLog(2, warning);
    if (selection.refusal) {
        showMessage(QMessageBox::Critical, selection.refusal->title, selection.refusal->text);
        return;
    }

    // The confirmation and the notice at the end both read the request, so the accounts' shares
    // have to be in it before either.
    OrderSubmissionPlanner::addItems(request, selection.accounts, entered,
                                     OrderSubmissionDispatch::positionLookup(traders, request.instrumentId));

    // A copy: the request keeps the proposed items, while the confirmed list may leave accounts
    // out or carry other volumes and delays. From here on items is what gets checked and planned.
    QList<AccountOrderItem> items = request.items;
    if (m_confirmBeforeSend) {
        const auto confirmed = confirmOrder(request);
        // An empty optional is a cancelled dialog. A confirmed list without any account is a
        // different thing and goes on to checkOrder.
        if (!confirmed)
            return;
        items = *confirmed;
    }

    // Looked up after the confirmation, which may have stood open for a while, and checked here
    // because the trader may have edited the volumes. An unlisted instrument reaches the check as
    // a null pointer.
    bool known = false;
    const InstrumentModel listed = m_context.instruments->getInstrument(request.instrumentId, &known);
    if (const auto refusal =
            OrderSubmissionPlanner::checkOrder(items, known ? &listed : nullptr, request.price, strategyChosen)) {
        showMessage(QMessageBox::Critical, refusal->title, refusal->text);
        return;
    }
    const auto steps = OrderSubmissionDispatch::plan(traders, request, items, strategyChosen);
    OrderSubmissionDispatch::run(steps, request, strategyChosen ? m_strategyWidget->strategyModel : StrategyModel(),
                                 dispatchTargets);
    // Reported after the dispatch, so its message box does not hold the orders back.
    ZeroShareNotice::report(request.zeroShareAccounts, m_confirmBeforeSend, [this](const QString &title, const QString &text) {
        showMessage(QMessageBox::Warning, title, text);
    });
}

QList<OrderSubmissionPlanner::Candidate> NormalInputWidget::selectedCandidates() const
{
    QList<OrderSubmissionPlanner::Candidate> candidates;
    // An account that can no longer be found is skipped, so the list may be shorter than
    // m_selectedAccounts.
    for (const QString &key : m_selectedAccounts) {
        if (const TraderData *account = m_context.traders->getAccount(key))
            candidates.append(OrderSubmissionDispatch::candidateOf(*m_context.traders, *account));
    }
    return candidates;
}

OrderInputModel NormalInputWidget::enteredOrder() const
{
    OrderInputModel order;
    // The ratio each account's share is made of, 1 with ratio ordering off:
    // the dialogs apply what they are handed and read no switch of their own.
    for (const OrderSubmissionPlanner::Candidate &account : selectedCandidates())
        order.accounts.append({account.key, account.name, account.ratio});
    order.instrumentId = m_currentInstrument.instrumentID;
    order.volume = enteredVolume();
    order.priceType = OrderInputModel::priceTypeOfChoice(m_priceType);
    // Other price types leave order.price at the model's default, since a named price is worked
    // out when the order goes out.
    if (order.priceType == '5')
        order.price = typedPrice().price;
    return order;
}

void NormalInputWidget::takeBoxText()
{
    // A click may come before the queued change of the text typed just
    // before it: what the price box shows decides the price type.
    priceValueChanged(editorOf(ui->spnPriceInput)->text());
}

bool NormalInputWidget::handOffAllowed()
{
    takeBoxText();
    // A typed price the dialogs would start from is held to the typed-price
    // rule and the day's limits now; the named prices are priced when the
    // order goes out.
    const bool typed = m_priceType == OrderEntryPlanner::TypedPrice;
    const TypedOrderInput::Price price =
        typed ? typedInput().orderPrice(editorOf(ui->spnPriceInput)->text()) : TypedOrderInput::Price();
    // enteredOrder takes typedPrice().price without looking at its refusal, so it relies on this
    // check having passed.
    if (!entryAllowed(false, QString(), false, price.refusal))
        return false;
    if (typed)
        showTypedPrice(price);
    return true;
}

void NormalInputWidget::showGridOrderDialog()
{
    // The dialog hook is tested second, so a refused entry is reported even when no dialog is
    // attached. The order is put together after handOffAllowed has settled the typed price in the
    // box.
    if (handOffAllowed() && openGridOrderDialog)
        openGridOrderDialog(enteredOrder());
}

void NormalInputWidget::showCondOrderDialog()
{
    if (handOffAllowed() && openCondOrderDialog)
        openCondOrderDialog(enteredOrder());
}
