#pragma once

#include <QWidget>

// Borderless panel of nine preset-volume buttons, kept hidden under an
// order-entry widget's volume box; the owner sizes, places and shows it and
// copies the chosen number into its box. It hides itself on a choice.
// GUI thread.
class VolumeInputPopup : public QWidget
{
    Q_OBJECT

public:
    explicit VolumeInputPopup(QWidget *parent = nullptr);

    // Dynamic property of each button holding its volume.
    static const char *const kVolumeProperty;

signals:
    // At least 1.
    void volumeSelected(int volume);

public slots:
    void volumeButtonClickedSlot(bool checked);
};
