#include "form/trade/OrderVolumeSpinBox.h"

#include "model/OrderVolumeRule.h"

#include <QLineEdit>

OrderVolumeSpinBox::OrderVolumeSpinBox(QWidget *parent)
    : QSpinBox(parent)
{
    const auto shown = [this] { emit shownTextChanged(text()); };
    connect(lineEdit(), &QLineEdit::textChanged, this, shown);
    connect(this, &QSpinBox::textChanged, this, shown);
    connect(this, &QAbstractSpinBox::editingFinished, this, shown);
}

QValidator::State OrderVolumeSpinBox::validate(QString &input, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state == QValidator::Invalid && OrderVolumeRule::isSignedEntry(input))
        return QValidator::Intermediate;
    return state;
}
