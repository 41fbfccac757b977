#pragma once

class QComboBox;
class QLabel;
class QSpinBox;

// The editing widgets of one row of the order confirmation dialog, in
// column order; the table owns them.
class OrderConfirmRowWidgets
{
public:
    QLabel *accountNameLabel = nullptr;
    QSpinBox *volumeSpinBox = nullptr;
    QLabel *closableLabel = nullptr;
    QComboBox *delayTypeComboBox = nullptr;
    QSpinBox *delaySpinBox = nullptr;
    QLabel *unitLabel = nullptr;
};
