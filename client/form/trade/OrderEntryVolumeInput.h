#pragma once

#include <QList>
#include <QObject>

class OrderVolumeSpinBox;
class QLabel;
class QWidget;
class VolumeInputPopup;

// The pointer's ways into the standard order entry's volume: a press in the
// volume box opens the preset-volume pad beside it (never over an order
// panel), moving over the entry closes it, a preset chosen there goes into
// the box, and a click on a maximum's caption ("<=12") puts its number into
// the box. GUI thread.
class OrderEntryVolumeInput : public QObject
{
    Q_OBJECT

public:
    // owner: the entry, the pad's parent; panels: the order panels the pad
    // keeps clear of; captions: the maxima's captions.
    OrderEntryVolumeInput(OrderVolumeSpinBox *box, QWidget *owner, const QList<QWidget *> &panels,
                          const QList<QLabel *> &captions);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPad();

    OrderVolumeSpinBox *const m_box;
    QWidget *const m_owner;
    const QList<QWidget *> m_panels;
    QWidget *m_editor = nullptr;
    VolumeInputPopup *m_pad = nullptr;
};
