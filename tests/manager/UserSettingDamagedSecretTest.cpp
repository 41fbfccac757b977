#include "manager/UserSettingManager.h"

#include "support/CaseName.h"
#include "support/LogCapture.h"
#include "support/QtIniFormat.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// A stored settings file with one remembered secret, written by this client
// or through Qt's own format by an older one (quoted when its base64 ends in
// '=', bare otherwise), and the secret's length in characters: 2, 5, 8, 11
// and 14 ASCII characters give base64 without '='.
struct StoredSecretCase
{
    const char *name;
    const char *secretName;
    int length;
    bool writtenByQt;
};

const StoredSecretCase kCases[] = {
    {"password of 1 character", UserSettingManager::kLoginPassword, 1, false},
    {"password of 2 characters", UserSettingManager::kLoginPassword, 2, false},
    {"password of 5 characters", UserSettingManager::kLoginPassword, 5, false},
    {"password of 8 characters", UserSettingManager::kLoginPassword, 8, false},
    {"password of 11 characters", UserSettingManager::kLoginPassword, 11, false},
    {"password of 14 characters", UserSettingManager::kLoginPassword, 14, false},
    {"password of 2 characters in Qt's format", UserSettingManager::kLoginPassword, 2, true},
    {"authentication code of 3 characters in Qt's format", UserSettingManager::kLoginAuthCode, 3, true},
};

void PrintTo(const StoredSecretCase &storedCase, std::ostream *out)
{
    *out << storedCase.name;
}

const QString kAccount = QLatin1String(UserSettingManager::kLoginAccount);

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
           && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

class StoredSecretTest : public ::testing::TestWithParam<StoredSecretCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        secretName = QLatin1String(GetParam().secretName);
        secret = QStringLiteral("Pw9-xK3!qZ7_mR2#aT5&").repeated(2).left(GetParam().length);
        const QString first = dir.filePath(QStringLiteral("first.ini"));
        QByteArray stored;
        {
            UserSettingManager manager(first);
            ASSERT_TRUE(manager.setLoginValue(kAccount, QStringLiteral("880001")));
            ASSERT_TRUE(manager.setLoginValue(secretName, secret));
            ASSERT_TRUE(manager.setLoginValue(UserSettingManager::kLoginProductInfo, QStringLiteral("vk")));
            stored = manager.settings->value(secretName).toByteArray();
            keyFile = manager.keyFileName();
        }
        genuine = GetParam().writtenByQt
                      ? qt.written({{kAccount, QStringLiteral("880001")},
                                    {secretName, QString::fromLatin1(stored)},
                                    {QLatin1String(UserSettingManager::kLoginProductInfo), QStringLiteral("vk")}})
                      : fileText(first);
        valueBegin = genuine.indexOf('\n' + secretName.toLatin1() + '=') + secretName.size() + 2;
        valueEnd = genuine.indexOf('\n', valueBegin);
        prefixBegin = valueBegin + (genuine.at(valueBegin) == '"' ? 1 : 0);
        ASSERT_EQ(genuine.mid(prefixBegin, 5), QByteArray("aes2:")) << genuine.constData();
        // Qt quotes a value with a '='; this client writes every secret bare.
        const bool quoted = GetParam().writtenByQt && stored.endsWith('=');
        ASSERT_EQ(genuine.mid(valueBegin, valueEnd - valueBegin), quoted ? '"' + stored + '"' : stored);
    }

    // The text as a settings file of a name not used before (QtIniFormat
    // says why), with the key file beside it.
    QString storedFile(const QByteArray &text)
    {
        const QString path = dir.filePath(QStringLiteral("user-%1.ini").arg(++files));
        QFile::remove(path + QStringLiteral(".key"));
        if (!writeFile(path, text) || !QFile::copy(keyFile, path + QStringLiteral(".key")))
            return QString();
        return path;
    }

    // What goes wrong with the file damaged at one byte, "" when nothing.
    std::string damagedAt(int at, char byte)
    {
        QByteArray damaged = genuine;
        damaged[at] = byte;
        const QByteArray value = damaged.mid(valueBegin, valueEnd - valueBegin);
        const QString path = storedFile(damaged);
        if (path.isEmpty())
            return "no file";
        {
            UserSettingManager manager(path);
            LogCapture log;
            if (manager.loginValue(secretName, QStringLiteral("none")) != QStringLiteral("none"))
                return "read as " + manager.loginValue(secretName).toString().toStdString();
            if (log.countAt(secretName, LogCapture::Error) != 1 || log.messages().size() != 1)
                return "logged " + log.messages().join(QLatin1Char('|')).toStdString();
            if (manager.loginValue(kAccount) != QStringLiteral("880001"))
                return "account lost";
            manager.setLoginValue(kAccount, QStringLiteral("880002"));
        }
        QByteArray after = fileText(path);
        const QByteArray line = '\n' + secretName.toLatin1() + '=' + value + '\n';
        if (!after.contains(line))
            return "not kept: " + after.toPercentEncoding().toStdString();
        after.replace(line, '\n' + secretName.toLatin1() + '=' + genuine.mid(valueBegin, valueEnd - valueBegin) + '\n');
        UserSettingManager repaired(storedFile(after));
        if (repaired.loginValue(secretName) != secret || repaired.loginValue(kAccount) != QStringLiteral("880002"))
            return "not read once repaired";
        return std::string();
    }

    QTemporaryDir dir;
    QtIniFormat qt{dir.path()};
    QString secretName;
    QString secret;
    QString keyFile;
    QByteArray genuine;
    int valueBegin = 0;
    int valueEnd = 0;
    int prefixBegin = 0;
    int files = 0;
};

// Every byte at every place of the "aes2:" prefix in the stored file: the
// secret reads as not remembered, with one ERROR line and never as clear
// text; a later write of another setting keeps its bytes as they were; with
// the byte put back it reads again. The file undamaged reads the secret.
TEST_P(StoredSecretTest, EveryDamagedPrefixByteIsRefusedKeptAndReadOnceRepaired)
{
    {
        UserSettingManager manager(storedFile(genuine));
        EXPECT_EQ(manager.loginValue(secretName), secret);
    }
    QStringList failures;
    for (int place = 0; place < 5; ++place) {
        for (int byte = 0; byte < 256; ++byte) {
            if (char(byte) == genuine.at(prefixBegin + place))
                continue;
            const std::string failure = damagedAt(prefixBegin + place, char(byte));
            if (!failure.empty())
                failures << QStringLiteral("place %1 byte 0x%2: %3").arg(place).arg(byte, 2, 16, QLatin1Char('0'))
                                .arg(QString::fromStdString(failure));
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " of 1275 fail, the first: "
                                    << failures.mid(0, 5).join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryStoredForm, StoredSecretTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StoredSecretCase> &info) {
                             return caseName(info.param.name);
                         });

} // namespace
