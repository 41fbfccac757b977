#include "manager/trade/TradeAccountInfoManager.h"

#include "db/LocalDBManager.h"
#include "util/SingletonHolder.h"

#include <easylogging++.h>

#include <QMutexLocker>

namespace {
CustomAccount toRow(const AccountModel &account)
{
    CustomAccount row;
    // Ids come from the table, so they fit its 32-bit column.
    row.id = static_cast<int>(account.id);
    row.main_accname = account.mainAccountName;
    row.broker_id = static_cast<int>(account.brokerId);
    row.account_name = account.accountName;
    row.account_password = account.password;
    row.password_unreadable = account.passwordNeeded;
    row.appid = account.appId;
    row.auth_code = account.authCode;
    row.product_info = account.productInfo;
    row.memo = account.memo;
    row.ratio = account.ratio;
    row.selected = account.selected;
    return row;
}

AccountModel fromRow(const CustomAccount &row)
{
    AccountModel account;
    account.id = row.id;
    account.mainAccountName = row.main_accname;
    account.brokerId = row.broker_id;
    account.accountName = row.account_name;
    account.password = row.account_password;
    account.passwordNeeded = row.password_unreadable;
    account.appId = row.appid;
    account.authCode = row.auth_code;
    account.productInfo = row.product_info;
    account.memo = row.memo;
    account.ratio = row.ratio;
    account.selected = row.selected;
    return account;
}

int indexOfId(const QList<AccountModel> &accounts, qint64 id)
{
    for (int i = 0; i < accounts.size(); ++i) {
        if (accounts.at(i).id == id)
            return i;
    }
    return -1;
}
} // namespace

TradeAccountInfoManager *TradeAccountInfoManager::instance()
{
    return SingletonHolder<TradeAccountInfoManager>::get(ExitOrder::TradeAccountInfoManagerPlace);
}

bool TradeAccountInfoManager::initAccountInfo()
{
    QList<AccountModel> accounts;
    const QList<CustomAccount> rows = LocalDBManager::instance()->getCustomAccount();
    for (const CustomAccount &row : rows)
        accounts.append(fromRow(row));

    QMutexLocker lock(&accountMutex);
    accountList = accounts;
    return true;
}

QList<AccountModel> TradeAccountInfoManager::getAccountInfoList(const QString &mainAccountName)
{
    QMutexLocker lock(&accountMutex);
    if (mainAccountName.isEmpty())
        return accountList;
    QList<AccountModel> accounts;
    for (const AccountModel &account : qAsConst(accountList)) {
        if (account.mainAccountName == mainAccountName)
            accounts.append(account);
    }
    return accounts;
}

bool TradeAccountInfoManager::addAccountInfo(AccountModel *account)
{
    if (!account) {
        LOG(ERROR) << QStringLiteral("往数据库添加账号信息时发生了错误：账号数据为空");
        return false;
    }
    CustomAccount row = toRow(*account);
    row.id = 0;
    if (!LocalDBManager::instance()->insertCustomAccount(&row)) {
        LOG(ERROR) << QStringLiteral("往数据库添加账号信息时发生了错误");
        return false;
    }
    account->id = row.id;
    QMutexLocker lock(&accountMutex);
    accountList.append(*account);
    return true;
}

bool TradeAccountInfoManager::updateAccountInfo(const AccountModel &account)
{
    QMutexLocker lock(&accountMutex);
    const int index = indexOfId(accountList, account.id);
    if (index < 0) {
        LOG(ERROR) << QStringLiteral("未能找到id为%1的对应的账户数据，无法修改").arg(account.id);
        return false;
    }
    if (!LocalDBManager::instance()->updateCustomAccount(toRow(account))) {
        LOG(ERROR) << QStringLiteral("往数据库保存账户信息时发生了错误");
        return false;
    }
    accountList[index] = account;
    // A password entered again replaces the one that could not be read.
    if (!account.password.isEmpty())
        accountList[index].passwordNeeded = false;
    return true;
}

bool TradeAccountInfoManager::deleteAccountInfo(qint64 id)
{
    QMutexLocker lock(&accountMutex);
    const int index = indexOfId(accountList, id);
    if (index < 0) {
        LOG(ERROR) << QStringLiteral("未能找到id为%1的对应的账户数据，无法删除").arg(id);
        return false;
    }
    CustomAccount row;
    row.id = static_cast<int>(id);
    if (!LocalDBManager::instance()->deleteCustomAccount(row)) {
        LOG(ERROR) << QStringLiteral("从数据库删除账户信息时发生了错误");
        return false;
    }
    accountList.removeAt(index);
    return true;
}
