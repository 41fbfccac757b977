#pragma once

#include "custom/orderview/CilckPriceOrderModel.h"
#include "custom/orderview/MousePressBttonType.h"
#include "form/trade/AccountOrderHolder.h"
#include "form/trade/AccountPositionHolder.h"
#include "form/trade/OrderEntryContext.h"
#include "form/trade/OrderRequestModel.h"
#include "form/trade/OrderSubmissionDispatch.h"
#include "form/trade/OrderSubmissionPlanner.h"
#include "manager/market/MarketManager.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCTradeOrderPriceType.h"
#include "model/ProductModel.h"

#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ClickPriceOrderListView;
class OrderVolumeSpinBox;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QuoteJobChannel;
class QuoteListenerLink;
class QuoteTaskQueue;
class VolumeInputPopup;

// The click-price order window "点价报单": an instrument, a volume, the price
// ladder and three cancel buttons. A press into a ladder row's buy or sell
// cell orders at that price for every selected account (each account opens
// or closes by its own position); a right press cancels the working orders
// at that price; the buttons cancel by side.
//
// Threads: lives on the GUI thread, as do the trader data's notifications.
// The market-data manager pushes quotes through a QuoteListenerLink on its
// own thread; they arrive queued. The blocking registration and snapshot
// calls run one after the other on a pool thread (QuoteTaskQueue) and come
// back through a QuoteJobChannel, so a window closed meanwhile is never
// touched by them.
class ClickPriceInputForm : public QWidget,
                            public MarketManager::IQuoteDataListener,
                            public ITraderDataSingleAccountListener
{
    Q_OBJECT

public:
    using ShowMessage = std::function<void(QMessageBox::Icon icon, const QString &title, const QString &text)>;

    explicit ClickPriceInputForm(QWidget *parent = nullptr, const OrderEntryContext &context = OrderEntryContext());
    ~ClickPriceInputForm() override;

    // Every open window, in the order they were opened; GUI thread only.
    static QList<ClickPriceInputForm *> openClickPriceWindows;
    static bool isClickPriceWindowOpen(const ClickPriceInputForm *window);

    // From the trading window; ignored while locked or for an unknown id.
    bool setCurrentInstrument(QString id);
    bool afterInstrumentSelected(const QString &id);

    // Builds, confirms and dispatches one order for the selected accounts.
    void placeOrder(float price, LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                    LOCTradeOrderPriceType priceType);
    void cancelOrders(QList<LOCOrderModel> orders);
    void refreshCancelButtonTexts();
    void refreshCancelAllButtonText();

    // MarketManager::IQuoteDataListener; market-data thread.
    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override;
    // ITraderDataSingleAccountListener; GUI thread.
    void tradingAccountChanged(TraderData *account, const LOCTradingAccountModel &funds, bool updated) override;
    void positionChanged(TraderData *account, const QList<LOCInvestorPositionModel> &positions,
                         TraderDataManagerTypes::PositionChangeType type) override;
    void orderChanged(TraderData *account, const QList<LOCOrderModel> &orders,
                      TraderDataManagerTypes::OrderChangeType type) override;
    void orderAction(TraderData *account, const LOCOrderModel &order) override;
    // Yesterday's orders leave the account with the day.
    void tradingDayChanged(TraderData *account, const QString &tradingDay) override;
    void accountSelectedChanged(TraderData *account, bool selected) override;

    ClickPriceOrderListView *ladder = nullptr;
    InstrumentModel currentInstrument;
    ProductModel currentProduct;
    bool waitingForQuote = false;
    int marketStatus = 0;
    bool reregisterPending = false;
    bool quoteRegistered = false;
    InstrumentQuoteModel currentQuote;
    VolumeInputPopup *volumePopup = nullptr;
    QStringList instrumentIds;
    int instrumentLocked = 0;
    int useSpeculation = 1;
    int confirmBeforeSend = 1;
    int rightClickCancelDisabled = 1;
    QList<AccountOrderHolder *> orderHolders;
    QList<AccountPositionHolder *> positionHolders;

    // The modal box of a refusal; tests put in their own.
    ShowMessage showMessage;
    // Runs the confirmation dialog; the items to dispatch when accepted.
    std::function<std::optional<QList<AccountOrderItem>>(const OrderRequestModel &request)> confirmOrder;
    // Sends one cancel; the trade engine's reqOrderAction unless replaced.
    std::function<void(const LOCOrderModel &order)> sendCancel;
    OrderSubmissionDispatch::Targets dispatchTargets;

signals:
    void signalOutInstrumentSimpleQuoteChanged(InstrumentQuoteModel quote);
    // A registration or snapshot job has finished and its outcome is applied.
    void quoteJobFinished();

public slots:
    void slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus status);
    void slotInstrumentSimpleQuoteReceived(InstrumentQuoteModel quote);
    void slotRemoveBuyButton();
    void slotRemoveSellButton();
    void slotRemoveAllButton();
    void buyOpenOrSellOpenClickedSlot(CilckPriceOrderModel row, MousePressBttonType button);
    void buyOpenOrSellOpenButtonClickedSlot(QString text);
    void takeQuoteJobOutcomes();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildForm();
    // "合约：" with the lock and the instrument box.
    void addInstrumentRow(QVBoxLayout *layout);
    // The window's own close button, and Escape.
    QWidget *closeControl();
    // "数量：" with the volume box.
    void addVolumeRow(QVBoxLayout *layout);
    // The four option boxes.
    void addOptionRow(QVBoxLayout *layout);
    // "撤买", "撤全部" and "撤卖".
    void addCancelButtons(QVBoxLayout *layout);
    // The preset-volume pad, in the column under the volume box.
    void setUpVolumePopup();
    // The instrument box with its completer and validator.
    void setUpInstrumentEntry();
    // The hedge, fast-order and right-click-cancel boxes and the lock.
    void connectOptions();
    void instrumentEditingFinished();
    void updateQuoteRegist(const QString &oldId, const QString &newId);
    void requestSnapshot(const QString &id);
    void applyQuoteSnapshot(const InstrumentQuoteModel &quote);
    void rebuildLadderRows();
    void updateWindowTitle(const QString &id);
    bool clickAllowed();
    void cancelWorkingOrders(std::optional<LOCTradeDirectionType> side);
    // Shows the first refusal of an order at price before any account is
    // asked; true when there is none.
    bool orderInputAccepted(float price, LOCTradeOrderPriceType priceType);
    // The order of placeOrder with each admitted account's offset.
    void sendOrder(float price, LOCTradeDirectionType direction, LOCTradeOrderPriceType priceType,
                   const std::function<LOCTradeOffsetType(TraderData *account)> &offsetOf);
    // The request of the accounts that share its offset, confirmed unless
    // fast ordering is on, then dispatched; false when nothing was to be
    // sent or the confirmation was declined.
    bool sendRequest(OrderRequestModel &request, const QList<OrderSubmissionPlanner::Candidate> &accounts,
                     int volume);
    AccountOrderHolder *findOrderHolder(qint64 id) const;
    AccountPositionHolder *findPositionHolder(qint64 id) const;
    void refreshHolders(TraderData *account);

    const OrderEntryContext m_context;
    QLineEdit *edtInstrumentID = nullptr;
    QPushButton *btnLock = nullptr;
    OrderVolumeSpinBox *spnVolumeInput = nullptr;
    QCheckBox *checkBoxHedge = nullptr;
    QCheckBox *checkBoxRightCancel = nullptr;
    QCheckBox *checkBoxQuickOrder = nullptr;
    QPushButton *removeBuyButton = nullptr;
    QPushButton *removeAllButton = nullptr;
    QPushButton *removeSellButton = nullptr;
    // The id whose registration was last sent and not yet withdrawn.
    QString m_registeredId;
    std::shared_ptr<QuoteListenerLink> m_link;
    std::shared_ptr<QuoteJobChannel> m_outcomes;
    std::shared_ptr<QuoteTaskQueue> m_queue;
};
