#pragma once

#include "localStrategy/widgets/StrategyParamDialog.h"

#include <memory>

namespace Ui {
class straSplitTimeDialogClass;
}

// Parameters of the timed split: interval, lots per slice, price base, chase
// ticks, chasing on or off and the chase limit. GUI thread.
class straSplitTimeDialog : public StrategyParamDialog
{
    Q_OBJECT

public:
    explicit straSplitTimeDialog(QWidget *parent = nullptr);
    ~straSplitTimeDialog() override;

public slots:
    void onStartClicked();
    // The chase ticks mean nothing at the specified price without chasing.
    void updateChaseTicksEnabled(const QString &priceText);

private:
    std::unique_ptr<Ui::straSplitTimeDialogClass> ui;
};
