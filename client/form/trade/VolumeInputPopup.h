#pragma once

#include <QWidget>

// Borderless panel of nine preset-volume buttons, kept hidden beside an
// order-entry widget's volume box; the owner sizes, places and shows it and
// copies the chosen number into its box. It hides itself on a choice, on
// any key (the trader types the volume instead) and on a press anywhere
// but on itself or on the volume box; such a press still goes where it was
// aimed. GUI thread.
class VolumeInputPopup : public QWidget
{
    Q_OBJECT

public:
    explicit VolumeInputPopup(QWidget *parent = nullptr);

    // Dynamic property of each button holding its volume.
    static const char *const kVolumeProperty;

    // The volume box the pad belongs to: pressing it leaves the pad open.
    void setVolumeBox(QWidget *box);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // At least 1.
    void volumeSelected(int volume);

public slots:
    void volumeButtonClickedSlot(bool checked);

private:
    QWidget *m_volumeBox = nullptr;
};
