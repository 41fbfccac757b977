/*
 * Builds the grid of preset volumes and turns a click on it into one volumeSelected signal. Each
 * button carries its number as a dynamic property, so a single slot serves them all through
 * sender(). showEvent sets the pad as an event filter on the application and hideEvent takes it
 * off again, so the closing rules in eventFilter run while the pad is open.
 */
#include "form/trade/VolumeInputPopup.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>

const char *const VolumeInputPopup::kVolumeProperty = "USERDATA_VOLUME";

VolumeInputPopup::VolumeInputPopup(QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto *layout = new QGridLayout;
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    static const int volumes[] = {1, 2, 3, 5, 10, 20, 50, 80, 100};
    constexpr int columns = 3;
    for (int i = 0; i < 9; ++i) {
        auto *button = new QPushButton(QString::number(volumes[i]), this);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setMinimumSize(20, 20);
        button->setProperty(kVolumeProperty, volumes[i]);
        connect(button, &QPushButton::clicked, this, &VolumeInputPopup::volumeButtonClickedSlot);
        // Filled row by row: i = 5, the volume 20, lands in row 1, column 2.
        layout->addWidget(button, i / columns, i % columns);
    }
    for (int i = 0; i < columns; ++i) {
        layout->setRowStretch(i, 1);
        layout->setColumnStretch(i, 1);
    }
    setLayout(layout);
    setAutoFillBackground(true);
}

void VolumeInputPopup::volumeButtonClickedSlot(bool checked)
{
    Q_UNUSED(checked)
    hide();
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const int volume = button->property(kVolumeProperty).toInt();
    // A missing property reads as 0 and sends nothing.
    if (volume >= 1)
        emit volumeSelected(volume);
}

void VolumeInputPopup::setVolumeBox(QWidget *box)
{
    m_volumeBox = box;
}

// While open the pad watches the whole program, since the press that should
// close it lands on another widget.
void VolumeInputPopup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    qApp->installEventFilter(this);
}

void VolumeInputPopup::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool VolumeInputPopup::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        hide();
    } else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        auto *widget = qobject_cast<QWidget *>(watched);
        const auto inside = [widget](QWidget *area) {
            return area && (widget == area || area->isAncestorOf(widget));
        };
        // The filter also sees presses sent to objects that are no widgets, such as the QWindow;
        // the cast is null then and the pad waits for the press to reach a widget.
        if (widget && !inside(this) && !inside(m_volumeBox))
            hide();
    }
    return QWidget::eventFilter(watched, event);
}
