#include "coreWidgets/ShowStringDialog.h"

#include "ui_ShowStringDialog.h"

ShowStringDialog::ShowStringDialog(const QString &title, const QStringList &lines, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ShowStringDialogClass)
{
    ui->setupUi(this);
    setWindowTitle(title);
    // Plain text: a log line is shown as written, never read as markup.
    ui->textBrowser->setPlainText(lines.join(QLatin1Char('\n')));
    connect(ui->pushButton, &QPushButton::clicked, this, &QDialog::accept);
}

ShowStringDialog::~ShowStringDialog() = default;

QString ShowStringDialog::shownText() const
{
    return ui->textBrowser->toPlainText();
}
