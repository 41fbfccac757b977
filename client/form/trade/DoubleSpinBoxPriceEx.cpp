#include "form/trade/DoubleSpinBoxPriceEx.h"

#include "form/trade/ISpinBoxPriceProvider.h"
#include "form/trade/PriceTypeText.h"

#include <QLineEdit>
#include <QRegularExpression>

DoubleSpinBoxPriceEx::DoubleSpinBoxPriceEx(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    const auto shown = [this] { emit shownTextChanged(text()); };
    connect(lineEdit(), &QLineEdit::textChanged, this, shown);
    connect(this, &QDoubleSpinBox::textChanged, this, shown);
    connect(this, &QAbstractSpinBox::editingFinished, this, shown);
}

QValidator::State DoubleSpinBoxPriceEx::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    if (provider) {
        for (int type = 0; type < kNamedPriceTypeCount; ++type) {
            if (input == priceTypeText(type))
                return QValidator::Acceptable;
        }
        for (int type = 0; type < kNamedPriceTypeCount; ++type) {
            if (priceTypeText(type).startsWith(input))
                return QValidator::Intermediate;
        }
    }
    bool ok = false;
    input.toDouble(&ok);
    if (ok)
        return QValidator::Acceptable;
    static const QRegularExpression numberStart(QStringLiteral("^[-+]?\\d*\\.?\\d*$"));
    return numberStart.match(input).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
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
    // The C locale, as the order path reads the text back.
    return provider ? provider->textFromValue(value) : QString::number(value, 'f', decimals());
}
