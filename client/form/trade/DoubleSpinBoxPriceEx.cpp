#include "form/trade/DoubleSpinBoxPriceEx.h"

#include "form/trade/ISpinBoxPriceProvider.h"
#include "form/trade/PriceTypeText.h"

DoubleSpinBoxPriceEx::DoubleSpinBoxPriceEx(QWidget *parent)
    : QDoubleSpinBox(parent)
{
}

QValidator::State DoubleSpinBoxPriceEx::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    for (int type = 0; type < kNamedPriceTypeCount; ++type) {
        if (input == priceTypeText(type))
            return QValidator::Acceptable;
    }
    for (int type = 0; type < kNamedPriceTypeCount; ++type) {
        if (priceTypeText(type).startsWith(input))
            return QValidator::Intermediate;
    }
    bool ok = false;
    input.toDouble(&ok);
    return ok ? QValidator::Acceptable : QValidator::Invalid;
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
    return -1.0;
}

QString DoubleSpinBoxPriceEx::textFromValue(double value) const
{
    return provider ? provider->textFromValue(value) : QString();
}
