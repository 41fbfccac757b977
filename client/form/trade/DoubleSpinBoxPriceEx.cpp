/*
 * Converts between the box's text and its value without losing what was typed. A text is read as a
 * number first and as a provider's name second, while writing prefers the text held by m_typed,
 * then the provider, then plain formatting.
 */
#include "form/trade/DoubleSpinBoxPriceEx.h"

#include "form/trade/ISpinBoxPriceProvider.h"
#include "form/trade/PriceTypeText.h"

#include <QLineEdit>

DoubleSpinBoxPriceEx::DoubleSpinBoxPriceEx(QWidget *parent)
    : QDoubleSpinBox(parent)
    , m_typed(this)
{
    const auto shown = [this] { emit shownTextChanged(text()); };
    // The spin box blocks its line edit's signals while writing a value, so both sources are
    // connected; one keystroke can therefore emit twice.
    connect(lineEdit(), &QLineEdit::textChanged, this, shown);
    connect(this, &QDoubleSpinBox::textChanged, this, shown);
    connect(lineEdit(), &QLineEdit::textEdited, this, &DoubleSpinBoxPriceEx::textTyped);
}

QValidator::State DoubleSpinBoxPriceEx::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    if (provider) {
        for (int type = 0; type < kNamedPriceTypeCount; ++type) {
            if (input == priceTypeText(type))
                return QValidator::Acceptable;
        }
    }
    bool ok = false;
    input.toDouble(&ok);
    return ok ? QValidator::Acceptable : QValidator::Intermediate;
}

double DoubleSpinBoxPriceEx::valueFromText(const QString &text) const
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok)
        return number;
    if (provider) {
        const double named = provider->valueFromText(text, &ok);
        if (ok)
            return named;
    }
    // A typed "-1" gives the same value, so only the text tells the two apart.
    return -1.0;
}

QString DoubleSpinBoxPriceEx::textFromValue(double value) const
{
    if (const auto held = m_typed.heldText())
        return *held;
    // The C locale, as the order path reads the text back.
    return provider ? provider->textFromValue(value) : QString::number(value, 'f', decimals());
}

void DoubleSpinBoxPriceEx::stepBy(int steps)
{
    emit aboutToStep();
    QDoubleSpinBox::stepBy(steps);
}

bool DoubleSpinBoxPriceEx::event(QEvent *event)
{
    // The base handler goes in as a callable, so m_typed can act before and after it.
    return m_typed.handle(event, [&] { return QDoubleSpinBox::event(event); });
}
