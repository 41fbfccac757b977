#pragma once

#include "localStrategy/widgets/StrategyParamDialog.h"

#include <memory>

namespace Ui {
class straTWapDialogClass;
}

// Parameters of TWAP: total time, price check interval, upper and lower
// slice volume and the price of the standing orders. GUI thread.
class straTWapDialog : public StrategyParamDialog
{
    Q_OBJECT

public:
    explicit straTWapDialog(QWidget *parent = nullptr);
    ~straTWapDialog() override;

public slots:
    void onStartClicked();

private:
    std::unique_ptr<Ui::straTWapDialogClass> ui;
};
