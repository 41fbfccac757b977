#include "form/trade/VolumeInputPopup.h"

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
    if (volume >= 1)
        emit volumeSelected(volume);
}
