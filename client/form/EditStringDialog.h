#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class EditStringDialogClass;
}

// Asks for one line of text under a caption (renaming a workspace). Built on
// the caller's stack and run with exec(); GUI thread.
class EditStringDialog : public QDialog
{
    Q_OBJECT

public:
    EditStringDialog(const QString &title, const QString &caption, const QString &text,
                     QWidget *parent = nullptr);
    ~EditStringDialog() override;

    // The line as typed when the user confirmed (untrimmed, possibly empty);
    // empty when the dialog was not confirmed.
    QString editedText;

private:
    std::unique_ptr<Ui::EditStringDialogClass> ui;
};
