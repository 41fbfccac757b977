#pragma once

#include <QString>

#include <optional>

class QAbstractSpinBox;
class QEvent;

// What the trader typed into a spin box, kept as typed until the trader or
// the program writes the box again. Qt's spin box writes its last valid
// value back (or its own format of the number) when it is left, when Enter
// is pressed, when its window loses activation and when it is hidden or
// shown: a typed "0" became 1 on the click of an order button, an emptied
// price the price before it. The owning box passes its events through
// handle() and asks heldText() in textFromValue(); a value the program
// sets, the arrows and the wheel still write the box as ever. GUI thread.
class SpinBoxTypedText
{
public:
    // Follows the box's editor from here on. Call it in the box's
    // constructor, before anything else connects to editingFinished.
    explicit SpinBoxTypedText(QAbstractSpinBox *box);

    // Runs the box's own handling of the event; an event after which Qt
    // writes the box on its own writes the text the trader typed instead.
    template <class Handle>
    bool handle(QEvent *event, Handle base)
    {
        m_keeping = m_typed.has_value() && rewritesText(event);
        const bool result = base();
        m_keeping = false;
        return result;
    }

    // The text the box writes for its value now: the trader's own while an
    // event that would write it runs, nothing otherwise.
    std::optional<QString> heldText() const;

private:
    static bool rewritesText(const QEvent *event);

    std::optional<QString> m_typed;
    bool m_keeping = false;
};
