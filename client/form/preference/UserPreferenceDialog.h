#pragma once

#include <QDialog>

#include <memory>

class RiskSettingManager;

namespace Ui {
class UserPreferenceDialog;
}

// "风控设定": edits the nine client-wide risk limits of RiskSettingManager and
// has it store them when the user confirms; the trader-data manager reads the
// fields at every order test, so a change holds at once. Built on the caller's
// stack and run with exec(); GUI thread.
class UserPreferenceDialog : public QDialog
{
    Q_OBJECT

public:
    // risk null: the process-wide manager.
    explicit UserPreferenceDialog(QWidget *parent = nullptr, RiskSettingManager *risk = nullptr);
    ~UserPreferenceDialog() override;

    void loadRiskSetting();
    void storeRiskSetting();

private:
    RiskSettingManager *m_risk;
    std::unique_ptr<Ui::UserPreferenceDialog> ui;
};
