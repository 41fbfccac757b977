#pragma once

#include "form/market/QuoteDisplay/QdMiniOrderPanel.h"
#include "form/trade/MarginQueryEntry.h"
#include "form/trade/OrderEntryContext.h"
#include "form/trade/OrderVolumeSpinBox.h"
#include "form/trade/TypedOrderInput.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "model/InstrumentModel.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"

#include <QList>
#include <QMessageBox>
#include <QWidget>

#include <functional>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class TraderData;

// The compact order panel below every chart: buy or sell to open (each
// selected account its share of the typed volume by the rule of every order
// path, OrderVolumeRule::shares; an account of no lot is named, never sent
// 0 lots), close every position and cancel every working order of the
// chart's instrument, for all accounts selected in the trading window, each
// order confirmed by its own Yes/No box. Every order passes the per-account
// checks of the standard submission (market, order-count limit, duplicate
// guard, logged in, settlement confirmed) and every cancel the
// duplicate-cancel guard.
// The chart window writes the instrument and quote; quotes alone never
// refresh the volume labels, and a new instrument puts the price box back
// on "对手价". Each side's row shows what its order can open and close; the
// close captions follow every position change of a selected account, so a
// fill shows in them without a click on "查询".
//
// GUI thread only: clicks, the chart's calls and the engine's completions.
class MiniInputWidget : public QWidget, public QdMiniOrderPanel, public ITraderDataSingleAccountListener
{
    Q_OBJECT

public:
    explicit MiniInputWidget(QWidget *parent = nullptr, const OrderEntryContext &context = OrderEntryContext());
    ~MiniInputWidget() override;

    // Makes the chart windows create their compact panel as this widget.
    static void installChartPanelFactory();

    // QdMiniOrderPanel
    QWidget *widget() override { return this; }
    void setCurrentInstrument(const InstrumentModel &instrument) override;
    void setCurrentQuote(const InstrumentQuoteModel &quote) override;
    void updateCloseVolumeLabels() override;
    void updateOpenVolumeLabels() override;

    // ITraderDataSingleAccountListener; GUI thread.
    void positionChanged(TraderData *account, const QList<LOCInvestorPositionModel> &positions,
                         TraderDataManagerTypes::PositionChangeType type) override;

    int triggerMaxVolumeUpdate(const QString &instrumentId, double price, LOCTradeHedgeType hedge,
                               LOCTradeDirectionType direction);
    // (long, short) contracts the selected accounts can close; (-1, -1) for a
    // combination whose legs or accounts are not found.
    QPair<int, int> closableVolumes(const QString &instrumentId);

    void buyOpen();
    void sellOpen();
    void closeAll();
    void cancelAll();

    InstrumentModel currentInstrument;
    InstrumentQuoteModel currentQuote;

    // The Yes/No box of one order (true for Yes) and the critical box of a
    // refused click; tests put in their own.
    std::function<bool(const QString &text)> askYesNo;
    std::function<void(const QString &title, const QString &text)> showCritical;
    // The warning box naming the accounts whose share was 0 lots.
    std::function<void(const QString &title, const QString &text)> showWarning;
    // Lines for the log view about the checks (the broker's answers always
    // go to the log view).
    std::function<void(int level, const QString &text)> addLog;

    const QList<MarginQueryEntry> &marginEntries() const { return m_marginEntries; }
    OrderVolumeSpinBox *volumeBox() const { return m_spinBox; }
    QComboBox *priceBox() const { return m_comboBox; }
    QLabel *buyOpenLabel() const { return m_label5; }
    QLabel *sellOpenLabel() const { return m_label6; }
    // What the buy row's order can close (short lots) and the sell row's
    // (long lots).
    QLabel *buyCloseLabel() const { return m_label3; }
    QLabel *sellCloseLabel() const { return m_label4; }
    QPushButton *closeAllButton() const { return m_btnCloseAll; }

private:
    struct Order
    {
        LOCTradeDirectionType direction;
        LOCTradeOffsetType offset;
        double price;
        int volume;
    };

    void buildForm();
    // The volume box and the price choice (a type or a typed price).
    QHBoxLayout *addVolumeAndPrice(QWidget *panel);
    // Per side: what can be opened and closed, with "查询" and "复位".
    QGridLayout *addSideRows(QWidget *panel);
    // "全平", "全撤" and the large buy and sell buttons.
    QGridLayout *addOrderButtons(QWidget *panel);
    void refreshLabels();
    void refreshOpenLabels();
    void openOrder(LOCTradeDirectionType direction);
    // The entry as TypedOrderInput reads it, over the chart's quote.
    TypedOrderInput typedInput() const;
    // The price a side's order goes at, or its refusal; a side without a
    // price that is not needed (a close-all's) comes as kNoPrice.
    TypedOrderInput::Price orderPrice(bool buy, bool sideNeeded) const;
    // Shows the refusal, if any; true when there was one.
    bool refused(const std::optional<OrderInputRefusal> &refusal);
    // A typed price taken goes into the box as it is sent.
    void showTypedPrice(double price);
    double sidePrice(bool buy) const;
    // "市价" chosen, not a typed price: the order goes at any price.
    bool marketPriceChosen() const;
    QString priceText(double price) const;
    // Asks, checks and sends one order of one account; advances counter
    // when the order went out.
    void sendOrder(TraderData *account, const Order &order, int &counter);
    MarginQueryEntry *findEntry(const QString &accountId, const QString &productId);

    OrderEntryContext m_context;
    QList<MarginQueryEntry> m_marginEntries;
    OrderVolumeSpinBox *m_spinBox = nullptr;
    QComboBox *m_comboBox = nullptr;
    QLabel *m_label5 = nullptr;
    QLabel *m_label3 = nullptr;
    QLabel *m_label6 = nullptr;
    QLabel *m_label4 = nullptr;
    QPushButton *m_btnCloseAll = nullptr;
};
