#pragma once

#include "localStrategy/widgets/StrategyParamDialog.h"

#include <memory>

namespace Ui {
class straVWapDialogClass;
}

// Parameters of VWAP: market volume step, lots per slice, re-send delay,
// chase ticks and chase limit. GUI thread.
class straVWapDialog : public StrategyParamDialog
{
    Q_OBJECT

public:
    explicit straVWapDialog(QWidget *parent = nullptr);
    ~straVWapDialog() override;

public slots:
    void onStartClicked();

private:
    std::unique_ptr<Ui::straVWapDialogClass> ui;
};
