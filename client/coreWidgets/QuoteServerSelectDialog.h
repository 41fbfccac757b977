#pragma once

#include "util/MarketServerAddress.h"

#include <QDialog>
#include <QList>
#include <QString>

namespace Ui {
class QuoteServerSelectDialogClass;
}

// The start-up choice of the domestic market-data server. Lives on the GUI
// thread for the duration of the choice only.
class QuoteServerSelectDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QuoteServerSelectDialog(QWidget *parent = nullptr);
    ~QuoteServerSelectDialog() override;

    // One combo-box item per server (Name as text, IP as data). The last server
    // whose IP equals lastInnerIP exactly is preselected, otherwise the first.
    void setServers(const QList<MarketServerAddress> &servers, const QString &lastInnerIP);
    // The server at the combo box's current index; an empty record when none.
    MarketServerAddress selectedServer() const;

    // The start-up choice (::chooseMarketServers) with this dialog as the
    // picker, run modally.
    static void chooseMarketServers(const QString &configPath);

private:
    Ui::QuoteServerSelectDialogClass *ui;
    QList<MarketServerAddress> m_servers;
};
