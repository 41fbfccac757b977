/*
 * Queries an account's statement for the chosen day or month and shows the answer as plain text.
 * The date field keeps dateText current, the two buttons pass it to query, and the reply arrives
 * later in settlementInfoQueried() through the listener registration.
 */
#include "form/trade/panel/SettlementInfoDetail.h"

#include "coreWidgets/FixedPitchFont.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/trade/TraderDataManager.h"

#include "ui_SettlementInfoDetail.h"

#include <QDate>

namespace {

const char kDateFormat[] = "yyyyMMdd";

} // namespace

SettlementInfoDetail::SettlementInfoDetail(QString key, QWidget *parent, Query givenQuery,
                                           TraderDataManager *givenTraders)
    : QDialog(parent)
    , accountKey(std::move(key))
    , ui(std::make_unique<Ui::SettlementInfoDetailClass>())
    , query(std::move(givenQuery))
    , traders(givenTraders ? givenTraders : TraderDataManager::instance())
{
    ui->setupUi(this);
    if (!query) {
        query = [](const QString &account, const QString &date) {
            LOCTradeProcessManager::instance()->reqQryDayOrMonthSettlementInfo(account, date, {});
        };
    }
    setWindowTitle(tr("查询结算信息"));
    ui->textEdit->setReadOnly(true);
    // Columns by character count, as in the login's statement view.
    ui->textEdit->setFont(FixedPitchFont::textFont(ui->textEdit->font()));
    ui->textEdit->setLineWrapMode(QTextEdit::NoWrap);
    ui->textEdit->setPlaceholderText(
        tr("为降低交易服务器压力，请在盘后（11:30-13:00    15:15-16:00   17:00-20:00   02:30-:08:00)查询，"
           "当日结算单一般在17:00以后查询。"));
    traders->addSingleAccountListener(this);
    ui->dateEdit->setDate(QDate::currentDate());
    // Set by hand because dateChanged is connected only afterwards; without this line a query for
    // the initial date would find dateText empty.
    dateText = ui->dateEdit->date().toString(kDateFormat);
    connect(ui->dateEdit, &QDateEdit::dateChanged, this,
            [this](const QDate &date) { dateText = date.toString(kDateFormat); });
    connect(ui->queryDaySettlementInfo, &QPushButton::clicked, this, [this] {
        if (!dateText.isEmpty())
            query(accountKey, dateText);
    });
    // The month is the first six characters of the day: "20240315" becomes "202403". The length
    // test keeps an empty or shorter text from being sent.
    connect(ui->queryMonthSettlementInfo, &QPushButton::clicked, this, [this] {
        if (dateText.size() > 6)
            query(accountKey, dateText.left(6));
    });
}

SettlementInfoDetail::~SettlementInfoDetail()
{
    traders->removeSingleAccountListener(this);
}

// Each answer replaces the text shown before it.
void SettlementInfoDetail::settlementInfoQueried(TraderData *, const LOCSettlementInfo &info)
{
    ui->textEdit->clear();
    ui->textEdit->setPlainText(info.content);
}
