#include "db/LocalDBManager.h"

#include "LocalDbTest.h"
#include "SqliteFile.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// A stored secret of an account and one place of its "aes2:" prefix.
struct DamagedPlace
{
    const char *secret;
    const char *column;
    int place;
};

void PrintTo(const DamagedPlace &damaged, std::ostream *out)
{
    *out << damaged.secret << " at " << damaged.place;
}

std::vector<DamagedPlace> places()
{
    std::vector<DamagedPlace> all;
    for (int place = 0; place < 5; ++place) {
        all.push_back({"password", "account_password", place});
        all.push_back({"authentication code", "auth_code", place});
    }
    return all;
}

class DamagedStoredSecretTest : public StartedDbTest, public ::testing::WithParamInterface<DamagedPlace>
{
protected:
    // The column's bytes and the type SQLite keeps them as.
    QString stored()
    {
        SqliteFile file(databasePath());
        return file.rows(QStringLiteral("select typeof(%1) || ' ' || hex(%1) from CustomAccount where id = 1")
                             .arg(QLatin1String(GetParam().column)))
            .value(0);
    }

    // The column set to the bytes as text, as a damaged file holds them.
    bool store(const QByteArray &bytes)
    {
        SqliteFile file(databasePath());
        return file
            .exec(QStringLiteral("UPDATE CustomAccount SET %1 = CAST(? AS TEXT) WHERE id = 1").arg(QLatin1String(GetParam().column)),
                  {bytes})
            .isEmpty();
    }

    bool passwordColumn() const { return QLatin1String(GetParam().column) == QLatin1String("account_password"); }

    // What goes wrong with the secret's prefix damaged to the byte, "" when nothing.
    std::string damagedTo(const QByteArray &genuine, char byte)
    {
        QByteArray damaged = genuine;
        damaged[GetParam().place] = byte;
        if (!store(damaged))
            return "not stored";
        const QString before = stored();
        QList<CustomAccount> rows = db()->getCustomAccount();
        if (rows.size() != 1)
            return "no account";
        const bool refused = passwordColumn() ? rows[0].password_unreadable && rows[0].account_password.isEmpty()
                                              : rows[0].auth_code.isEmpty();
        const bool otherRead = passwordColumn() ? rows[0].auth_code == QLatin1String("AUTHCODE0000001")
                                                : rows[0].account_password == QLatin1String("pw-12345");
        if (!refused || !otherRead)
            return "read as " + rows[0].account_password.toStdString() + " / " + rows[0].auth_code.toStdString();
        if (stored() != before)
            return "changed by the read";
        CustomAccount saved = rows[0];
        saved.memo = QStringLiteral("202612");
        if (!db()->updateCustomAccount(saved))
            return "not saved";
        if (stored() != before)
            return "changed by a save to " + stored().toStdString();
        if (!store(genuine))
            return "not repaired";
        rows = db()->getCustomAccount();
        if (rows.value(0).account_password != QLatin1String("pw-12345")
            || rows.value(0).auth_code != QLatin1String("AUTHCODE0000001") || rows.value(0).memo != QLatin1String("202612"))
            return "not read once repaired";
        return std::string();
    }
};

// Every byte at one place of the prefix of a stored password or
// authentication code: the account comes back without the secret, and
// neither the read nor a save without a new one changes a byte of it, bytes
// of no UTF-8 character included; with the byte put back it reads again.
TEST_P(DamagedStoredSecretTest, EveryByteIsRefusedAndKeptThroughASave)
{
    CustomAccount account;
    account.account_name = QStringLiteral("8001");
    account.account_password = QStringLiteral("pw-12345");
    account.auth_code = QStringLiteral("AUTHCODE0000001");
    ASSERT_TRUE(db()->insertCustomAccount(&account));
    QByteArray genuine;
    {
        SqliteFile file(databasePath());
        genuine = file.value(QStringLiteral("select %1 from CustomAccount where id = 1").arg(QLatin1String(GetParam().column)))
                      .toString()
                      .toLatin1();
    }
    ASSERT_TRUE(genuine.startsWith("aes2:"));
    QStringList failures;
    for (int byte = 0; byte < 256; ++byte) {
        if (char(byte) == genuine.at(GetParam().place))
            continue;
        const std::string failure = damagedTo(genuine, char(byte));
        if (!failure.empty())
            failures << QStringLiteral("byte 0x%1: %2").arg(byte, 2, 16, QLatin1Char('0')).arg(QString::fromStdString(failure));
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " of 255 fail, the first: "
                                    << failures.mid(0, 5).join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryPlaceOfThePrefix, DamagedStoredSecretTest, ::testing::ValuesIn(places()),
                         [](const ::testing::TestParamInfo<DamagedPlace> &info) {
                             return caseName(std::string(info.param.secret) + " at " + std::to_string(info.param.place));
                         });

} // namespace
