#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class RiskSettingManager;

namespace Ui {
class UserPreferenceDialog;
}

// "风控设定": edits the nine client-wide risk limits of RiskSettingManager and
// has it store them when the user confirms; the trader-data manager reads the
// fields at every order test, so a change holds at once. The store thread
// writes them and answers: the dialog closes once they are stored, and says
// why and stays open when they are not. Nothing is saved while the stored
// settings are not read (RiskSettingManager::isRead): the dialog says so and
// stays open. Built on the caller's stack and run with exec(); GUI thread.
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
    // Says, when the stored settings are not read yet, that they cannot be
    // saved; whether it did.
    bool showUnread();
    // The store's answer to a save.
    void saved(bool stored, const QString &words);

    RiskSettingManager *m_risk;
    QLabel *m_unreadNotice = nullptr;
    std::unique_ptr<Ui::UserPreferenceDialog> ui;
};
