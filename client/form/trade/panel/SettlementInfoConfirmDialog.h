#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// Shows one account's settlement statement and collects the trader's
// decision; the caller sends the confirmation after an Accepted result and
// reads noConfirmThisMonth. GUI thread only.
class SettlementInfoConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettlementInfoConfirmDialog(const QString &statementText, QWidget *parent = nullptr);

    // "当月无需确认" as it was when the confirm button was pressed.
    bool noConfirmThisMonth = false;

private:
    QPlainTextEdit *plainTextEdit = nullptr;
    QCheckBox *checkBox = nullptr;
    QPushButton *BtnAccept = nullptr;
    QPushButton *BtnCancel = nullptr;
};
