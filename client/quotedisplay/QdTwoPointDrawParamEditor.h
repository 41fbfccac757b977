#pragma once

#include "quotedisplay/QdDrawParamEditorBase.h"

#include <QColor>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace QuoteDisplay {

// Colour, width, line style, the two anchors and the lock of a two-anchor
// drawing. Anchor times are shown and read as the exchange's wall-clock
// time, whatever zone the machine runs in.
class QdTwoPointDrawParamEditor : public QdDrawParamEditorBase
{
public:
    QdTwoPointDrawParamEditor(const QdDrawObjectParam &param, int decimals, QWidget *parent = nullptr);

    bool applyTo(QdDrawObjectParam &target, QString &error) override;

private:
    void chooseColor();
    void showColor();

    QColor color;
    QPushButton *colorButton = nullptr;
    QSpinBox *widthSpin = nullptr;
    QComboBox *styleCombo = nullptr;
    QDateTimeEdit *time1Edit = nullptr;
    QDateTimeEdit *time2Edit = nullptr;
    QDoubleSpinBox *price1Spin = nullptr;
    QDoubleSpinBox *price2Spin = nullptr;
    QCheckBox *lockCheck = nullptr;
};

} // namespace QuoteDisplay
