#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

namespace Ui {
class ShowStringDialogClass;
}

// Shows lines of text read-only, one paragraph each, with one confirm button
// (an algorithmic order's log). Built on the caller's stack and run with
// exec(); GUI thread.
class ShowStringDialog : public QDialog
{
    Q_OBJECT

public:
    ShowStringDialog(const QString &title, const QStringList &lines, QWidget *parent = nullptr);
    ~ShowStringDialog() override;

    // The text view's content as plain text, a line per paragraph.
    QString shownText() const;

private:
    std::unique_ptr<Ui::ShowStringDialogClass> ui;
};
