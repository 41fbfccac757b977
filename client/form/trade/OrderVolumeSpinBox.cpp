/*
 * Lets the box hold text that is no valid number: refused input is downgraded to unfinished, and
 * events run through the typed-text holder, whose held text textFromValue prefers to the formatted
 * value.
 */
#include "form/trade/OrderVolumeSpinBox.h"

#include <QLineEdit>

OrderVolumeSpinBox::OrderVolumeSpinBox(QWidget *parent)
    : QSpinBox(parent)
    , m_typed(this)
{
    const auto shown = [this] { emit shownTextChanged(text()); };
    connect(lineEdit(), &QLineEdit::textChanged, this, shown);
    connect(this, &QSpinBox::textChanged, this, shown);
}

QValidator::State OrderVolumeSpinBox::validate(QString &input, int &pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    // Intermediate lets the key in, where Invalid would make the line edit drop it.
    return state == QValidator::Invalid ? QValidator::Intermediate : state;
}

bool OrderVolumeSpinBox::event(QEvent *event)
{
    return m_typed.handle(event, [&] { return QSpinBox::event(event); });
}

QString OrderVolumeSpinBox::textFromValue(int value) const
{
    return m_typed.heldText().value_or(QSpinBox::textFromValue(value));
}
