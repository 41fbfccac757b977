/*
 * Shows the two version numbers and the change notes in a fixed-size dialog whose widgets come
 * from the generated form class.
 */
#include "upgrade/UpdateInfoDialog.h"

#include "ui_UpdateInfoDialog.h"

UpdateInfoDialog::UpdateInfoDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::UpdateInfoDialogClass)
{
    ui->setupUi(this);
    setFixedSize(562, 352);
    // A title bar without system buttons: the user answers with the buttons.
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

// Defined here because unique_ptr needs the complete form class to delete it, and the header only
// declares that class.
UpdateInfoDialog::~UpdateInfoDialog() = default;

void UpdateInfoDialog::setVersionInfo(const QString &currentVersion, const QString &latestVersion,
                                      const QString &memo)
{
    ui->lblCurrentVersion->setText(currentVersion);
    ui->lblLatestVersion->setText(latestVersion);
    ui->lblUpdateContent->setText(memo);
}
