#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class UpdateInfoDialogClass;
}

// Offers a newer program version at start-up: the running and the latest
// version and what changed. Accepted means install now, Rejected not now.
// GUI thread; run modally by the upgrade gate.
class UpdateInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UpdateInfoDialog(QWidget *parent = nullptr);
    ~UpdateInfoDialog() override;

    // memo may hold rich text.
    void setVersionInfo(const QString &currentVersion, const QString &latestVersion,
                        const QString &memo);

private:
    std::unique_ptr<Ui::UpdateInfoDialogClass> ui;
};
