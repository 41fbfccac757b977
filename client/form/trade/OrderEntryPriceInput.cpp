#include "form/trade/OrderEntryPriceInput.h"

#include "form/trade/DoubleSpinBoxPriceEx.h"
#include "form/trade/OrderEntryPlanner.h"
#include "form/trade/PriceTypeText.h"
#include "util/CodeText.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>

namespace {

QLineEdit *editorOf(DoubleSpinBoxPriceEx *box)
{
    return box->findChild<QLineEdit *>();
}

} // namespace

OrderEntryPriceInput::OrderEntryPriceInput(const Controls &controls, Hooks hooks, QWidget *menuParent)
    : m_controls(controls)
    , m_hooks(std::move(hooks))
{
    m_typeMenu = new QMenu(menuParent);
    for (int type = 0; type < kNamedPriceTypeCount; ++type) {
        QAction *action = m_typeMenu->addAction(priceTypeText(type));
        QObject::connect(action, &QAction::triggered, &m_receiver, [this, type] { choose(type); });
    }
    QPushButton *button = m_controls.typeButton;
    QObject::connect(button, &QPushButton::clicked, &m_receiver, [this, button] {
        m_typeMenu->popup(button->mapToGlobal(QPoint(button->width() / 2, -button->height() / 2)));
    });

    DoubleSpinBoxPriceEx *box = m_controls.box;
    // What the trader types is the price from the first key on, so a quote
    // arriving meanwhile never writes a named price over it.
    QObject::connect(box, &DoubleSpinBoxPriceEx::textTyped, &m_receiver,
                     [this](const QString &text) { textTyped(text); });
    QObject::connect(box, &DoubleSpinBoxPriceEx::aboutToStep, &m_receiver, [this] { aboutToStep(); });
    QObject::connect(box, &QAbstractSpinBox::editingFinished, &m_receiver, [this] {
        if (m_type == OrderEntryPlanner::TypedPrice)
            showTyped(typedPrice());
    });
}

bool OrderEntryPriceInput::named() const
{
    return m_type >= 0 && m_type < kNamedPriceTypeCount;
}

void OrderEntryPriceInput::choose(int type)
{
    m_type = type;
    m_hooks.typeChosen();
}

void OrderEntryPriceInput::textTyped(const QString &text)
{
    m_type = OrderEntryPlanner::TypedPrice;
    for (int type = 0; type < kNamedPriceTypeCount; ++type) {
        if (text == priceTypeText(type))
            m_type = type;
    }
}

void OrderEntryPriceInput::aboutToStep()
{
    if (!named())
        return;
    m_type = OrderEntryPlanner::TypedPrice;
    const QSignalBlocker blocker(m_controls.box);
    m_controls.box->setValue(m_hooks.market().quote.lastPrice);
}

void OrderEntryPriceInput::setProduct(const ProductModel &product)
{
    {
        const QSignalBlocker blocker(m_controls.box);
        m_controls.box->setDecimals(product.tickDecimals);
        m_controls.box->setSingleStep(product.tick);
    }
    m_controls.box->setEnabled(true);
}

void OrderEntryPriceInput::boxTextChanged(const QString &text)
{
    editorOf(m_controls.box)->deselect();
    for (int type = 0; type < kNamedPriceTypeCount; ++type) {
        if (text == priceTypeText(type))
            return;
    }
    m_type = OrderEntryPlanner::TypedPrice;
    // The buttons show the price an order would go at: the typed one on the
    // tick, or what was typed when no order takes it.
    const TypedOrderInput::Price typed = typedPrice();
    const QString shown = typed.refusal ? text : m_hooks.priceText(typed.price);
    m_controls.buyPrice->setText(shown);
    m_controls.sellPrice->setText(shown);
}

void OrderEntryPriceInput::takeBoxText()
{
    boxTextChanged(editorOf(m_controls.box)->text());
}

void OrderEntryPriceInput::snapshotArrived()
{
    if (m_type == OrderEntryPlanner::TypedPrice)
        m_type = OrderEntryPlanner::CounterPrice;
}

TypedOrderInput OrderEntryPriceInput::input() const
{
    return TypedOrderInput(m_hooks.market());
}

TypedOrderInput::Price OrderEntryPriceInput::typedPrice() const
{
    return input().typedPrice(editorOf(m_controls.box)->text());
}

TypedOrderInput::Price OrderEntryPriceInput::orderPrice(LOCTradeDirectionType direction) const
{
    if (m_type == OrderEntryPlanner::TypedPrice)
        return input().orderPrice(editorOf(m_controls.box)->text());
    const TypedOrderInput::Market market = m_hooks.market();
    std::optional<double> named;
    if (const auto prices = OrderEntryPlanner::orderPrices(m_type, market.quote, market.tick))
        named = direction == LOCTradeDirectionType_Buy ? prices->buy : prices->sell;
    return TypedOrderInput(market).orderPrice(named);
}

std::optional<TypedOrderInput::Price> OrderEntryPriceInput::typedOrderPrice() const
{
    if (m_type != OrderEntryPlanner::TypedPrice)
        return std::nullopt;
    return input().orderPrice(editorOf(m_controls.box)->text());
}

void OrderEntryPriceInput::showOrderPrice(LOCTradeDirectionType direction, const TypedOrderInput::Price &price)
{
    if (m_type == OrderEntryPlanner::TypedPrice)
        showTyped(price);
    // A named price is what it names now, at the click: the button shows it,
    // and the confirmation and the order carry it.
    if (named())
        button(direction)->setText(m_hooks.priceText(price.price));
}

void OrderEntryPriceInput::showTyped(const TypedOrderInput::Price &typed)
{
    if (typed.refusal)
        return;
    // The box, the buttons, the confirmation and the order carry one price.
    m_controls.box->setValue(typed.price);
    m_controls.buyPrice->setText(m_hooks.priceText(typed.price));
    m_controls.sellPrice->setText(m_hooks.priceText(typed.price));
}

QLabel *OrderEntryPriceInput::button(LOCTradeDirectionType direction) const
{
    return direction == LOCTradeDirectionType_Buy ? m_controls.buyPrice : m_controls.sellPrice;
}

QString OrderEntryPriceInput::buttonText(LOCTradeDirectionType direction) const
{
    return button(direction)->text();
}

double OrderEntryPriceInput::valueFromText(const QString &text, bool *ok) const
{
    const InstrumentQuoteModel quote = m_hooks.market().quote;
    const bool haveQuote = !quote.instrumentID.isEmpty();
    if (ok)
        *ok = haveQuote;
    if (haveQuote) {
        for (int type = 0; type < kNamedPriceTypeCount; ++type) {
            if (text == priceTypeText(type))
                return quote.lastPrice;
        }
    }
    return -1.0;
}

QString OrderEntryPriceInput::textFromValue(double value, const ProductModel &product) const
{
    // Qt writes the box from its value when the box is left, when a message
    // box or the confirmation takes the window's activation, on Enter: the
    // value a named price stood for when it was last written. A named price
    // stays named, and is priced when the order goes.
    if (named())
        return priceTypeText(m_type);
    if (product.productID.isEmpty())
        return QString::number(value, 'g', 6);
    // Rounded: a cut wrote 3990.9 as 3990.
    if (product.tickDecimals == 0)
        return QString::number(std::llround(value));
    return formatPriceText(value, product.tickDecimals, false);
}
