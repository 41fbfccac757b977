/*
 * Keeps an in-memory list of the trading accounts in step with their database table. Calls that
 * take an Answer go through onStore to the store thread, where the overloads returning bool check
 * the change, write the table without holding accountMutex, and touch the list only once the write
 * has succeeded. Because the list changes on that one thread, what was checked under one lock
 * still holds when the lock is taken again. The table must have been read first: until then
 * changes are refused, as they could collide with rows nobody has seen.
 */
#include "manager/trade/TradeAccountInfoManager.h"

#include "db/LocalDBManager.h"
#include "db/LocalStore.h"
#include "util/PostedCalls.h"
#include "util/SingletonHolder.h"

#include <easylogging++.h>

namespace {
// Must stay the mirror image of fromRow. An update writes the whole row, so a field left out here
// would reach the database as its default value and replace what was stored.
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

// A field left out here would load as its default and be written back over the stored one by the
// next update of that account.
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

// Gives -1 for an unknown id. Callers that use the result as an index without testing it rely on
// an earlier check on the store thread.
int indexOfId(const QList<AccountModel> &accounts, qint64 id)
{
    for (int i = 0; i < accounts.size(); ++i) {
        if (accounts.at(i).id == id)
            return i;
    }
    return -1;
}

// One account: its number at its broker under its user. Two rows of it
// would be two units logging the one account in, and every order to it
// would go twice.
bool sameAccount(const AccountModel &a, const AccountModel &b)
{
    // The match is exact and case-sensitive. Password, app id and the other fields do not count,
    // so a row that differs only in those is still the same account.
    return a.mainAccountName == b.mainAccountName && a.brokerId == b.brokerId && a.accountName == b.accountName;
}

// The first entry of the list that is the same account as account under
// another id, or -1.
int indexOfOther(const QList<AccountModel> &accounts, const AccountModel &account)
{
    // Entries with the account's own id are skipped, so an update that keeps user, broker and
    // number does not collide with itself.
    for (int i = 0; i < accounts.size(); ++i) {
        if (accounts.at(i).id != account.id && sameAccount(accounts.at(i), account))
            return i;
    }
    return -1;
}
} // namespace

// m_store and m_answers are declared before m_read in the class and so are ready when m_read is
// built from them; moving m_read up would hand it uninitialised members.
TradeAccountInfoManager::TradeAccountInfoManager(LocalStore *store, StoreRetryPace::Pauses pauses)
    : m_store(store ? store : LocalStore::instance())
    , m_answers(new PostedCalls(this))
    , m_read({tr("交易账户"), tr("不会列出，也不能启动"), tr("新增、修改或删除交易账户"), QString()},
             m_store->retrySetup(pauses),
             [this] { return readTable(); },
             [this](bool unread) {
                 // Told on the manager's thread, where its receivers are.
                 m_answers->post([this, unread] {
                     // The state change goes out before accountsRead, so a receiver of both learns
                     // that the accounts are no longer unread before it lists them.
                     emit storedReadChanged(unread);
                     if (!unread)
                         emit accountsRead();
                 });
             })
{
}

TradeAccountInfoManager::~TradeAccountInfoManager()
{
    // Nothing posted for this manager runs after it, and no try is due.
    m_store->runAndWait([this] { m_read.stop(); });
}

TradeAccountInfoManager *TradeAccountInfoManager::instance()
{
    return SingletonHolder<TradeAccountInfoManager>::get(ExitOrder::TradeAccountInfoManagerPlace);
}

// Only posts the read: on return the list may still be empty or hold what an earlier read left.
void TradeAccountInfoManager::initAccountInfo()
{
    m_store->post(tr("交易账户"), [this] { m_read.start(); });
}

StoredListRead::Outcome TradeAccountInfoManager::readTable()
{
    bool ok = false;
    const QList<CustomAccount> rows = LocalDBManager::instance()->getCustomAccount(&ok);
    // Leaves before anything is assigned, so accountList and m_leftOut keep what they held.
    if (!ok)
        return StoredListRead::Outcome::Failed;
    // Both lists are built in locals, without the lock, and swapped in together at the end, so a
    // reader sees either the old pair or the new one. With rows 3 and 7 for one account, 3 is
    // listed and 7 yields an entry in leftOut.
    QList<AccountModel> accounts;
    QList<QPair<QString, QString>> leftOut;
    for (const CustomAccount &row : rows) {
        const AccountModel account = fromRow(row);
        const int kept = indexOfOther(accounts, account);
        if (kept < 0) {
            accounts.append(account);
            continue;
        }
        // The row stays as it is: nothing stored is lost, and the one kept
        // is the one every earlier start listed first.
        const QString words = tr("账户%1在本地数据库中保存了不止一条（同一用户、同一服务器）：只列出并使用编号%2的一条，"
                                 "编号%3的一条未列出，不会启动")
                                  .arg(account.accountName)
                                  .arg(accounts.at(kept).id)
                                  .arg(account.id);
        LOG(ERROR) << words;
        leftOut.append({account.mainAccountName, words});
    }
    std::lock_guard<std::mutex> lock(accountMutex);
    accountList = accounts;
    m_leftOut = leftOut;
    return StoredListRead::Outcome::Read;
}

void TradeAccountInfoManager::onStore(const QString &which, LocalStore::ChangeBody change, Answer answer)
{
    m_store->change({tr("交易账户"), which, &m_read}, std::move(change), m_answers->poster(),
                    [answer](const LocalStore::Change &done) { answer(done.stored, done.words, done.id); });
}

// The account is captured by value because the change runs later on the store thread, when the
// caller's object may be gone. If the add fails, the id reported is the one the caller passed in.
void TradeAccountInfoManager::addAccountInfo(const AccountModel &account, Answer answer)
{
    onStore(
        addedText(account),
        [this, account](QString *refusal, qint64 *id) {
            AccountModel added = account;
            const bool stored = addAccountInfo(&added, refusal);
            *id = added.id;
            return stored;
        },
        std::move(answer));
}

// The merge is done when the change runs, not when it is posted. Say the stored ratio is 1 and a
// change to ratio 2 is queued, followed by a Selected change whose copy still says 1: the second
// finds 2 in the list, keeps it, and writes only its tick.
void TradeAccountInfoManager::updateAccountInfo(const AccountModel &account, unsigned fields, Answer answer)
{
    onStore(
        changedText(account),
        [this, account, fields](QString *refusal, qint64 *id) {
            *id = account.id;
            // The block below ends before updateAccountInfo is called, because that locks
            // accountMutex itself and a std::mutex must not be locked twice by one thread.
            AccountModel merged = account;
            {
                // The store thread alone changes the list: the entry holds
                // until the write below.
                std::lock_guard<std::mutex> lock(accountMutex);
                const int index = indexOfId(accountList, account.id);
                if (index >= 0)
                    merged = withFields(accountList.at(index), account, fields);
            }
            // An unread list and an unknown account are refused by the
            // change itself.
            return updateAccountInfo(merged, refusal);
        },
        std::move(answer));
}

// Login picks the whole starting copy, then the three separate fields are each set again by their
// own flag. With Login alone, broker, name and password come from changed while selected, ratio
// and memo stay as in base. A field newly added to AccountModel therefore falls under Login unless
// it gets a line here.
AccountModel TradeAccountInfoManager::withFields(const AccountModel &base, const AccountModel &changed,
                                                 unsigned fields)
{
    AccountModel merged = (fields & Login) ? changed : base;
    merged.selected = (fields & Selected) ? changed.selected : base.selected;
    merged.ratio = (fields & Ratio) ? changed.ratio : base.ratio;
    merged.memo = (fields & SettlementMonth) ? changed.memo : base.memo;
    return merged;
}

void TradeAccountInfoManager::deleteAccountInfo(qint64 id, Answer answer)
{
    onStore(
        deletedText(id),
        [this, id](QString *refusal, qint64 *deleted) {
            *deleted = id;
            return deleteAccountInfo(id, refusal);
        },
        std::move(answer));
}

// The three texts serve both as the name of the posted change and in the refusal while the
// accounts are unread, so both overloads of a change word it alike.
QString TradeAccountInfoManager::addedText(const AccountModel &account)
{
    return tr("新增账户%1").arg(account.accountName);
}

QString TradeAccountInfoManager::changedText(const AccountModel &account)
{
    return tr("修改账户%1").arg(account.accountName);
}

QString TradeAccountInfoManager::deletedText(qint64 id)
{
    return tr("删除账户(编号%1)").arg(id);
}

QString TradeAccountInfoManager::noticeFor(const QString &mainAccountName) const
{
    // Comes first, since m_leftOut is filled only by a read that succeeded and says nothing about
    // a table still unread.
    if (m_read.unread())
        return m_read.notLoadedText() + tr("：读出后自动列出");
    QStringList words;
    std::lock_guard<std::mutex> lock(accountMutex);
    for (const auto &left : m_leftOut) {
        if (mainAccountName.isEmpty() || left.first == mainAccountName)
            words.append(left.second);
    }
    return words.join(QLatin1Char('\n'));
}

// Called with accountMutex held, so it must not take that lock. It returns false so that a caller
// can log, pass on the words and fail in one statement.
bool TradeAccountInfoManager::refuse(const QString &words, QString *refusal)
{
    LOG(ERROR) << words;
    if (refusal)
        *refusal = words;
    return false;
}

QList<AccountModel> TradeAccountInfoManager::getAccountInfoList(const QString &mainAccountName)
{
    // Held until the returned copy is made. QList shares its data until one side writes, so later
    // changes of the list do not show in the caller's copy.
    std::lock_guard<std::mutex> lock(accountMutex);
    if (mainAccountName.isEmpty())
        return accountList;
    QList<AccountModel> accounts;
    // qAsConst keeps the loop from detaching accountList, which would copy it whole while an
    // earlier caller still shares its data.
    for (const AccountModel &account : qAsConst(accountList)) {
        if (account.mainAccountName == mainAccountName)
            accounts.append(account);
    }
    return accounts;
}

// Order matters: the duplicate check, then the insert without the lock, then the append. A failed
// insert returns before *account or the list is touched.
bool TradeAccountInfoManager::addAccountInfo(AccountModel *account, QString *refusal)
{
    if (!account) {
        LOG(ERROR) << QStringLiteral("往数据库添加账号信息时发生了错误：账号数据为空");
        return false;
    }
    if (m_read.refuses(addedText(*account), refusal))
        return false;
    {
        // Added on the store thread alone, so no other add comes between
        // this look and the append below.
        std::lock_guard<std::mutex> lock(accountMutex);
        const int stored = indexOfOther(accountList, *account);
        if (stored >= 0)
            return refuse(tr("账户%1已保存（编号%2），不能重复添加").arg(account->accountName).arg(accountList.at(stored).id),
                          refusal);
    }
    CustomAccount row = toRow(*account);
    // An id the caller brought along is dropped; the insert puts the new row's id into row, and it
    // is copied back from there.
    row.id = 0;
    if (!LocalDBManager::instance()->insertCustomAccount(&row)) {
        LOG(ERROR) << QStringLiteral("往数据库添加账号信息时发生了错误");
        return false;
    }
    account->id = row.id;
    std::lock_guard<std::mutex> lock(accountMutex);
    accountList.append(*account);
    return true;
}

// The written row is the full account as given, so a caller must pass every field filled in, not
// just the changed ones; the overload with fields does this by merging first.
bool TradeAccountInfoManager::updateAccountInfo(const AccountModel &account, QString *refusal)
{
    if (m_read.refuses(changedText(account), refusal))
        return false;
    {
        // The store thread alone changes the list: what is looked at here
        // holds until the change below.
        std::lock_guard<std::mutex> lock(accountMutex);
        if (indexOfId(accountList, account.id) < 0) {
            LOG(ERROR) << QStringLiteral("未能找到id为%1的对应的账户数据，无法修改").arg(account.id);
            return false;
        }
        // An account with id 5 that keeps its user, broker and number passes; one changed to those
        // of entry 9 is refused with 9 in the words.
        const int other = indexOfOther(accountList, account);
        if (other >= 0)
            return refuse(tr("账户%1已保存（编号%2），不能改为同一账户").arg(account.accountName).arg(accountList.at(other).id),
                          refusal);
    }
    if (!LocalDBManager::instance()->updateCustomAccount(toRow(account))) {
        LOG(ERROR) << QStringLiteral("往数据库保存账户信息时发生了错误");
        return false;
    }
    std::lock_guard<std::mutex> lock(accountMutex);
    // Looked up again because the lock was released for the write. It cannot be -1 while the list
    // changes on the store thread alone; a change from another thread would break the indexing
    // below.
    const int index = indexOfId(accountList, account.id);
    accountList[index] = account;
    // A password entered again replaces the one that could not be read.
    if (!account.password.isEmpty())
        accountList[index].passwordNeeded = false;
    return true;
}

// A row that readTable left out as a duplicate is not in the list, so its id is refused here as
// unknown and the row stays stored.
bool TradeAccountInfoManager::deleteAccountInfo(qint64 id, QString *refusal)
{
    if (m_read.refuses(deletedText(id), refusal))
        return false;
    {
        std::lock_guard<std::mutex> lock(accountMutex);
        if (indexOfId(accountList, id) < 0) {
            LOG(ERROR) << QStringLiteral("未能找到id为%1的对应的账户数据，无法删除").arg(id);
            return false;
        }
    }
    // Only the id is filled in, as it is all that is known here of the row to delete.
    CustomAccount row;
    row.id = static_cast<int>(id);
    if (!LocalDBManager::instance()->deleteCustomAccount(row)) {
        LOG(ERROR) << QStringLiteral("从数据库删除账户信息时发生了错误");
        return false;
    }
    std::lock_guard<std::mutex> lock(accountMutex);
    // The check above found this id and nothing else removes entries in between, so removeAt gets
    // a valid index. The entry goes last, so a failed delete leaves the account listed.
    accountList.removeAt(indexOfId(accountList, id));
    return true;
}
