/*
 * Lets the user pick the inner market server and stores the outcome in the program-wide current
 * servers. chooseMarketServers starts from the default, opens the dialog only when the
 * configuration lists servers, and replaces the default only by an accepted, valid choice. The
 * outer server is then read without asking.
 */
#include "util/QuoteServerSelectDialog.h"

#include "ui_QuoteServerSelectDialog.h"

#include <easylogging++.h>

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
        // When several entries share the remembered address, the last of them is selected; when
        // none has it, the first stays selected.
        if (!lastInnerIP.isEmpty() && servers[i].IP == lastInnerIP)
            selected = i;
    }
    ui->cmbInnerServer->setCurrentIndex(servers.isEmpty() ? -1 : selected);
}

MarketServerAddress QuoteServerSelectDialog::selectedServer() const
{
    // An index of -1, from an empty list, gives a default-constructed address instead of failing;
    // the caller tests the result with isValid.
    return m_servers.value(ui->cmbInnerServer->currentIndex());
}

void QuoteServerSelectDialog::chooseMarketServers(const QString &configPath)
{
    MarketServerAddress choice = defaultInnerMarketServer();
    const QList<MarketServerAddress> servers = readInnerMarketServers(configPath);
    if (!servers.isEmpty()) {
        QuoteServerSelectDialog dialog;
        dialog.setServers(servers, readLastInnerIP(configPath));
        if (dialog.exec() == QDialog::Accepted) {
            const MarketServerAddress selected = dialog.selectedServer();
            if (selected.isValid()) {
                choice = selected;
                // Only a confirmed choice is remembered; a cancelled dialog leaves the stored
                // address as it was.
                writeLastInnerIP(configPath, choice.IP);
            }
        }
    }
    currentInnerMarketServer = choice;
    LOG(INFO) << QStringLiteral("行情站点：%1 %2:%3").arg(choice.Name, choice.IP).arg(choice.Port);

    bool configured = false;
    currentOuterMarketServer = readOuterMarketServer(configPath, &configured);
    outerMarketConfigured = configured;
}
