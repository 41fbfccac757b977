/*
 * Fills the form with the given texts and, on the button's click, copies the line into editedText
 * before accepting the dialog.
 */
#include "form/EditStringDialog.h"

#include "ui_EditStringDialog.h"

EditStringDialog::EditStringDialog(const QString &title, const QString &caption, const QString &text,
                                   QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::EditStringDialogClass)
{
    ui->setupUi(this);
    setWindowTitle(title);
    ui->label->setText(caption);
    ui->lEditString->setText(text);
    connect(ui->pushButton, &QPushButton::clicked, this, [this] {
        editedText = ui->lEditString->text();
        accept();
    });
}

// Defined here because unique_ptr needs the complete form type to delete it.
EditStringDialog::~EditStringDialog() = default;
