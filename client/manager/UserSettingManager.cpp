/*
 * Keeps login settings in an INI file of Qt's form and the two secret values enciphered in a
 * second file beside it, and moves secrets that stand in the settings file over to the second. A
 * read takes a snapshot (Stored) without locks, and takes them only when the snapshot shows work
 * to do and they are free at once. A save waits for the locks, reads and tidies, refuses if the
 * settings cannot be relied on, then writes both files in an order that can be undone. The
 * snapshot is handed from step to step, and a settings write starts from the bytes it holds, so it
 * has to match the file after each write. Writes of either file belong under the locks.
 */
#include "manager/UserSettingManager.h"

#include "manager/UserSettingAccess.h"
#include "manager/UserSettingSaveThread.h"
#include "manager/UserSettingSecret.h"
#include "util/ExitOrder.h"
#include "util/GuiThreadAffinity.h"
#include "util/PostedCalls.h"
#include "util/QtIniText.h"
#include "util/SecretCipher.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimeZone>

#include <easylogging++.h>

#include <algorithm>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Set by the first instance() call and cleared by releaseInstance(); a call of instance() after
// that builds a new object and registers its teardown again.
UserSettingManager *g_userSettingManager = nullptr;

// Part of the default path: with another text here the client looks for another settings file, and
// so for other secrets and key files too, since their names are derived from it.
const char *const kOrganisation = "FuturesVorbek";
// A secrets file is a few lines; anything larger is not one.
constexpr qint64 kMaxSecretsBytes = 64 * 1024;
// Far beyond any settings file of the login dialogs.
constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;

// The names readStored() looks for in the settings file. isSecretValue() holds the same two, and
// the lists must agree: a name only there would be saved to the secrets file, yet never taken out
// of the settings file. The constants are defined further down, but as pointers to literals they
// are set before any dynamic initialization, so no null is copied here.
const char *const kSecretNames[] = {UserSettingManager::kLoginPassword, UserSettingManager::kLoginAuthCode};

// Qt's writer fails (it crashes) on a time whose zone its reading could not
// make out, from a damaged "@DateTime(…)".
bool writableByQt(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QDateTime: {
        const QDateTime time = value.toDateTime();
        // Only a time tied to a named zone can carry an invalid one; local, UTC and fixed-offset
        // times pass without the zone being asked for.
        return time.timeSpec() != Qt::TimeZone || time.timeZone().isValid();
    }
    case QMetaType::QVariantList: {
        const QVariantList items = value.toList();
        // Containers are searched to any depth through this same function, so one bad time inside
        // a list in a map makes the whole value unwritable. An empty container passes.
        return std::all_of(items.cbegin(), items.cend(), writableByQt);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap items = value.toMap();
        return std::all_of(items.cbegin(), items.cend(), writableByQt);
    }
    default:
        return true;
    }
}

// The path Qt gives the settings: the user's in its configuration folder,
// or the one given. Found as Qt finds it (QStandardPaths on this platform),
// not by a QSettings, which reads the file as it is made (and waits for good
// on a FIFO there).
QString settingsPathOf(const QString &given)
{
    // Made absolute once, at construction, so that a later change of the working directory does
    // not move the settings or the files named after them.
    if (!given.isEmpty())
        return QFileInfo(given).absoluteFilePath();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
           + QLatin1String(kOrganisation) + QStringLiteral(".ini");
}

// The keys Qt read that may be a secret's line a hand changed.
QStringList lookalikesIn(const QVariantMap &settings)
{
    QStringList keys;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        if (UserSettingSecrets::mayBeSecretName(it.key()))
            keys << it.key();
    }
    return keys;
}

// Whether a secret is remembered: a value other than an empty text.
bool holdsSecret(const QVariantMap &secrets)
{
    // A value that is no text (a list, say, from a damaged line) counts as a secret even though it
    // may not be readable, so that takeBackCandidate() does not treat the file as empty. A
    // password of "" alone gives false.
    return std::any_of(secrets.cbegin(), secrets.cend(), [](const QVariant &value) {
        return value.userType() != QMetaType::QString || !value.toString().isEmpty();
    });
}

// A value Qt read that stands in the secrets file's one form, as its bytes.
bool storedForm(const QVariant &value, QByteArray *stored)
{
    if (value.userType() != QMetaType::QString)
        return false;
    const QString text = value.toString();
    const QByteArray bytes = text.toLatin1();
    // toLatin1() replaces characters it cannot hold, so the text is turned back and compared: a
    // value with such a character is rejected instead of being altered unnoticed. On false,
    // *stored is left as it was.
    if (QString::fromLatin1(bytes) != text || !UserSettingSecrets::isStorable(bytes))
        return false;
    *stored = bytes;
    return true;
}

// The modification time in whole milliseconds, or -1 when the file cannot be examined, which
// stampLaterThan() takes as having no earlier version. For 5 s and 7,900,000 ns the result is
// 5007.
qint64 modifiedMsOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

// Raises the file's time to one millisecond past the earlier version's when it is not later
// already, which also covers a system clock set back between two writes. A time that is later
// already stays as the system set it.
void stampLaterThan(const QString &path, qint64 before)
{
    if (before < 0 || modifiedMsOf(path) > before)
        return;
    // With before = 5007, later is 5008, set as 5 s and 8,000,000 ns. UTIME_OMIT leaves the access
    // time alone.
    const qint64 later = before + 1;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(later / 1000), long(later % 1000) * 1000000}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

// Replaces the file with the text; also true when only forcing the folder to
// disk failed and the file is the new one (logged).
bool replaced(PrivateFile file, const QByteArray &text, QString *error)
{
    if (file.replace(text, error))
        return true;
    // The second read gets its own error text so that the reason replace() gave is still in *error
    // for the log and for callers. *error can therefore be filled although the result is true: go
    // by the result, not by the text.
    QByteArray stands;
    QString unused;
    if (file.read(&stands, &unused) != PrivateFile::Read::Found || stands != text)
        return false;
    LOG(ERROR) << QStringLiteral("文件%1已写入，但未能确保写入磁盘:%2").arg(file.path(), *error);
    return true;
}

} // namespace

// These texts are the keys as they stand in users' files. Change one, and what was saved under the
// old key reads as absent.
const char *const UserSettingManager::kLoginBrokerId = "login_Brokerid";
const char *const UserSettingManager::kLoginSingleAccountBrokerId = "login_SingleAccount_Brokerid";
// Read as a number: 1 is what takeBackCandidate() asks for before it restores secrets, and
// storeTogether() puts 0 here while the two files are changed one after the other.
const char *const UserSettingManager::kSaveLoginSingleAccountPassword = "save_login_singleaccount_password";
const char *const UserSettingManager::kLoginAccount = "login_account";
const char *const UserSettingManager::kLoginPassword = "login_password_1";
const char *const UserSettingManager::kLoginAppId = "login_appid";
const char *const UserSettingManager::kLoginAuthCode = "login_authcode";
const char *const UserSettingManager::kLoginProductInfo = "login_productInfo";

UserSettingManager *UserSettingManager::instance()
{
    if (!g_userSettingManager) {
        g_userSettingManager = new UserSettingManager;
        GuiThreadAffinity::adopt(g_userSettingManager);
        // The second callback tests the pointer instead of calling instance(), which would build a
        // new manager during exit if the first had been released.
        ExitOrder::registerTeardown(ExitOrder::UserSettingManagerPlace, &UserSettingManager::releaseInstance, [] {
            if (g_userSettingManager)
                g_userSettingManager->stopSaves();
        });
    }
    return g_userSettingManager;
}

void UserSettingManager::releaseInstance()
{
    delete g_userSettingManager;
    g_userSettingManager = nullptr;
}

UserSettingManager::UserSettingManager(const QString &settingsFile, QObject *parent)
    : UserSettingManager(settingsFile, PrivateFile::Faults(), parent)
{
}

UserSettingManager::UserSettingManager(const QString &settingsFile, PrivateFile::Faults faults, QObject *parent)
    : QObject(parent)
    , m_fileName(settingsPathOf(settingsFile))
    , m_faults(std::move(faults))
    , m_saves(std::make_unique<UserSettingSaveThread>())
    , m_answers(new PostedCalls(this))
{
    // The key file's name comes from m_fileName, so that has to be set by now. The cipher is made
    // before the copies, which are handed its bare pointer.
    m_cipher = std::make_unique<SecretCipher>(keyFileName());
    m_copies = std::make_unique<UserSettingCopies>(m_cipher.get(), m_faults);
}

UserSettingManager::~UserSettingManager()
{
    // Posted saves work on this object and its cipher and copies, so they are stopped while those
    // members still exist. After an orderly exit this is the second stop, the teardown callback
    // having called stopSaves() too.
    stopSaves();
}

void UserSettingManager::stopSaves()
{
    m_saves->stop();
}

// Merges by account id and only in memory: a known account gets the new name, delay and delay
// type, an unknown one is appended, and accounts missing from the argument stay as they are. If
// one id occurs twice in the argument, the later entry wins, since the search also sees what was
// just appended.
void UserSettingManager::setUserOrderInsertOption(const QList<OrderInsertOption> &options)
{
    for (const OrderInsertOption &option : options) {
        auto stored = std::find_if(orderInsertOptions.begin(), orderInsertOptions.end(),
                                   [&option](const OrderInsertOption &candidate) {
                                       return candidate.accountId == option.accountId;
                                   });
        if (stored == orderInsertOptions.end()) {
            orderInsertOptions.append(option);
            continue;
        }
        if (stored->accountName != option.accountName) {
            LOG(ERROR) << QStringLiteral("原有的orderinsertoption的accountname：%1与现有的：%2不匹配！")
                                  .arg(stored->accountName, option.accountName);
            stored->accountName = option.accountName;
        }
        stored->delay = option.delay;
        stored->delayType = option.delayType;
    }
}

// Decides which file a name belongs to. The comparison is exact, case included, so a name
// differing only in case is handled as an ordinary setting.
bool UserSettingManager::isSecretValue(const QString &name)
{
    return name == QLatin1String(kLoginPassword) || name == QLatin1String(kLoginAuthCode);
}

QString UserSettingManager::fileName() const
{
    return m_fileName;
}

// Built on the path as given, not on the target of a link: if a.ini links to b.ini, settings are
// written to b.ini while the secrets stay in a.ini.secrets. The key file's name follows the same
// rule.
QString UserSettingManager::secretsFileName() const
{
    return fileName() + QStringLiteral(".secrets");
}

QString UserSettingManager::keyFileName() const
{
    return fileName() + QStringLiteral(".key");
}

QString UserSettingManager::lockFileName() const
{
    return fileName() + QStringLiteral(".write.lock");
}

PrivateFile UserSettingManager::secretsFile() const
{
    return PrivateFile(secretsFileName(), kMaxSecretsBytes, m_faults);
}

PrivateFile UserSettingManager::settingsFile() const
{
    // Qt reads and writes the file a link names, and so is it here.
    const QFileInfo info(fileName());
    // Looked up anew at each call, so a link changed meanwhile is followed. canonicalFilePath() is
    // empty for a link that leads nowhere, and then the link's own path is used.
    const QString target = info.isSymLink() ? info.canonicalFilePath() : QString();
    return PrivateFile(target.isEmpty() ? fileName() : target, kMaxSettingsBytes, m_faults);
}

// An object comes back even when the locks could not be had, so a caller has to ask locked()
// before it writes. The locks belong to the returned object, which must be kept for as long as the
// snapshot read under it is in use.
std::unique_ptr<UserSettingAccess> UserSettingManager::lockFiles(int waitMs)
{
    return std::make_unique<UserSettingAccess>(fileName(), waitMs, &m_state,
                                               [this](const QStringList &texts) { tellAfter(texts); });
}

// The state of both files for one call. readStored() fills all but the values; tidySecrets() fills
// those, and the steps that write bring the fields up to date for the step after them.
struct UserSettingManager::Stored
{
    // The settings file as Qt reads it, an older client's secrets included,
    // and its bytes.
    QVariantMap settings;
    // The next settings write is worked out from these bytes, not from the file, so
    // writeSettings() replaces them after each success.
    QByteArray settingsText;
    // Why a settings file that is there cannot be read; empty when it can.
    QString settingsUnreadable;
    // Why Qt's reader could not be handed it this time (no fault of the
    // file's); empty when it could.
    QString settingsNotReadNow;
    // The secrets file: whether it is there, its bytes, what Qt reads of them.
    PrivateFile::Read secretsFound = PrivateFile::Read::Missing;
    // Compared with the one form to tell whether the file needs rewriting, and the bytes that are
    // kept aside when it is damaged.
    QByteArray secretsText;
    QString secretsError;
    UserSettingSecrets::Read secrets;
    // Set when the bytes were read but could not be handed to Qt's reader. That is no damage: the
    // file is neither moved nor rewritten, and a later call tries again.
    QString secretsNotReadNow;
    // The keys of either file that may be a secret's line a hand changed.
    QStringList settingsLookalikes;
    QStringList secretsLookalikes;
    // The secrets in the one form, once judged under the locks: what a
    // write of the secrets file starts from.
    UserSettingSecrets::Values values;
    // Why the secrets file must not be written now (it holds what could
    // neither be read nor kept aside, or it was not read): written over, its
    // bytes would be lost. Empty when it may be.
    QString secretsBlocked;
    // Secrets an older client left in the settings file, as Qt reads them.
    QVariantMap older;
    // The set-aside secrets file whose secrets the live one may take back.
    QString takeBackFrom;
};

UserSettingManager::Stored UserSettingManager::readForCall()
{
    Stored stored = readStored();
    if (!needsTidy(stored))
        return stored;
    // Never waited for: a read goes on with what stands, and the work is
    // left for a later call.
    const std::unique_ptr<UserSettingAccess> held = lockFiles(0);
    if (!held->locked())
        return stored;
    // Another process may have tidied or saved between the first read and the lock, so that
    // snapshot is dropped. Working from it could undo what the other wrote.
    stored = readStored();
    tidy(held.get(), &stored);
    return stored;
}

// Reads both files without needing the locks and changes no contents; the one thing it may alter
// is the access rights of a secrets file that others can read. Failures are recorded in the
// snapshot rather than returned, and the callers decide what each one forbids.
UserSettingManager::Stored UserSettingManager::readStored()
{
    Stored stored;
    QString error;
    const PrivateFile::Read settingsFound = settingsFile().read(&stored.settingsText, &error);
    QtIniText::Read byQt;
    if (settingsFound == PrivateFile::Read::Found) {
        if (QtIniText::read(stored.settingsText, &byQt, &error))
            stored.settings = byQt.settings;
        else
            stored.settingsNotReadNow = error;
    } else if (settingsFound != PrivateFile::Read::Missing && QFileInfo(fileName()).exists()) {
        // Kept apart from a missing file because a save must be refused here, while a missing file
        // simply means no settings yet. A link that leads nowhere does not exist to QFileInfo and
        // so counts as missing.
        stored.settingsUnreadable = error;
    }
    // The secrets are copied out, not removed: stored.settings still mirrors the file, and
    // takeOlderSecrets() removes them on disk.
    for (const char *name : kSecretNames) {
        if (stored.settings.contains(QLatin1String(name)))
            stored.older.insert(QLatin1String(name), stored.settings.value(QLatin1String(name)));
    }
    stored.settingsLookalikes = lookalikesIn(stored.settings);
    PrivateFile secrets = secretsFile();
    bool narrowed = false;
    stored.secretsFound = secrets.readOwnerOnly(&stored.secretsText, &stored.secretsError, &narrowed);
    if (narrowed)
        LOG(ERROR) << QStringLiteral("保存密码的文件%1可被其他用户读取，已改为仅所有者可读写").arg(secrets.path());
    if (stored.secretsFound == PrivateFile::Read::Found
        && !UserSettingSecrets::read(stored.secretsText, &stored.secrets, &stored.secretsNotReadNow)) {
        stored.secretsBlocked = QStringLiteral("保存密码的文件%1这次未能读取").arg(secrets.path());
    }
    stored.secretsLookalikes = lookalikesIn(stored.secrets.others);
    // Has to come last, as it weighs the older secrets, both not-read reasons, the secrets and the
    // flag filled in above.
    stored.takeBackFrom = takeBackCandidate(stored);
    return stored;
}

// Names the newest set-aside file when secrets are marked as remembered but the live file holds
// none. With the flag at 1, a live password of "" and a whole set-aside file holding a readable
// one, that file's path is returned. With the flag at 0, as during a save of both files, nothing
// is, so secrets given up do not come back. It only looks; takeBack() does the writing.
QString UserSettingManager::takeBackCandidate(const Stored &stored)
{
    if (!stored.older.isEmpty() || !stored.secretsNotReadNow.isEmpty() || !stored.settingsNotReadNow.isEmpty()
        || stored.secretsFound == PrivateFile::Read::Unreadable || holdsSecret(stored.secrets.secrets)
        || stored.settings.value(QLatin1String(kSaveLoginSingleAccountPassword)).toInt() != 1)
        return QString();
    const QString newest = m_copies->newestAside(secretsFile());
    if (newest.isEmpty())
        return QString();
    QByteArray text;
    QString error;
    UserSettingSecrets::Read aside;
    if (PrivateFile(newest, kMaxSecretsBytes, m_faults).read(&text, &error) != PrivateFile::Read::Found
        || !UserSettingSecrets::read(text, &aside, &error) || !aside.whole || !holdsSecret(aside.secrets))
        return QString();
    // One value that cannot be judged rules out the whole file, so a password is not restored
    // without the code that stood beside it.
    for (const QVariant &value : qAsConst(aside.secrets)) {
        QString plain;
        if (UserSettingSecret::judge(value, *m_cipher, &plain) == UserSettingSecret::Stored::Neither)
            return QString();
    }
    return newest;
}

// Tells without writing whether tidy() would have something to do. A secrets file already in its
// one form composes to the same bytes and gives false, which is why ordinary reads take no lock.
// Unreadable gives true, so each read tries again to move the file aside.
bool UserSettingManager::needsTidy(const Stored &stored) const
{
    if (!stored.older.isEmpty() || stored.secretsFound == PrivateFile::Read::Unreadable
        || !stored.takeBackFrom.isEmpty())
        return true;
    if (stored.secretsFound == PrivateFile::Read::Missing || !stored.secretsNotReadNow.isEmpty())
        return false;
    UserSettingSecrets::Values values;
    for (auto it = stored.secrets.secrets.cbegin(); it != stored.secrets.secrets.cend(); ++it) {
        if (!storedForm(it.value(), &values[it.key()]))
            return true;
    }
    QByteArray text;
    QString error;
    bool keepsAll = true;
    if (!stored.secrets.whole)
        return true;
    // Qt's writer not handed the text this time: nothing can be done now.
    return UserSettingSecrets::text(values, stored.secrets, &text, &error, QStringList(), &keepsAll)
           && (!keepsAll || text != stored.secretsText);
}

void UserSettingManager::tidy(UserSettingAccess *access, Stored *stored)
{
    // First, because both later steps start from stored->values, which this one fills. At most one
    // of the two then acts: a file to take back from is only named when the settings file holds no
    // older secrets.
    tidySecrets(access, stored);
    takeBack(access, stored);
    if (!stored->older.isEmpty())
        takeOlderSecrets(access, stored);
}

void UserSettingManager::moveSecretsAside(UserSettingAccess *access, Stored *stored)
{
    // Never read in part nor written over: repaired by hand, it may read again.
    PrivateFile file = secretsFile();
    QString aside;
    QString asideError;
    if (!file.moveAside(&aside, &asideError)) {
        // The file stays marked unreadable, so its bytes are still there and this reason stops
        // every later write of secrets in the call.
        stored->secretsBlocked = QStringLiteral("保存密码的文件%1无法改写").arg(file.path());
        access->notify(QStringLiteral("保存密码的文件%1无法读取（%2），也无法移开（%3），其中的密码和认证码按未保存处理，"
                                      "移开之前不保存密码和认证码")
                           .arg(file.path(), stored->secretsError, asideError));
        return;
    }
    access->notify(QStringLiteral("保存密码的文件%1无法读取（%2），已整个移至%3，其中的密码和认证码按未保存处理")
                       .arg(file.path(), stored->secretsError, aside));
    // From here the call goes on as if there had been no secrets file, and a save may create a new
    // one.
    stored->secretsFound = PrivateFile::Read::Missing;
    stored->secrets = UserSettingSecrets::Read();
}

// Brings the secrets to the one form in stored->values and then the file to match. The values are
// filled even when the file cannot be rewritten, so a save can still build on them, unless
// secretsBlocked says that the file must stand.
void UserSettingManager::tidySecrets(UserSettingAccess *access, Stored *stored)
{
    if (!stored->secretsNotReadNow.isEmpty())
        return;
    if (stored->secretsFound == PrivateFile::Read::Unreadable) {
        moveSecretsAside(access, stored);
        return;
    }
    QStringList kept;
    for (auto it = stored->secrets.secrets.cbegin(); it != stored->secrets.secrets.cend(); ++it) {
        QByteArray value;
        QString plain;
        // One of the cipher's form stays as it is, read by a key or not.
        const Judged judged =
            storedForm(it.value(), &value) ? Judged::Kept : judgeSecret(it.key(), it.value(), &value, &plain);
        // Such a value is left out of the rewritten file. It counts as damage below, so the
        // original is kept beside before it goes.
        if (judged == Judged::Neither)
            kept << it.key();
        else if (judged == Judged::NoKey)
            stored->secretsBlocked = QStringLiteral("保存密码的文件%1中的%2无法加密").arg(secretsFileName(), it.key());
        else
            stored->values.insert(it.key(), value);
    }
    // A value that could not be enciphered blocks here, before anything is composed: rewriting now
    // would drop it, since it is missing from stored->values.
    if (stored->secretsFound == PrivateFile::Read::Missing || !stored->secretsBlocked.isEmpty())
        return;
    PrivateFile file = secretsFile();
    QByteArray text;
    QString error;
    bool keepsAll = true;
    if (!UserSettingSecrets::text(stored->values, stored->secrets, &text, &error, QStringList(), &keepsAll)) {
        LOG(ERROR) << QStringLiteral("保存密码的文件%1这次未能改写为本程序写入的格式:%2").arg(file.path(), error);
        return;
    }
    // Only the first reason that applies is reported, though all of them lead to the same
    // handling. Without damage, a file that merely differs in form is rewritten with no copy and
    // no notice.
    const QString damage = !kept.isEmpty()        ? QStringLiteral("中的%1既无法解密也不像明文，按未保存处理")
                                                        .arg(kept.join(QLatin1Char(',')))
                           : !stored->secrets.whole ? QStringLiteral("有读不出设置的行")
                           : !keepsAll              ? QStringLiteral("中有Qt无法按原样写回的设置")
                                                    : QString();
    if (damage.isEmpty() && text == stored->secretsText)
        return;
    // One damage, one file kept beside: every later read or start finds it.
    QString aside;
    // The copy comes before the rewrite. If it fails, the damaged file is the only holder of those
    // bytes, so it is left alone and secret writes are blocked.
    if (!damage.isEmpty() && !m_copies->keepOnce(file, stored->secretsText, QStringLiteral("damaged"), &aside, &error)) {
        stored->secretsBlocked = QStringLiteral("保存密码的文件%1无法另存").arg(file.path());
        access->notify(QStringLiteral("保存密码的文件%1%2；原文件无法另存（%3），保留不动，另存之前不保存密码和认证码")
                           .arg(file.path(), damage, error));
        return;
    }
    // A failure here does not block: the old file still stands, its values are in the snapshot,
    // and after damage its copy exists. The next call finds the same difference and tries again.
    if (!replaced(file, text, &error)) {
        if (damage.isEmpty())
            LOG(ERROR) << QStringLiteral("保存密码的文件%1未能改写为本程序写入的格式:%2").arg(file.path(), error);
        else
            access->notify(QStringLiteral("保存密码的文件%1%2；原文件已整个另存为%3，但未能改写（%4），以后读取时再试")
                               .arg(file.path(), damage, aside, error));
        return;
    }
    if (!damage.isEmpty())
        access->notify(QStringLiteral("保存密码的文件%1%2；原文件已整个另存为%3").arg(file.path(), damage, aside));
    secretsWritten(stored, text);
}

void UserSettingManager::takeBack(UserSettingAccess *access, Stored *stored)
{
    if (stored->takeBackFrom.isEmpty() || !stored->secretsBlocked.isEmpty()
        || stored->secretsFound == PrivateFile::Read::Unreadable)
        return;
    QByteArray text;
    QString error;
    UserSettingSecrets::Read aside;
    if (PrivateFile(stored->takeBackFrom, kMaxSecretsBytes, m_faults).read(&text, &error) != PrivateFile::Read::Found
        || !UserSettingSecrets::read(text, &aside, &error))
        return;
    // Worked on as a copy, so that a return halfway through the loop leaves the snapshot's values
    // as they were.
    UserSettingSecrets::Values values = stored->values;
    for (auto it = aside.secrets.cbegin(); it != aside.secrets.cend(); ++it) {
        QByteArray value;
        QString plain;
        // All or nothing: one value that cannot be taken over ends the restore with nothing
        // written.
        if (judgeSecret(it.key(), it.value(), &value, &plain) != Judged::Kept)
            return;
        values.insert(it.key(), value);
    }
    if (!writeSecrets(*stored, values, QStringList(), &error)) {
        LOG(ERROR) << QStringLiteral("保存密码的文件%1未能从%2取回记住的密码和认证码:%3")
                          .arg(secretsFileName(), stored->takeBackFrom, error);
        return;
    }
    access->notify(QStringLiteral("保存密码的文件%1中没有记住的密码和认证码；已从此前另存的%2中取回")
                       .arg(secretsFileName(), stored->takeBackFrom));
    stored->values = values;
    // writeSecrets() composes the text itself and does not hand it back, so the file is read to
    // bring the snapshot up to date. The values have to be set before secretsWritten(), which may
    // fall back on them.
    QByteArray written;
    if (secretsFile().read(&written, &error) == PrivateFile::Read::Found)
        secretsWritten(stored, written);
}

// Brings the snapshot in line with a secrets file just written. stored->values must already be the
// written ones: if Qt's reader cannot be used now, the secrets are rebuilt from them and the other
// settings carried over from the earlier read.
void UserSettingManager::secretsWritten(Stored *stored, const QByteArray &text)
{
    stored->secretsFound = PrivateFile::Read::Found;
    stored->secretsText = text;
    QString error;
    UserSettingSecrets::Read read;
    if (!UserSettingSecrets::read(text, &read, &error)) {
        // What was written is the one form of the values.
        read.text = text;
        read.others = stored->secrets.others;
        read.secrets.clear();
        for (auto it = stored->values.cbegin(); it != stored->values.cend(); ++it)
            read.secrets.insert(it.key(), QString::fromLatin1(it.value()));
    }
    stored->secrets = read;
    stored->secretsLookalikes = lookalikesIn(read.others);
}

// Turns a value as Qt read it into the bytes to store, and its clear text. A clear "abc" gives
// enciphered bytes and Kept; an empty text gives empty bytes and Kept; "abc" when enciphering
// fails gives NoKey. For Neither and NoKey the caller must not use *stored.
UserSettingManager::Judged UserSettingManager::judgeSecret(const QString &name, const QVariant &value,
                                                           QByteArray *stored, QString *plain)
{
    switch (UserSettingSecret::judge(value, *m_cipher, plain)) {
    case UserSettingSecret::Stored::Neither:
        return Judged::Neither;
    case UserSettingSecret::Stored::Current:
        // Moved as it stands when it is in the form the cipher writes.
        if (storedForm(value, stored))
            return Judged::Kept;
        LOG(INFO) << QStringLiteral("用户设置%1已改为本程序写入的格式保存").arg(name);
        break;
    case UserSettingSecret::Stored::Older:
        LOG(INFO) << QStringLiteral("用户设置%1已改为新的加密方式保存").arg(name);
        break;
    case UserSettingSecret::Stored::Clear:
        if (!plain->isEmpty())
            LOG(INFO) << QStringLiteral("用户设置%1以明文保存，已改为加密保存").arg(name);
        break;
    }
    *stored = plain->isEmpty() ? QByteArray() : m_cipher->encipher(*plain).toLatin1();
    // The cipher reports failure by an empty result. Storing that would turn a remembered secret
    // into an empty one, so the empty result counts only when the clear text is empty as well.
    if (!plain->isEmpty() && stored->isEmpty()) {
        LOG(ERROR) << QStringLiteral("用户设置%1无法加密，按原样留在文件中").arg(name);
        return Judged::NoKey;
    }
    return Judged::Kept;
}

// Each step runs only while no reason against it has been found: check that the rest can be
// written, keep a copy, judge the secrets, move them. On failure stored->older stays filled, so
// reads still find the secrets there, while setLoginValues() refuses to save.
bool UserSettingManager::takeOlderSecrets(UserSettingAccess *access, Stored *stored)
{
    QVariantMap remaining = stored->settings;
    for (auto it = stored->older.cbegin(); it != stored->older.cend(); ++it)
        remaining.remove(it.key());
    QString why = stored->secretsBlocked.isEmpty() ? settingsUnwritable(remaining) : stored->secretsBlocked;
    if (why.isEmpty())
        why = m_copies->keep(settingsFile(), stored->settingsText);
    UserSettingSecrets::Values values = stored->values;
    QStringList keptOut;
    QMap<QString, QString> plains;
    if (why.isEmpty())
        why = judgeOlderSecrets(stored->older, &values, &keptOut, &plains);
    if (why.isEmpty())
        why = moveOlderSecrets(access, stored, values, plains);
    if (!why.isEmpty()) {
        LOG(ERROR) << QStringLiteral("用户设置文件%1中记住的密码和认证码未能移出（%2），移出之前不保存任何设置")
                              .arg(fileName(), why);
        return false;
    }
    for (const QString &name : qAsConst(keptOut)) {
        access->notify(QStringLiteral("用户设置文件%1中旧版本记住的%2既无法解密也不像明文，未取用，按未保存处理；"
                                      "原文件的完整副本在%3")
                           .arg(fileName(), name, m_copies->current()));
    }
    LOG(INFO) << QStringLiteral("用户设置文件%1中记住的密码和认证码已移至%2，原文件的完整副本在%3")
                     .arg(fileName(), secretsFileName(), m_copies->current());
    // Only now, with the move proven: settling changes and removes copies, which until then are
    // what a failed move could be repaired from.
    m_copies->settle();
    return true;
}

QString UserSettingManager::judgeOlderSecrets(const QVariantMap &older, UserSettingSecrets::Values *values,
                                              QStringList *keptOut, QMap<QString, QString> *plains)
{
    for (auto it = older.cbegin(); it != older.cend(); ++it) {
        QByteArray stored;
        QString plain;
        switch (judgeSecret(it.key(), it.value(), &stored, &plain)) {
        case Judged::Kept:
            values->insert(it.key(), stored);
            // Kept so that moveOlderSecrets() can check what it reads back against the clear text.
            plains->insert(it.key(), plain);
            break;
        case Judged::Neither:
            // Newer than the secrets file's, and no secret: none remembered.
            values->remove(it.key());
            *keptOut << it.key();
            break;
        case Judged::NoKey:
            // The values and names gathered so far are incomplete at this point; the caller drops
            // them because a reason was returned.
            return QStringLiteral("%1无法加密").arg(it.key());
        }
    }
    return QString();
}

// Writes the secrets file, proves it, and only then removes the secrets from the settings file. A
// stop between the two writes leaves them in both, and the next call with the locks repeats the
// move. The snapshot changes its values and loses its older secrets only after both writes
// succeeded.
QString UserSettingManager::moveOlderSecrets(UserSettingAccess *access, Stored *stored,
                                             const UserSettingSecrets::Values &values,
                                             const QMap<QString, QString> &plains)
{
    QString error;
    if (!writeSecrets(*stored, values, QStringList(), &error))
        return QStringLiteral("%1无法写入:%2").arg(secretsFileName(), error);
    // Taken out of the settings file only once the secrets file, read
    // back, holds each of them.
    QByteArray text;
    UserSettingSecrets::Read read;
    if (secretsFile().read(&text, &error) != PrivateFile::Read::Found || !UserSettingSecrets::read(text, &read, &error))
        return QStringLiteral("%1写入后无法读回:%2").arg(secretsFileName(), error);
    // Deciphering again proves that the key can read the new bytes, which comparing bytes would
    // not. A name missing from the file yields an invalid value, which storedForm() rejects.
    for (auto it = plains.cbegin(); it != plains.cend(); ++it) {
        QByteArray bytes;
        QString plain;
        if (!storedForm(read.secrets.value(it.key()), &bytes)
            || (!bytes.isEmpty() && !m_cipher->decipher(QString::fromLatin1(bytes), &plain)) || plain != it.value())
            return QStringLiteral("%1写入后读回的%2与写入的不符").arg(secretsFileName(), it.key());
    }
    if (!writeSettings(access, stored, QVariantMap(), stored->older.keys(), &error))
        return QStringLiteral("%1无法写入:%2").arg(fileName(), error);
    stored->values = values;
    secretsWritten(stored, text);
    stored->older.clear();
    return QString();
}

// Gives the clear text, or nothing when no secret can be read. A remembered empty text is a result
// of its own, not the same as nothing. Secrets in the settings file go first, as an older client
// wrote them after the last move.
std::optional<QString> UserSettingManager::secretRead(const Stored &stored, const QString &name)
{
    QString plain;
    if (stored.older.contains(name)) {
        if (UserSettingSecret::judge(stored.older.value(name), *m_cipher, &plain)
            != UserSettingSecret::Stored::Neither)
            return plain;
        LOG(ERROR) << QStringLiteral("用户设置文件%1中旧版本记住的%2既无法解密也不像明文，按未保存处理")
                          .arg(fileName(), name);
        // No falling back to the secrets file: its value is the older of the two, and the move
        // would drop it as well.
        return std::nullopt;
    }
    if (!stored.secretsNotReadNow.isEmpty()) {
        LOG(ERROR) << QStringLiteral("保存密码的文件%1这次未能读取:%2").arg(secretsFileName(), stored.secretsNotReadNow);
        tellOnce(QStringLiteral("保存密码的文件%1这次未能读取（读取用的临时文件夹出错，原因见日志），"
                                "其中的密码和认证码这次按未保存处理，文件保留不动，下次读取时再试")
                     .arg(secretsFileName()));
        return std::nullopt;
    }
    const auto found = stored.secrets.secrets.constFind(name);
    if (found == stored.secrets.secrets.cend())
        return std::nullopt;
    QByteArray bytes;
    if (storedForm(*found, &bytes)) {
        if (bytes.isEmpty() || m_cipher->decipher(QString::fromLatin1(bytes), &plain))
            return plain;
        tellOnce(QStringLiteral("用户设置%1无法解密，按未保存处理").arg(name));
        return std::nullopt;
    }
    // Reached when a value is not in the one form because the file could not be tidied, for
    // instance with the locks held elsewhere. It is judged where it stands, so the read still
    // succeeds.
    if (UserSettingSecret::judge(*found, *m_cipher, &plain) != UserSettingSecret::Stored::Neither)
        return plain;
    LOG(ERROR) << QStringLiteral("保存密码的文件%1中的%2既无法解密也不像明文，按未保存处理").arg(secretsFileName(), name);
    return std::nullopt;
}

bool UserSettingManager::contains(const QString &name)
{
    const Stored stored = readForCall();
    if (!isSecretValue(name))
        return stored.settings.contains(name);
    // Tells that an entry is there, not that it can be read: for a secret no key deciphers this is
    // true, while loginValue() returns the default.
    return stored.older.contains(name) || stored.secrets.secrets.contains(name);
}

void UserSettingManager::tellReads(const Stored &stored)
{
    if (!stored.settingsUnreadable.isEmpty())
        tellOnce(QStringLiteral("用户设置文件%1无法读取（%2），按没有设置处理").arg(fileName(), stored.settingsUnreadable));
    if (!stored.settingsNotReadNow.isEmpty()) {
        // The changing reason goes to the log only. The notice below has a fixed text for the
        // file, so that tellOnce() recognises it on the next read.
        LOG(ERROR) << QStringLiteral("用户设置文件%1这次未能读取:%2").arg(fileName(), stored.settingsNotReadNow);
        tellOnce(QStringLiteral("用户设置文件%1这次未能读取（读取用的临时文件夹出错，原因见日志），"
                                "这次按没有设置处理，文件保留不动，下次读取时再试")
                     .arg(fileName()));
    }
    const auto tellLines = [this](const QString &path, const QStringList &keys) {
        for (const QString &key : keys) {
            tellOnce(QStringLiteral("%1中的一行（%2）未作为记住的密码或认证码读取：名字的大小写、字节顺序标记或空字符与之不符；"
                                    "取消“记住用户名和密码”时一并删除")
                         .arg(path, UserSettingSecrets::shownKey(key)));
        }
    };
    tellLines(fileName(), stored.settingsLookalikes);
    tellLines(secretsFileName(), stored.secretsLookalikes);
}

QVariant UserSettingManager::loginValue(const QString &name, const QVariant &defaultValue)
{
    const Stored stored = readForCall();
    tellReads(stored);
    if (!isSecretValue(name))
        return stored.settings.value(name, defaultValue);
    const std::optional<QString> plain = secretRead(stored, name);
    // The default stands for a secret that is absent or unreadable; one remembered as empty comes
    // back as an empty text.
    return plain ? QVariant(*plain) : defaultValue;
}

bool UserSettingManager::setLoginValue(const QString &name, const QVariant &value)
{
    return setLoginValues({{name, value}});
}

void UserSettingManager::setLoginValuesLater(const QVariantMap &values, const QStringList &forgotten,
                                             QObject *receiver, std::function<void(bool stored)> answered)
{
    // The receiver may be deleted before the save ends. The guarded pointer is then null and the
    // answer is dropped.
    const QPointer<QObject> to(receiver);
    const PostedCalls::Poster answer = m_answers->poster();
    const bool posted = m_saves->post([this, values, forgotten, to, answered, answer] {
        const bool stored = setLoginValues(values, forgotten);
        answer([to, answered, stored] {
            if (to)
                answered(stored);
        });
    });
    // The saves have been stopped and the lambda will not run, so the failure is logged here and
    // the caller is still answered, with false and by the same route.
    if (!posted) {
        refused((values.keys() + forgotten).join(QLatin1Char(',')), QStringLiteral("程序正在退出"));
        m_answers->post([to, answered] {
            if (to)
                answered(false);
        });
    }
}

bool UserSettingManager::setLoginValues(const QVariantMap &values, const QStringList &forgotten)
{
    const QString names = (values.keys() + forgotten).join(QLatin1Char(','));
    const std::unique_ptr<UserSettingAccess> held = lockFiles(lockWaitMs);
    if (!held->locked())
        return refused(names, held->error());
    m_copies->tidyBeside(settingsFile(), secretsFile());
    Stored stored = readStored();
    tidy(held.get(), &stored);
    // Refused because a write starts from the bytes read: with none to start from, the new file
    // would hold only the values of this save and lose all others.
    if (!stored.settingsUnreadable.isEmpty())
        return refused(names, QStringLiteral("用户设置文件%1无法读取:%2").arg(fileName(), stored.settingsUnreadable));
    if (!stored.settingsNotReadNow.isEmpty())
        return refused(names, QStringLiteral("用户设置文件%1这次未能读取:%2").arg(fileName(), stored.settingsNotReadNow));
    // secretRead() prefers secrets in the settings file, so one saved now beside them would be
    // hidden, and the next move would overwrite it.
    if (!stored.older.isEmpty())
        return refused(names, QStringLiteral("用户设置文件%1中记住的密码和认证码尚未移出").arg(fileName()));
    return storeValues(held.get(), std::move(stored), values, forgotten, names);
}

// Splits the values between the files and makes every check before the first write, so a refusal
// here leaves both files untouched. A secret that is both given and forgotten is forgotten, since
// removal comes second. Names in forgotten that are no secrets have no effect.
bool UserSettingManager::storeValues(UserSettingAccess *access, Stored stored, const QVariantMap &values,
                                     const QStringList &forgotten, const QString &names)
{
    QVariantMap settings;
    UserSettingSecrets::Values secrets = stored.values;
    bool secretsChanged = false;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!isSecretValue(it.key())) {
            settings.insert(it.key(), it.value());
            continue;
        }
        const QString plain = it.value().toString();
        const auto old = secrets.constFind(it.key());
        QString unused;
        if (plain.isEmpty() && old != secrets.cend() && !old->isEmpty()
            && !m_cipher->decipher(QString::fromLatin1(*old), &unused)) {
            // No secret entered stands for none remembered, not for
            // forgetting one no key reads now: it may read again (the key
            // put back).
            LOG(INFO) << QStringLiteral("用户设置%1保存的值无法读取，不以空值覆盖，原值保留").arg(it.key());
            continue;
        }
        const QByteArray enciphered = plain.isEmpty() ? QByteArray() : m_cipher->encipher(plain).toLatin1();
        if (!plain.isEmpty() && enciphered.isEmpty())
            return refused(names, QStringLiteral("%1无法加密").arg(it.key()));
        // An empty text for a name not stored yet also counts as a change: it is written as an
        // empty entry.
        if (old == secrets.cend() || *old != enciphered) {
            secrets.insert(it.key(), enciphered);
            secretsChanged = true;
        }
    }
    const bool forgetting = std::any_of(forgotten.cbegin(), forgotten.cend(), &UserSettingManager::isSecretValue);
    for (const QString &name : forgotten) {
        if (isSecretValue(name) && secrets.remove(name) > 0)
            secretsChanged = true;
    }
    // A line that may be a secret's goes with the secrets.
    const QStringList dropped = forgetting ? stored.secretsLookalikes : QStringList();
    const QStringList removed = forgetting ? stored.settingsLookalikes : QStringList();
    secretsChanged = secretsChanged || !dropped.isEmpty();
    // Only a change of the secrets is stopped by this; a save of ordinary settings still goes
    // through.
    if (secretsChanged && !stored.secretsBlocked.isEmpty())
        return refused(names, stored.secretsBlocked);
    // The settings as they will stand after the write, so that an unwritable time already in the
    // file is found too and not just one among the new values.
    QVariantMap all = stored.settings;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        all.insert(it.key(), it.value());
    const QString unwritable = settings.isEmpty() && removed.isEmpty() ? QString() : settingsUnwritable(all);
    if (!unwritable.isEmpty())
        return refused(names, unwritable);
    if (!storeTogether(access, &stored, settings, removed, secretsChanged ? &secrets : nullptr, dropped, names))
        return false;
    // Comes after both files are stored: a save that fails must not cost the copies. Leftovers
    // give a notice but not a failure, since the live files no longer hold the secrets.
    if (forgetting && !m_copies->forgetSecrets(settingsFile(), secretsFile()).isEmpty())
        access->notify(QStringLiteral("记住的密码和认证码已从用户设置中删除，但%1旁的副本或另存的文件中仍有未能删除的（原因见日志）")
                           .arg(fileName()));
    return true;
}

bool UserSettingManager::storeTogether(UserSettingAccess *access, Stored *stored, const QVariantMap &settings,
                                       const QStringList &removed, const UserSettingSecrets::Values *secrets,
                                       const QStringList &dropped, const QString &names)
{
    // Entries of both files: the remembered login reads as none until the
    // last of them is stored, so that no start takes a part of it; a save
    // that fails puts back what stood before (or, should that fail too,
    // leaves none remembered).
    const QString flag = QLatin1String(kSaveLoginSingleAccountPassword);
    const QVariant flagBefore = stored->settings.value(flag);
    const bool writesSettings = !settings.isEmpty() || !removed.isEmpty();
    // Needed only when both files change and a login is marked as remembered. A save of one file
    // is a single replacement and has no halfway state. With the flag at 1 and 1 again among the
    // new settings, the steps are: flag 0, new secrets, settings with flag 1.
    const bool flagCleared = secrets && writesSettings && flagBefore.toInt() != 0;
    const auto restoreFlag = [&] {
        QString unused;
        writeSettings(access, stored, {{flag, flagBefore}}, QStringList(), &unused);
    };
    QString error;
    if (flagCleared && !writeSettings(access, stored, {{flag, 0}}, QStringList(), &error))
        return refused(names, QStringLiteral("%1无法写入:%2").arg(fileName(), error));
    if (secrets && !writeSecrets(*stored, *secrets, dropped, &error)) {
        // The secrets file still holds its former values, so the flag may go back to what it was.
        if (flagCleared)
            restoreFlag();
        return refused(names, QStringLiteral("%1无法写入:%2").arg(secretsFileName(), error));
    }
    if (writesSettings && !writeSettings(access, stored, settings, removed, &error)) {
        QString unused;
        // stored->values were not touched by this save and serve to undo it. The flag is restored
        // only if that write succeeded; otherwise it would vouch for secrets that do not belong to
        // the settings beside them.
        if (secrets && writeSecrets(*stored, stored->values, QStringList(), &unused) && flagCleared)
            restoreFlag();
        return refused(names, QStringLiteral("%1无法写入:%2").arg(fileName(), error));
    }
    return true;
}

// Gives the reason why these settings could not be written, empty when there is none. A file that
// does not exist yet passes. Callers hand in everything that will stand in the file, not just the
// changes.
QString UserSettingManager::settingsUnwritable(const QVariantMap &settings) const
{
    const QFileInfo info(fileName());
    if (info.exists() && !info.isWritable())
        return QStringLiteral("用户设置文件%1不可写").arg(fileName());
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        if (!writableByQt(it.value()))
            return QStringLiteral("%1的值是时区无法识别的时间，无法写入用户设置文件%2").arg(it.key(), fileName());
    }
    return QString();
}

// Always false, so that a caller can log and fail in one return statement.
bool UserSettingManager::refused(const QString &names, const QString &why) const
{
    LOG(ERROR) << QStringLiteral("用户设置%1未保存：%2").arg(names, why);
    return false;
}

bool UserSettingManager::firstTelling(const QString &text)
{
    // Reads and posted saves may report from different threads, so the set of told texts has its
    // own mutex. Sameness goes by the whole text: another path or reason makes a new notice.
    std::lock_guard<std::mutex> lock(m_toldMutex);
    if (m_told.contains(text))
        return false;
    m_told.insert(text);
    return true;
}

void UserSettingManager::tellOnce(const QString &text)
{
    LOG(ERROR) << text;
    // The mutex is released again by the time the signal goes out, so a slot that reads a setting
    // and gets here once more does not deadlock.
    if (firstTelling(text))
        emit notice(text);
}

void UserSettingManager::tellAfter(const QStringList &texts)
{
    for (const QString &text : texts) {
        if (firstTelling(text))
            emit notice(text);
    }
}

// Composes the new text from the snapshot's bytes, reads it back through Qt before the disk is
// touched, then replaces the file. On false the snapshot is unchanged; on true it describes the
// new file, so writes can follow one another.
bool UserSettingManager::writeSettings(UserSettingAccess *access, Stored *stored, const QVariantMap &set,
                                       const QStringList &removed, QString *error)
{
    QByteArray text;
    QtIniText::Read back;
    if (!QtIniText::rewrite(stored->settingsText, set, removed, &text, error) || !QtIniText::read(text, &back, error))
        return false;
    // Qt writes some keys back under another name ("/login_password_1" as
    // the password's), which the next read would take for a secret an older
    // client left: the file as it stood is kept beside it, and they go.
    QStringList morphed;
    // A secret's name found here can only come from the rewriting: callers either have no older
    // secrets left or pass their names in removed, and storeValues() keeps secrets out of the
    // settings.
    for (const char *name : kSecretNames) {
        if (back.settings.contains(QLatin1String(name)))
            morphed << QLatin1String(name);
    }
    QString copy;
    if (!morphed.isEmpty()) {
        QByteArray without;
        if (!m_copies->keepOnce(settingsFile(), stored->settingsText, QStringLiteral("copy"), &copy, error)
            || !UserSettingSecrets::withoutSecrets(text, QStringList(), &without, &back.settings, error))
            return false;
        text = without;
    }
    PrivateFile file = settingsFile();
    // Qt (an older client) reads the file again only when its size or its
    // time (to the millisecond) changed since it last read it, and the
    // system stamps writes within a few milliseconds alike: every version
    // written here is stamped later than the one before it.
    const qint64 before = modifiedMsOf(file.path());
    if (!replaced(file, text, error))
        return false;
    // Does nothing when there was no file before, as its time was then read as -1.
    stampLaterThan(file.path(), before);
    if (!morphed.isEmpty()) {
        access->notify(QStringLiteral("用户设置文件%1中有设置在写回时会成为%2（并非记住的密码或认证码），已从文件中删除；"
                                      "原文件的完整副本在%3")
                           .arg(fileName(), morphed.join(QLatin1Char(',')), copy));
    }
    // storeTogether() may write twice in a row. Were the old bytes kept here, the second write
    // would start from the file before the first.
    stored->settingsText = text;
    stored->settings = back.settings;
    stored->settingsLookalikes = lookalikesIn(back.settings);
    return true;
}

// Composes the one form from the values and the other settings in the snapshot, less the dropped
// keys, and replaces the file. It does not look at secretsBlocked, so callers must have done so,
// and it leaves the snapshot alone, which is what lets storeTogether() write the former values
// back.
bool UserSettingManager::writeSecrets(const Stored &stored, const UserSettingSecrets::Values &values,
                                      const QStringList &dropped, QString *error)
{
    QByteArray text;
    return UserSettingSecrets::text(values, stored.secrets, &text, error, dropped)
           && replaced(secretsFile(), text, error);
}
