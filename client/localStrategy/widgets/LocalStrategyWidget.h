#pragma once

#include "localStrategy/widgets/StrategyParamDialog.h"
#include "model/StrategyModel.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class LocalStrategyWidgetClass;
}

// The strip in the order entry that turns the next order into an algorithmic
// strategy: a check box, the strategy types, the accepted parameter string
// and a button that opens the chosen type's parameter dialog. The order
// entry makes a strategy order when the box is ticked and a type was
// accepted. GUI thread.
class LocalStrategyWidget : public QWidget
{
    Q_OBJECT

public:
    // Runs a parameter dialog modally and returns its result.
    using DialogRunner = std::function<int(StrategyParamDialog &)>;

    explicit LocalStrategyWidget(QWidget *parent = nullptr);
    ~LocalStrategyWidget() override;

    bool isStrategyChecked() const;
    // Tests answer the dialogs themselves.
    void setDialogRunner(DialogRunner runner);

    void openParamDialog(const QString &type);

    // Type and parameters of the last accepted dialog; all else default.
    StrategyModel strategyModel;

private slots:
    void onCheckBoxClicked(bool checked);
    void onComboTextChanged(const QString &text);

private:
    std::unique_ptr<Ui::LocalStrategyWidgetClass> ui;
    // The next combo change is the revert of a cancelled choice.
    bool revertingType = false;
    DialogRunner runDialog;
};
