#pragma once

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <ostream>

// A test installation's files: written, read, and compared whole.
namespace InstallationFiles {

constexpr QFile::Permissions kOwnerRw = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
        | QFile::WriteUser;
constexpr QFile::Permissions kOwnerRwx = kOwnerRw | QFile::ExeOwner | QFile::ExeUser;

// Writes the file, making its folders; false when it cannot.
bool writeFile(const QString &path, const QByteArray &data, QFile::Permissions permissions = kOwnerRw);
// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Every file, folder and link below the folder (the updater's log and lock
// left out) with its permissions and content, hidden ones included, so that
// two installations compare byte for byte.
QMap<QString, QString> snapshot(const QString &folder);

// The staging folders (".update-*") in the installation.
QStringList stagingFolders(const QString &installDir);

} // namespace InstallationFiles

// A snapshot as GoogleTest shows it: one "name: permissions content" a line.
void PrintTo(const QMap<QString, QString> &files, std::ostream *out);
