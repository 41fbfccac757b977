/*
 * Takes an order from a click to its dispatch. A click on the close or reverse panel reads the
 * closable volumes and either triggers one side's action or offers both sides in a menu; the
 * action's handler lies with the entry. submit selects the accounts, shares out the volume, asks
 * for confirmation, checks the resulting items and dispatches them. A refusal or a cancelled
 * confirmation on that way ends it with nothing sent.
 */
#include "form/trade/OrderEntrySubmission.h"

#include "form/trade/FrameEx.h"
#include "form/trade/OrderEntryAccounts.h"
#include "form/trade/ZeroShareNotice.h"
#include "localStrategy/widgets/LocalStrategyWidget.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/TraderDataManager.h"
#include "util/LogManager.h"

#include <QCheckBox>
#include <QMenu>
#include <QMouseEvent>

// The accounts and each member of prompts are held by reference, so what they refer to must
// outlive this object.
OrderEntrySubmission::OrderEntrySubmission(
    const OrderEntryContext &context, const OrderEntryAccounts &accounts, const Controls &controls,
    const Prompts &prompts, std::function<std::optional<OrderEntryPlanner::ClosableVolumes>()> closable,
    QWidget *menuParent)
    : m_context(context)
    , m_accounts(accounts)
    , m_prompts(prompts)
    , m_closable(std::move(closable))
    , m_controls(controls)
{
    // The menus belong to menuParent and the actions to their menus, so nothing is deleted here.
    m_closeMenu = new QMenu(menuParent);
    m_actions.closeLong = m_closeMenu->addAction(tr("平多仓"));
    m_actions.closeShort = m_closeMenu->addAction(tr("平空仓"));
    m_backhandMenu = new QMenu(menuParent);
    m_actions.backhandLong = m_backhandMenu->addAction(tr("反手多仓"));
    m_actions.backhandShort = m_backhandMenu->addAction(tr("反手空仓"));

    // This class is no QObject, so m_receiver serves as the connections' context: its destruction
    // cuts the lambdas that capture this.
    QObject::connect(m_controls.closePanel, &FrameEx::mouseClicked, &m_receiver, [this] { panelClicked(false); });
    QObject::connect(m_controls.backhandPanel, &FrameEx::mouseClicked, &m_receiver, [this] { panelClicked(true); });
    QObject::connect(m_controls.fastOrder, &QCheckBox::clicked, &m_receiver,
                     [this](bool checked) { m_confirmBeforeSend = !checked; });
}

void OrderEntrySubmission::setStrategyWidget(LocalStrategyWidget *chooser)
{
    m_strategyWidget = chooser;
}

bool OrderEntrySubmission::strategyChosen() const
{
    // No chooser may have been set, which counts as no strategy.
    return m_strategyWidget && m_strategyWidget->isStrategyChecked();
}

QString OrderEntrySubmission::strategyName() const
{
    return strategyChosen() ? m_strategyWidget->strategyModel.strategyType : QString();
}

// With 3 long and 0 short the long action is triggered directly; with 3 long and 2 short the menu
// opens.
void OrderEntrySubmission::panelClicked(bool backhand)
{
    const std::optional<OrderEntryPlanner::ClosableVolumes> closable = m_closable();
    if (!closable) {
        m_prompts.showMessage(QMessageBox::Critical, tr("合约错误"), tr("尚未选定合约"));
        return;
    }
    if (closable->longVolume < 1 && closable->shortVolume < 1) {
        if (backhand)
            m_prompts.showMessage(QMessageBox::Critical, tr("反手错误"), tr("选定合约没有可反手仓位"));
        else
            m_prompts.showMessage(QMessageBox::Critical, tr("平仓错误"), tr("选定合约没有可平仓位"));
        return;
    }
    // One side to close or reverse: its action submits it.
    if (closable->shortVolume < 1) {
        (backhand ? m_actions.backhandLong : m_actions.closeLong)->trigger();
        return;
    }
    if (closable->longVolume < 1) {
        (backhand ? m_actions.backhandShort : m_actions.closeShort)->trigger();
        return;
    }
    QWidget *panel = backhand ? m_controls.backhandPanel : m_controls.closePanel;
    QMenu *menu = backhand ? m_backhandMenu : m_closeMenu;
    for (QAction *action : menu->actions())
        action->setEnabled(true);
    m_prompts.popupMenu(menu, panel->mapToGlobal(panel->rect().center()));
}

bool OrderEntrySubmission::admit(const OrderSubmissionPlanner::Entry &entry, bool repeatGuard)
{
    // Without the guard checkEntry gets this throwaway zero, so m_lastSubmitMs is neither
    // consulted nor changed.
    qint64 noGuard = 0;
    const auto refusal =
        OrderSubmissionPlanner::checkEntry(entry, m_prompts.nowMs(), repeatGuard ? m_lastSubmitMs : noGuard);
    if (refusal)
        m_prompts.showMessage(QMessageBox::Critical, refusal->title, refusal->text);
    return !refusal;
}

// The request is taken by value because the strategy, items and zero-share accounts are filled in
// here.
void OrderEntrySubmission::submit(OrderRequestModel request, int entered)
{
    // Read once, so that the order check and the dispatch follow the same choice as the request
    // shown for confirmation. The local hides the method, hence the this.
    const bool strategyChosen = this->strategyChosen();
    request.strategyName = strategyName();
    TraderDataManager *traders = m_context.traders;
    const auto selection = OrderSubmissionPlanner::selectAccounts(
        m_accounts.candidates(), request.instrument.outer, request.instrumentId,
        OrderSubmissionDispatch::admission(traders, request.instrumentId, request.direction, request.offset,
                                           request.price, entered));
    // Logged before the refusal is looked at, so the warnings are kept even when no order follows.
    for (const QString &warning : selection.warnings)
        LogManager::instance()->addLog(2, warning);
    if (selection.refusal) {
        m_prompts.showMessage(QMessageBox::Critical, selection.refusal->title, selection.refusal->text);
        return;
    }

    // Must come before the confirmation, which is shown the items added here.
    OrderSubmissionPlanner::addItems(request, selection.accounts, entered,
                                     OrderSubmissionDispatch::positionLookup(traders, request.instrumentId));

    // The confirmation returns its own list, and from there on that list is checked and sent;
    // request.items keeps the shares as first worked out.
    QList<AccountOrderItem> items = request.items;
    if (m_confirmBeforeSend) {
        const auto confirmed = m_prompts.confirmOrder(request);
        if (!confirmed)
            return;
        items = *confirmed;
    }

    // An instrument the manager does not know is passed to the check as null, not as an empty
    // model.
    bool known = false;
    const InstrumentModel listed = m_context.instruments->getInstrument(request.instrumentId, &known);
    if (const auto refusal =
            OrderSubmissionPlanner::checkOrder(items, known ? &listed : nullptr, request.price, strategyChosen)) {
        m_prompts.showMessage(QMessageBox::Critical, refusal->title, refusal->text);
        return;
    }
    const auto steps = OrderSubmissionDispatch::plan(traders, request, items, strategyChosen);
    // Without a strategy a default model is passed, so a chooser that was never set is not
    // dereferenced.
    OrderSubmissionDispatch::run(steps, request, strategyChosen ? m_strategyWidget->strategyModel : StrategyModel(),
                                 m_prompts.targets);
    // Comes last, so accounts left without a lot are reported only for a request that was
    // dispatched.
    ZeroShareNotice::report(request.zeroShareAccounts, m_confirmBeforeSend,
                            [this](const QString &title, const QString &text) {
                                m_prompts.showMessage(QMessageBox::Warning, title, text);
                            });
}
