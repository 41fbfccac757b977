/*
 * Watches the entry, the captions and the volume box's inner editor through one event filter and
 * turns their mouse events into pad and volume changes. showPad works out afresh where the pad
 * fits each time it opens.
 */
#include "form/trade/OrderEntryVolumeInput.h"

#include "form/trade/OrderEntryPlanner.h"
#include "form/trade/OrderVolumeSpinBox.h"
#include "form/trade/VolumeInputPopup.h"
#include "form/trade/VolumePopupPlacement.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

OrderEntryVolumeInput::OrderEntryVolumeInput(OrderVolumeSpinBox *box, QWidget *owner, const QList<QWidget *> &panels,
                                             const QList<QLabel *> &captions)
    : m_box(box)
    , m_owner(owner)
    , m_panels(panels)
    , m_editor(box->findChild<QLineEdit *>())
{
    owner->installEventFilter(this);
    for (QLabel *caption : captions)
        caption->installEventFilter(this);
    m_pad = new VolumeInputPopup(owner);
    m_pad->setFixedSize(120, 120);
    m_pad->hide();
    m_pad->setVolumeBox(box);
    connect(m_pad, &VolumeInputPopup::volumeSelected, box, &QSpinBox::setValue);
    // The press is watched on the line edit inside the spin box, since that child widget receives
    // it.
    m_editor->installEventFilter(this);
}

void OrderEntryVolumeInput::showPad()
{
    // The pad is a child of the owner, so all rectangles are put into the owner's coordinates
    // before they are compared.
    const auto rectIn = [this](const QWidget *child) {
        return QRect(child->mapTo(m_owner, QPoint(0, 0)), child->size());
    };
    QList<QRect> keepClear;
    for (const QWidget *panel : m_panels)
        keepClear.append(rectIn(panel));
    // With no free place the pad is left as it was.
    const auto at = VolumePopupPlacement::place(rectIn(m_box), m_pad->size(), m_owner->rect(), keepClear);
    if (!at)
        return;
    m_pad->move(*at);
    m_pad->show();
    m_pad->raise();
}

bool OrderEntryVolumeInput::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == m_editor) {
        showPad();
    } else if (event->type() == QEvent::MouseMove && watched == m_owner) {
        m_pad->hide();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (auto *caption = qobject_cast<QLabel *>(watched)) {
            // A caption without a usable number changes nothing. QSpinBox::setValue keeps to the
            // box's range, so 12 becomes 10 if the maximum is 10.
            if (const auto volume = OrderEntryPlanner::captionVolume(caption->text()))
                m_box->setValue(*volume);
        }
    }
    // The event is passed on, so the press still reaches the editor.
    return QObject::eventFilter(watched, event);
}
