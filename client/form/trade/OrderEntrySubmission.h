#pragma once

#include "form/trade/AccountOrderItem.h"
#include "form/trade/OrderEntryContext.h"
#include "form/trade/OrderEntryPlanner.h"
#include "form/trade/OrderRequestModel.h"
#include "form/trade/OrderSubmissionDispatch.h"
#include "form/trade/OrderSubmissionPlanner.h"

#include <QCoreApplication>
#include <QList>
#include <QMessageBox>
#include <QObject>

#include <functional>
#include <optional>

class FrameEx;
class LocalStrategyWidget;
class OrderEntryAccounts;
class QAction;
class QCheckBox;
class QMenu;
class QWidget;

// The standard order entry's way from a click to the brokers: the entry
// checks with the 500 ms repeat guard, the close and reverse panels that
// submit their only side or offer both in a menu, the confirmation unless
// "快捷下单" is ticked, the account filter, each account's share, the order
// checks and the dispatch (OrderSubmissionPlanner, OrderSubmissionDispatch),
// to the trade engine, the delayed-order timer, the close-and-reverse
// manager or the chosen strategy. The entry gathers what was entered; this
// part holds what outlives a click: the last submission's time, the
// confirmation switch and the strategy chooser. GUI thread.
class OrderEntrySubmission
{
    Q_DECLARE_TR_FUNCTIONS(OrderEntrySubmission)

public:
    using ShowMessage = std::function<void(QMessageBox::Icon icon, const QString &title, const QString &text)>;
    using ConfirmOrder = std::function<std::optional<QList<AccountOrderItem>>(const OrderRequestModel &request)>;
    using PopupMenu = std::function<void(QMenu *menu, const QPoint &globalPos)>;

    // The entry's boxes and the confirmation it runs, the menus' pop-up, its
    // clock and where the dispatch sends: the entry's own members, which
    // tests replace.
    struct Prompts
    {
        const ShowMessage &showMessage;
        const ConfirmOrder &confirmOrder;
        const PopupMenu &popupMenu;
        const std::function<qint64()> &nowMs;
        const OrderSubmissionDispatch::Targets &targets;
    };

    struct Controls
    {
        FrameEx *closePanel = nullptr;
        FrameEx *backhandPanel = nullptr;
        QCheckBox *fastOrder = nullptr;
    };

    // The actions of the close panel's and the reverse panel's menus; the
    // entry connects each to its submission.
    struct Actions
    {
        QAction *closeLong = nullptr;
        QAction *closeShort = nullptr;
        QAction *backhandLong = nullptr;
        QAction *backhandShort = nullptr;
    };

    // closable: what the accounts can close in the instrument now, nothing
    // without an instrument.
    OrderEntrySubmission(const OrderEntryContext &context, const OrderEntryAccounts &accounts,
                         const Controls &controls, const Prompts &prompts,
                         std::function<std::optional<OrderEntryPlanner::ClosableVolumes>()> closable,
                         QWidget *menuParent);

    const Actions &actions() const { return m_actions; }
    void setStrategyWidget(LocalStrategyWidget *chooser);
    // The strategy the order is split by; empty without one.
    QString strategyName() const;

    // The entry checks, the repeat guard among them when asked for; a
    // refusal is shown.
    bool admit(const OrderSubmissionPlanner::Entry &entry, bool repeatGuard);
    // Picks the accounts, confirms and dispatches the request, each account
    // its share of the entered volume.
    void submit(OrderRequestModel request, int entered);

private:
    // The chooser's enable box is ticked.
    bool strategyChosen() const;
    void panelClicked(bool backhand);

    const OrderEntryContext m_context;
    const OrderEntryAccounts &m_accounts;
    const Prompts m_prompts;
    const std::function<std::optional<OrderEntryPlanner::ClosableVolumes>()> m_closable;
    const Controls m_controls;
    Actions m_actions;
    QMenu *m_closeMenu = nullptr;
    QMenu *m_backhandMenu = nullptr;
    LocalStrategyWidget *m_strategyWidget = nullptr;
    // Of the last submission that passed the repeat guard; 0 before one.
    qint64 m_lastSubmitMs = 0;
    // Every order goes through the confirmation dialog while "快捷下单" is unticked.
    bool m_confirmBeforeSend = true;
    // The context of the controls' connections, gone first.
    QObject m_receiver;
};
