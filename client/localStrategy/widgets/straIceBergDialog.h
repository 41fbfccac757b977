#pragma once

#include "localStrategy/widgets/StrategyParamDialog.h"

#include <memory>

namespace Ui {
class straIceBergDialogClass;
}

// Parameters of the random iceberg: upper and lower child volume and the
// price base. GUI thread.
class straIceBergDialog : public StrategyParamDialog
{
    Q_OBJECT

public:
    explicit straIceBergDialog(QWidget *parent = nullptr);
    ~straIceBergDialog() override;

public slots:
    void onStartClicked();

private:
    std::unique_ptr<Ui::straIceBergDialogClass> ui;
};
