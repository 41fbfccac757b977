#include "manager/trade/RiskSettingManager.h"

#include "db/LocalDBManager.h"
#include "db/LocalStore.h"
#include "util/PostedCalls.h"
#include "util/SingletonHolder.h"

#include <easylogging++.h>

#include <QList>
#include <QString>

namespace {
using Setting = std::atomic<int> RiskSettingManager::*;

// One stored row: a count row carries the limit in value1 and the action in
// value2; a window row carries the interval in value1 and has no action.
struct SettingRow
{
    int code;
    Setting value;
    Setting action;
};

const SettingRow kSettingRows[] = {
    {RiskSettingManager::OrderCountCode, &RiskSettingManager::orderCountLimit,
     &RiskSettingManager::orderCountAction},
    {RiskSettingManager::TradeCountCode, &RiskSettingManager::tradeCountLimit,
     &RiskSettingManager::tradeCountAction},
    {RiskSettingManager::CancelCountCode, &RiskSettingManager::cancelCountLimit,
     &RiskSettingManager::cancelCountAction},
    {RiskSettingManager::OpenRepeatCode, &RiskSettingManager::openRepeatInterval, nullptr},
    {RiskSettingManager::CloseRepeatCode, &RiskSettingManager::closeRepeatInterval, nullptr},
    {RiskSettingManager::CancelRepeatCode, &RiskSettingManager::cancelRepeatInterval, nullptr},
};

bool isCountRow(const SettingRow &setting)
{
    return setting.action != nullptr;
}

int defaultValue(const SettingRow &setting)
{
    return isCountRow(setting) ? RiskSettingManager::defaultCountLimit
                               : RiskSettingManager::defaultRepeatInterval;
}

UserPreference newRow(int code)
{
    UserPreference row;
    row.code1 = code;
    row.code2 = 0;
    return row;
}
} // namespace

RiskSettingManager *RiskSettingManager::instance()
{
    return SingletonHolder<RiskSettingManager>::get(ExitOrder::RiskSettingManagerPlace);
}

RiskSettingManager::RiskSettingManager(LocalStore *store, StoreRetryPace::Pauses pauses)
    : m_store(store ? store : LocalStore::instance())
    , m_answers(new PostedCalls(this))
    , m_read({tr("风控设定"), tr("期间按默认设定检查报单（笔数不限，重复报单间隔500毫秒）"), tr("保存风控设定"),
              tr("，按其检查报单")},
             m_store->retrySetup(pauses), [this] { return readRows(); })
{
}

RiskSettingManager::~RiskSettingManager()
{
    // Nothing posted for this manager runs after it, and no try is due.
    m_store->runAndWait([this] { m_read.stop(); });
}

void RiskSettingManager::initRiskSetting()
{
    // What holds until the rows are read, or if they cannot be.
    applyDefaults();
    m_store->post(tr("风控设定"), [this] { m_read.start(); });
}

StoredListRead::Outcome RiskSettingManager::readRows()
{
    Rows rows;
    // The first refusal ends the read: each waits out the busy wait.
    for (const SettingRow &setting : kSettingRows) {
        bool ok = false;
        rows.append(LocalDBManager::instance()->getUserPreference(setting.code, 0, &ok));
        if (!ok)
            return StoredListRead::Outcome::Failed;
    }
    applyRows(rows);
    return StoredListRead::Outcome::Read;
}

QString RiskSettingManager::saveRefusal() const
{
    return m_read.refusal(tr("保存风控设定"));
}

void RiskSettingManager::applyDefaults()
{
    for (const SettingRow &setting : kSettingRows) {
        this->*setting.value = defaultValue(setting);
        if (isCountRow(setting))
            this->*setting.action = defaultCountAction;
    }
}

void RiskSettingManager::applyRows(const Rows &read)
{
    LocalDBManager *db = LocalDBManager::instance();
    for (int i = 0; i < read.size(); ++i) {
        const SettingRow &setting = kSettingRows[i];
        const QList<UserPreference> &rows = read.at(i);
        if (rows.isEmpty()) {
            UserPreference row = newRow(setting.code);
            row.value1 = QString::number(defaultValue(setting));
            if (isCountRow(setting))
                row.value2 = QString::number(defaultCountAction);
            db->insertUserPreference(&row);
            this->*setting.value = defaultValue(setting);
            if (isCountRow(setting))
                this->*setting.action = defaultCountAction;
            continue;
        }

        // Several rows of one code: the first is the setting, the others are
        // left alone.
        UserPreference row = rows.first();
        bool valueOk = false;
        int value = row.value1.toInt(&valueOk, 10);
        bool actionOk = true;
        int action = 0;
        if (isCountRow(setting))
            action = row.value2.toInt(&actionOk, 10);

        if (isCountRow(setting)) {
            // A number outside its range is corrected for this run only and
            // stays stored until the dialog saves; text that is no number at
            // all is rewritten at once.
            if (!valueOk || value < 0) {
                value = defaultCountLimit;
                row.value1 = QString::number(value);
            }
            if (!actionOk || (action != 0 && action != 1)) {
                action = defaultCountAction;
                row.value2 = QString::number(action);
            }
            if (!valueOk || !actionOk) {
                LOG(ERROR) << QStringLiteral("风控设定%1的存储值无法识别，已改写为%2,%3")
                                  .arg(setting.code)
                                  .arg(row.value1, row.value2);
                db->updateUserPreference(row);
            }
            this->*setting.value = value;
            this->*setting.action = action;
        } else {
            // An unreadable window falls back to the default rather than to 0:
            // 0 would silently switch the duplicate guard off.
            if (!valueOk || value < 0) {
                value = defaultRepeatInterval;
                row.value1 = QString::number(value);
                LOG(ERROR) << QStringLiteral("风控设定%1的存储值无法识别，已改写为%2").arg(setting.code).arg(row.value1);
                db->updateUserPreference(row);
            }
            this->*setting.value = value;
        }
    }
}

void RiskSettingManager::saveRiskSetting(Answer answer)
{
    m_store->change(
        {tr("风控设定"), tr("保存风控设定"), &m_read},
        [this](QString *refusal, qint64 *) { return saveRiskSetting(refusal); }, m_answers->poster(),
        [answer](const LocalStore::Change &done) { answer(done.stored, done.words); });
}

bool RiskSettingManager::saveRiskSetting(QString *refusal)
{
    if (m_read.refuses(tr("保存风控设定"), refusal))
        return false;
    LocalDBManager *db = LocalDBManager::instance();
    for (const SettingRow &setting : kSettingRows) {
        bool read = false;
        const QList<UserPreference> rows = db->getUserPreference(setting.code, 0, &read);
        // A row the database refused is no missing row: none is added
        // beside it. The rows after it would wait out the same refusal.
        if (!read)
            return false;
        UserPreference row = rows.isEmpty() ? newRow(setting.code) : rows.first();
        row.value1 = QString::number((this->*setting.value).load());
        if (isCountRow(setting))
            row.value2 = QString::number((this->*setting.action).load());
        // Failures are logged by the database; the values in memory hold.
        if (!(rows.isEmpty() ? db->insertUserPreference(&row) : db->updateUserPreference(row)))
            return false;
    }
    return true;
}
