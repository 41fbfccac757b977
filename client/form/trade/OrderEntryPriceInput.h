#pragma once

#include "form/trade/TypedOrderInput.h"
#include "model/LOCTradeDirectionType.h"
#include "model/ProductModel.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class DoubleSpinBoxPriceEx;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

// What the trader has chosen as the standard order entry's price: one of
// the five named prices ("排队价" .. "超价", the price type 0 to 4) or a
// price typed into the price box (type 5), and what the box and the two
// order buttons show of it. A typed price is read by the typed-price rule
// (TypedOrderInput) from the first key on, so a quote arriving meanwhile
// never writes a named price over it; a named price stays named in the box
// whatever writes the box again, and is priced from the quote at the click.
// GUI thread.
class OrderEntryPriceInput
{
    Q_DECLARE_TR_FUNCTIONS(OrderEntryPriceInput)

public:
    // The price box, the button of the type menu and the two order buttons'
    // prices; the entry's form owns them.
    struct Controls
    {
        DoubleSpinBoxPriceEx *box = nullptr;
        QPushButton *typeButton = nullptr;
        QLabel *buyPrice = nullptr;
        QLabel *sellPrice = nullptr;
    };

    struct Hooks
    {
        // The entry's instrument, product tick and last quote now.
        std::function<TypedOrderInput::Market()> market;
        // A price as the entry writes it.
        std::function<QString(double price)> priceText;
        // A type was chosen from the menu: the entry shows its prices.
        std::function<void()> typeChosen;
    };

    OrderEntryPriceInput(const Controls &controls, Hooks hooks, QWidget *menuParent);

    int type() const { return m_type; }
    // One of the five named prices is chosen, not a typed one.
    bool named() const;

    // The box takes the product's tick: its decimals and its step.
    void setProduct(const ProductModel &product);
    // The box's text changed (typed or written): a text that is no named
    // price makes it the typed price, shown on both buttons.
    void boxTextChanged(const QString &text);
    // Takes the box's text now, as its queued change would: a click may come
    // before the change of the text typed just before it.
    void takeBoxText();
    // A new instrument's snapshot: a price typed for the last one is no
    // price of this one.
    void snapshotArrived();

    // The box's text by the typed-price rule, as the box and the buttons
    // show it while it is typed.
    TypedOrderInput::Price typedPrice() const;
    // The price an order of the side goes at, or its refusal.
    TypedOrderInput::Price orderPrice(LOCTradeDirectionType direction) const;
    // The typed price an order would go at; nothing while a name is chosen.
    std::optional<TypedOrderInput::Price> typedOrderPrice() const;
    // The price an order of the side takes at the click, shown where it is
    // read from: a typed one in the box and on both buttons, a named one on
    // the side's button.
    void showOrderPrice(LOCTradeDirectionType direction, const TypedOrderInput::Price &price);
    // A typed price taken by the rule goes into the box and onto both
    // buttons as it will be sent.
    void showTyped(const TypedOrderInput::Price &typed);
    // What the side's button shows.
    QString buttonText(LOCTradeDirectionType direction) const;

    // The box's provider (ISpinBoxPriceProvider): a named price is worth the
    // last price while there is a quote, and stays named when written.
    double valueFromText(const QString &text, bool *ok) const;
    QString textFromValue(double value, const ProductModel &product) const;

private:
    void choose(int type);
    // The arrows and the wheel step from the last price a named price is
    // worth, and what they write is a typed price.
    void aboutToStep();
    void textTyped(const QString &text);
    QLabel *button(LOCTradeDirectionType direction) const;
    TypedOrderInput input() const;

    const Controls m_controls;
    const Hooks m_hooks;
    QMenu *m_typeMenu = nullptr;
    int m_type = 1;
    // The context of the controls' connections, gone first.
    QObject m_receiver;
};
