#pragma once

#include "form/trade/ISpinBoxPriceProvider.h"
#include "form/trade/OrderEntryContext.h"
#include "form/trade/OrderEntryRateCache.h"
#include "form/trade/OrderRequestModel.h"
#include "form/trade/OrderSubmissionDispatch.h"
#include "form/trade/OrderSubmissionPlanner.h"
#include "form/trade/TypedOrderInput.h"
#include "manager/market/MarketManager.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/OptionInstrumentModel.h"
#include "model/OrderInputModel.h"
#include "model/ProductModel.h"

#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractSpinBox;
class QAction;
class LocalStrategyWidget;
class QLabel;
class QLineEdit;
class QMenu;
class QMouseEvent;
class QuoteJobChannel;
class QuoteListenerLink;
class QuoteTaskQueue;
class UserInstrumentButtons;
class VolumeInputPopup;

namespace Ui {
class NormalInputWidgetClass;
}

// The standard order-entry widget of the trading window's order tab: the
// instrument with its quote, the price type and volume, the prices a buy
// and a sell would carry, the open, close and reverse maxima over the
// selected accounts, and the margin and commission estimates. The rules
// behind the labels are OrderEntryPlanner's; a click on a panel submits
// through OrderSubmissionPlanner and OrderSubmissionDispatch, each account
// its share by OrderVolumeRule::shares at the ratio candidateOf gives it
// (ZeroShareNotice names those of no lot). The source is split by concern:
// the widget and its inputs, the quotes and display (...Quotes.cpp), the
// estimates (...Estimates.cpp) and the submission (...Submission.cpp).
//
// Threads: lives on the GUI thread. The market-data manager calls the quote
// listener (a QuoteListenerLink standing in for the widget, so the manager
// never holds a destroyed widget) on its own thread; it only emits
// signalsInstrumentSimpleQuoteReceived, which reaches the widget queued.
// The blocking registration and snapshot calls run one after the other on
// a pool thread (QuoteTaskQueue) and send their outcome back through a
// QuoteJobChannel; the GUI thread never waits for them. Rate-query answers
// arrive on the GUI thread through OrderEntryRateCache and are dropped once
// the widget is gone.
class NormalInputWidget : public QWidget, public ISpinBoxPriceProvider, public MarketManager::IQuoteDataListener
{
    Q_OBJECT

public:
    using ShowMessage = std::function<void(QMessageBox::Icon icon, const QString &title, const QString &text)>;

    explicit NormalInputWidget(QWidget *parent = nullptr, const OrderEntryContext &context = OrderEntryContext());
    ~NormalInputWidget() override;

    // From the trading window when another view picks an instrument; a
    // volume of 0 or more goes into the volume field. Ignored while locked.
    bool setCurrentInstrument(QString instrumentId, int volume);
    bool afterInstrumentSelected(const QString &instrumentId);
    void updateCloseVolumeLabels();
    // Most contracts the selected accounts can open; -1 when none can tell.
    int triggerMaxVolumeUpdate(const QString &instrumentId, double price, LOCTradeHedgeType hedge,
                               LOCTradeDirectionType direction);

    // ISpinBoxPriceProvider
    double valueFromText(const QString &text, bool *ok) override;
    QString textFromValue(double value) override;
    // MarketManager::IQuoteDataListener; market-data thread.
    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override;

    const InstrumentModel &currentInstrument() const { return m_currentInstrument; }
    const InstrumentQuoteModel &lastQuote() const { return m_lastQuote; }
    int priceType() const { return m_priceType; }
    bool waitingForQuote() const { return m_waitingForQuote; }
    bool quoteRegistered() const { return m_quoteRegistered; }
    const QList<MarginRateCacheItem> &marginRateCache() const { return m_rates.margins(); }
    const QList<CommissionRateCacheItem> &commissionRateCache() const { return m_rates.commissions(); }

    // The strategy chooser of the trading window; attached before the first
    // submission.
    void setStrategyWidget(LocalStrategyWidget *chooser);
    // From the trading window's grid-order action; the dialogs themselves
    // belong to the conditional-order library above this one, so the shell
    // installs them as openGridOrderDialog and openCondOrderDialog.
    void showGridOrderDialog();
    // The button "条件单".
    void showCondOrderDialog();

    // The modal box of a refused instrument or order; tests put in their own.
    ShowMessage showMessage;
    // Runs the confirmation dialog; the items to dispatch when accepted.
    std::function<std::optional<QList<AccountOrderItem>>(const OrderRequestModel &request)> confirmOrder;
    // Pops a panel's menu up; tests answer it themselves.
    std::function<void(QMenu *menu, const QPoint &globalPos)> popupMenu;
    std::function<void(const OrderInputModel &order)> openGridOrderDialog;
    std::function<void(const OrderInputModel &order)> openCondOrderDialog;
    // Milliseconds since the epoch for the repeat guard.
    std::function<qint64()> nowMs;
    // Where the dispatch sends; the process-wide managers when left empty
    // (the trade engine and trader data of the context are filled in).
    OrderSubmissionDispatch::Targets dispatchTargets;

    // Checks, confirms and sends an order for every selected account.
    // direction: of a close-and-reverse, the position reversed.
    void submitOrder(LOCTradeDirectionType direction, LOCTradeOffsetType offset, bool backhand);

signals:
    void signalsInstrumentSimpleQuoteReceived(InstrumentQuoteModel quote);
    // A registration or snapshot job of the pool thread has finished and
    // its outcome has been applied.
    void quoteJobFinished();

public slots:
    void slotUpdateSelectedPosition(QString instrumentId);
    void slotUpdateSelectedOrder(QString instrumentId);
    void slotUpdateSelectedTrade(QString instrumentId);
    void slotUpdateSelectedInstrument(InstrumentModel instrument);
    void slotUpdateSelectedUserInstrument(InstrumentModel instrument);
    void slotInstrumentDoubleClicked(InstrumentModel instrument, signed char source, int volume);
    void slotOptionDoubleClicked(OptionInstrumentModel option, int volume);
    void slotOrderTabBarClicked(int index);
    void slotSubOrderTabBarClicked(int index);
    void slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus status);
    void slotInstrumentSimpleQuoteReceived(InstrumentQuoteModel quote);
    void priceValueChanged(QString text);
    void volumeValueChanged(QString text);
    void userInstrumentMenuItemTriggered(bool checked);
    void openLongOrderFrameClicked(QMouseEvent *event);
    void openShortOrderFrameClicked(QMouseEvent *event);
    void closeLongActionTriggered(bool checked);
    void closeShortActionTriggered(bool checked);
    void backhandLongActionTriggered(bool checked);
    void backhandShortActionTriggered(bool checked);
    // Applies what the pool thread's jobs found out (QuoteJobChannel).
    void takeQuoteJobOutcomes();
    // The trader data's selected accounts or ratios changed.
    void rebuildSelectedAccounts();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The instrument box with its completer, lock and own-instrument buttons.
    void setUpInstrumentEntry();
    // The volume box with its pad, and the price box with its type menu.
    void setUpPriceAndVolume();
    void selectFromView(const QString &instrumentId);
    void instrumentEditingFinished();
    void registerQuote(const QString &instrumentId);
    void requestSnapshot(const QString &instrumentId);
    void applyQuote(const InstrumentQuoteModel &quote, bool snapshot);
    void reset();
    void refreshDisplay();
    void setPriceLabel(QLabel *label, double price);
    void setPriceType(int type);
    // Asks the brokers for the rates the estimates still lack, through the
    // planner's step; on every quote.
    void refreshRateRequests();
    void refreshOpenMaxima();
    void refreshMarginLabel();
    void refreshCommissionLabel();
    void refreshVolumeTotal();
    // Opens the preset-volume pad beside the volume box, clear of the order
    // panels.
    void showVolumePopup();
    // The close or reverse panel: submits the only side with a position, or
    // offers both in the panel's menu.
    void closePanelClicked(bool backhand);
    // The entry checks shared by the submission and the dialogs, the price's
    // refusal among them.
    bool entryAllowed(bool backhand, const QString &strategyName, bool repeatGuard,
                      const std::optional<OrderInputRefusal> &priceRefusal);
    // The entry checks of the grid and conditional-order dialogs.
    bool handOffAllowed();
    // Takes the price box's text now, as its queued change would.
    void takeBoxText();
    // The volume box's whole number as typed (0 without one).
    int enteredVolume() const;
    int enteredTotalVolume() const;
    // The entry as TypedOrderInput reads it, over the last quote.
    TypedOrderInput typedInput() const;
    // The price box's text by the typed-price rule, as the box and the
    // buttons show it while it is typed.
    TypedOrderInput::Price typedPrice() const;
    // The price an order of the side goes at, or its refusal.
    TypedOrderInput::Price orderPrice(LOCTradeDirectionType direction) const;
    // A typed price taken by the rule goes into the box and onto both
    // buttons as it will be sent.
    void showTypedPrice(const TypedOrderInput::Price &typed);
    void setupSubmission();
    // The selected accounts the trader data knows, each with the ratio the
    // order applies to it (OrderSubmissionDispatch::candidateOf).
    QList<OrderSubmissionPlanner::Candidate> selectedCandidates() const;
    // The entered order as the grid and conditional-order dialogs take it,
    // each account with the ratio its share is made of.
    OrderInputModel enteredOrder() const;
    // One of the five named prices is chosen, not a typed one.
    bool isNamedPrice() const;
    bool isCombination() const;
    bool isOption() const;
    int decimals() const;
    QString priceText(double price, bool limit = false) const;

    // The line edit of a spin box, where the typed text lies.
    static QLineEdit *editorOf(QAbstractSpinBox *box);

    static constexpr int kMarketReady = MarketManager::MarketManagerStatus_Ready;
    // What a label shows without a value.
    static inline const QString kNoValue = QStringLiteral("—");

    const OrderEntryContext m_context;
    OrderEntryRateCache m_rates;
    std::unique_ptr<Ui::NormalInputWidgetClass> ui;
    VolumeInputPopup *m_volumePopup = nullptr;
    UserInstrumentButtons *m_userInstruments = nullptr;
    QMenu *m_priceTypeMenu = nullptr;
    QStringList m_instrumentIds;
    QMenu *m_closeMenu = nullptr;
    QMenu *m_backhandMenu = nullptr;
    LocalStrategyWidget *m_strategyWidget = nullptr;
    // Of the last submission that passed the repeat guard; 0 before one.
    qint64 m_lastSubmitMs = 0;
    // Every order goes through the confirmation dialog while "快捷下单" is unticked.
    bool m_confirmBeforeSend = true;
    InstrumentModel m_currentInstrument;
    ProductModel m_currentProduct;
    int m_marketStatus = 0;
    bool m_quoteRegistered = false;
    // The id whose registration was last sent and not yet withdrawn; the
    // flag above turns true once the manager confirmed it.
    QString m_registeredId;
    InstrumentQuoteModel m_lastQuote;
    bool m_waitingForQuote = false;
    int m_priceType = 1;
    // Keys of the selected accounts, in the account manager's order; looked
    // up on use, so a deleted account is never touched.
    QStringList m_selectedAccounts;
    std::shared_ptr<QuoteListenerLink> m_link;
    std::shared_ptr<QuoteJobChannel> m_outcomes;
    std::shared_ptr<QuoteTaskQueue> m_queue;
};
