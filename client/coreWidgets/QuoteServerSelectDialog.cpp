/*
 * Lists the servers in a combo box and hands the accepted one back through the picker callback.
 * The combo box index doubles as the index into m_servers, so setServers refills both together.
 */
#include "coreWidgets/QuoteServerSelectDialog.h"

#include "ui_QuoteServerSelectDialog.h"

QuoteServerSelectDialog::QuoteServerSelectDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QuoteServerSelectDialogClass)
{
    ui->setupUi(this);
    // A title bar without system buttons: the choice is made with the two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(420, 180);
}

QuoteServerSelectDialog::~QuoteServerSelectDialog()
{
    // Frees only the struct of widget pointers; the widgets are children of the dialog and go with
    // it.
    delete ui;
}

void QuoteServerSelectDialog::setServers(const QList<MarketServerAddress> &servers,
                                         const QString &lastInnerIP)
{
    m_servers = servers;
    ui->cmbInnerServer->clear();
    int selected = 0;
    for (int i = 0; i < servers.size(); ++i) {
        ui->cmbInnerServer->addItem(servers[i].Name, servers[i].IP);
        if (!lastInnerIP.isEmpty() && servers[i].IP == lastInnerIP)
            selected = i;
    }
    // Index -1 means no current item; selectedServer then gets a default-built record from
    // QList::value.
    ui->cmbInnerServer->setCurrentIndex(servers.isEmpty() ? -1 : selected);
}

MarketServerAddress QuoteServerSelectDialog::selectedServer() const
{
    return m_servers.value(ui->cmbInnerServer->currentIndex());
}

void QuoteServerSelectDialog::chooseMarketServers(const QString &configPath)
{
    ::chooseMarketServers(configPath, [](const QList<MarketServerAddress> &servers,
                                         const QString &lastInnerIP, MarketServerAddress *selected) {
        QuoteServerSelectDialog dialog;
        dialog.setServers(servers, lastInnerIP);
        // On cancel *selected stays untouched and false is returned.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        *selected = dialog.selectedServer();
        return true;
    });
}
