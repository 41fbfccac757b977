#include "manager/trade/RiskSettingManager.h"

#include "db/LocalDBManager.h"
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

void RiskSettingManager::initRiskSetting()
{
    LocalDBManager *db = LocalDBManager::instance();
    for (const SettingRow &setting : kSettingRows) {
        // A failed query reads as a missing row: the defaults hold and a
        // default row is inserted (its failure is logged by the database).
        const QList<UserPreference> rows = db->getUserPreference(setting.code, 0);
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

void RiskSettingManager::saveRiskSetting()
{
    LocalDBManager *db = LocalDBManager::instance();
    for (const SettingRow &setting : kSettingRows) {
        const QList<UserPreference> rows = db->getUserPreference(setting.code, 0);
        UserPreference row = rows.isEmpty() ? newRow(setting.code) : rows.first();
        row.value1 = QString::number((this->*setting.value).load());
        if (isCountRow(setting))
            row.value2 = QString::number((this->*setting.action).load());
        // Failures are logged by the database; the values in memory hold.
        if (rows.isEmpty())
            db->insertUserPreference(&row);
        else
            db->updateUserPreference(row);
    }
}
