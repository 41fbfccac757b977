#pragma once

#include "form/trade/ISpinBoxPriceProvider.h"
#include "form/trade/OrderEntryAccounts.h"
#include "form/trade/OrderEntryContext.h"
#include "form/trade/OrderEntryEstimates.h"
#include "form/trade/OrderEntrySubmission.h"
#include "form/trade/OrderRequestModel.h"
#include "form/trade/OrderSubmissionDispatch.h"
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
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class LocalStrategyWidget;
class OrderEntryInstrumentBox;
class OrderEntryPriceInput;
class OrderEntryQuoteDisplay;
class OrderEntryQuoteFeed;
class OrderEntryVolumeInput;
class QMenu;
class QMouseEvent;

namespace Ui {
class NormalInputWidgetClass;
}

// The standard order-entry widget of the trading window's order tab: the
// instrument with its quote, the price type and volume, the prices a buy
// and a sell would carry, the open, close and reverse maxima over the
// selected accounts, and the margin and commission estimates. The widget
// lays out its form and holds what it is on (the instrument and its
// product); each concern behind it is a part of its own, handed only the
// controls and calls it needs: where the instrument comes from
// (OrderEntryInstrumentBox), its quote (OrderEntryQuoteFeed) and how the
// quote is painted (OrderEntryQuoteDisplay), the chosen or typed price
// (OrderEntryPriceInput), the pointer's ways into the volume
// (OrderEntryVolumeInput), the ticked accounts (OrderEntryAccounts), what
// they can open, close and pay (OrderEntryEstimates), and the way from a
// click to the brokers (OrderEntrySubmission). The rules themselves are the
// planners' (OrderEntryPlanner, OrderSubmissionPlanner, RateRequestPlanner).
//
// Threads: lives on the GUI thread. The market-data manager calls the quote
// listener on its own thread; it only emits
// signalsInstrumentSimpleQuoteReceived, which reaches the widget queued.
// Registration, snapshot and rate answers come back on the GUI thread and
// are dropped once the widget is gone.
class NormalInputWidget : public QWidget, public ISpinBoxPriceProvider, public MarketManager::IQuoteDataListener
{
    Q_OBJECT

public:
    using ShowMessage = OrderEntrySubmission::ShowMessage;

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
    const InstrumentQuoteModel &lastQuote() const;
    int priceType() const;
    bool waitingForQuote() const;
    bool quoteRegistered() const;
    const QList<MarginRateCacheItem> &marginRateCache() const { return m_estimates->margins(); }
    const QList<CommissionRateCacheItem> &commissionRateCache() const { return m_estimates->commissions(); }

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
    OrderEntrySubmission::ConfirmOrder confirmOrder;
    // Pops a panel's menu up; tests answer it themselves.
    OrderEntrySubmission::PopupMenu popupMenu;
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

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The parts, each over its own controls of the form.
    void makeParts();
    // The order panels, the boxes' changes and the trader data's ticks.
    void connectForm();
    void applyQuote(const InstrumentQuoteModel &quote, bool snapshot);
    void reset();
    void refreshDisplay();
    // The entry checks of the grid and conditional-order dialogs, a typed
    // price held to its rule and the day's limits.
    bool handOffAllowed();
    // The entry checks' view of what was entered, with the price's refusal.
    OrderSubmissionPlanner::Entry enteredEntry(const std::optional<OrderInputRefusal> &priceRefusal) const;
    // The entered order as the grid and conditional-order dialogs take it,
    // each account with the ratio its share is made of.
    OrderInputModel enteredOrder() const;
    // The volume box's whole number as typed (0 without one).
    int enteredVolume() const;
    // The instrument, its product's tick and the last quote, as the typed
    // entry reads prices against them.
    TypedOrderInput::Market market() const;

    const OrderEntryContext m_context;
    std::unique_ptr<Ui::NormalInputWidgetClass> ui;
    InstrumentModel m_currentInstrument;
    ProductModel m_currentProduct;
    OrderEntryAccounts m_accounts;
    std::unique_ptr<OrderEntryInstrumentBox> m_instrumentBox;
    std::unique_ptr<OrderEntryQuoteFeed> m_quotes;
    std::unique_ptr<OrderEntryQuoteDisplay> m_display;
    std::unique_ptr<OrderEntryPriceInput> m_price;
    std::unique_ptr<OrderEntryVolumeInput> m_volume;
    std::unique_ptr<OrderEntryEstimates> m_estimates;
    std::unique_ptr<OrderEntrySubmission> m_submission;
};
