#include "form/trade/SpinBoxTypedText.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>

SpinBoxTypedText::SpinBoxTypedText(QAbstractSpinBox *box)
{
    QLineEdit *editor = box->findChild<QLineEdit *>();
    QObject::connect(editor, &QLineEdit::textEdited, box, [this](const QString &text) { m_typed = text; });
    // The program wrote the box (a value set, a step): the text is no
    // longer the trader's.
    QObject::connect(editor, &QLineEdit::textChanged, box, [this](const QString &text) {
        if (m_typed && text != *m_typed)
            m_typed.reset();
    });
    // Leaving the box and Enter end with editingFinished: what the owner
    // does then (a typed price put on the tick) writes the box as it means.
    QObject::connect(box, &QAbstractSpinBox::editingFinished, box, [this] { m_keeping = false; });
}

std::optional<QString> SpinBoxTypedText::heldText() const
{
    return m_keeping ? m_typed : std::nullopt;
}

bool SpinBoxTypedText::rewritesText(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusOut:
    case QEvent::Hide:
    case QEvent::Show:
    case QEvent::ActivationChange:
    case QEvent::LocaleChange:
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<const QKeyEvent *>(event)->key();
        return key == Qt::Key_Enter || key == Qt::Key_Return;
    }
    default:
        return false;
    }
}
