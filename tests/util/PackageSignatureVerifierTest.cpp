/*
 * Checks that a signature is accepted only for the matching public key and the exact bytes signed,
 * given raw to verify or as text to verifyBase64. A verifier is built from a PEM public key, and
 * its errorText is filled when a check fails. Signatures come from test keys or from the openssl
 * command line, and the last test looks at the key built into the program.
 */
#include "util/PackageSignatureVerifier.h"

#include "support/TestSigningKey.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PackageSignatureVerifierTest, AcceptsOnlyTheKeysSignatureOverTheExactBytes)
{
    TestSigningKey key;
    TestSigningKey otherKey;
    const QByteArray package("PK package bytes");
    const QByteArray signature = key.sign(package);
    ASSERT_EQ(signature.size(), PackageSignatureVerifier::kSignatureSize);
    QByteArray flipped = signature;
    // Changes one bit and keeps the length, so the refusal must come from the content and not from
    // the size check.
    flipped[10] = char(flipped.at(10) ^ 1);

    struct Case
    {
        std::string name;
        QByteArray publicKey;
        QByteArray data;
        QByteArray signature;
        bool valid;
    };
    // Each refused case departs from the valid one in a single argument. The lengths of 63 and 65
    // bytes sit on either side of the required 64.
    const Case cases[] = {
        {"valid", key.publicKeyPem(), package, signature, true},
        {"data changed", key.publicKeyPem(), package + "x", signature, false},
        {"empty data", key.publicKeyPem(), QByteArray(), signature, false},
        {"signature changed", key.publicKeyPem(), package, flipped, false},
        {"signature of another key", key.publicKeyPem(), package, otherKey.sign(package), false},
        {"other public key", otherKey.publicKeyPem(), package, signature, false},
        {"signature too short", key.publicKeyPem(), package, signature.left(63), false},
        {"signature too long", key.publicKeyPem(), package, signature + "x", false},
        {"no signature", key.publicKeyPem(), package, QByteArray(), false},
        {"no key", QByteArray(), package, signature, false},
        {"key that is no key", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n", package,
         signature, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new verifier for each case, so no error text is left over from the one before.
        PackageSignatureVerifier verifier(c.publicKey);
        EXPECT_EQ(verifier.verify(c.data, c.signature), c.valid);
        // The text is empty exactly when the signature is valid, so a refusal comes with a reason
        // to show.
        EXPECT_EQ(verifier.errorText().isEmpty(), c.valid);
    }
}

TEST(PackageSignatureVerifierTest, ReadsTheSignatureAsBase64Text)
{
    TestSigningKey key;
    const QByteArray package("configuration");
    // 64 bytes become 88 characters, the last two of them "=" padding.
    const QByteArray base64 = key.sign(package).toBase64();
    struct Case
    {
        std::string name;
        QByteArray text;
        bool valid;
    };
    // "*" is outside the Base64 alphabet and must be refused, whereas Qt's default decoding would
    // skip it. The URL case changes the text only if the signature happens to contain "+" or "/";
    // without either, the text stays the same and is valid, so the expected value is worked out
    // from the signature.
    const Case cases[] = {
        {"plain", base64, true},
        {"with a line end", base64 + "\r\n", true},
        {"not base64", "*" + base64, false},
        {"empty", QByteArray(), false},
        {"URL alphabet is not the service's", QByteArray(base64).replace('+', '-').replace('/', '_'),
         base64.contains('+') || base64.contains('/') ? false : true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PackageSignatureVerifier verifier(key.publicKeyPem());
        EXPECT_EQ(verifier.verifyBase64(package, c.text), c.valid);
    }
}

// What a signing service built on the openssl command line produces
// (genpkey -algorithm ed25519, pkeyutl -sign -rawin) is what the client takes.
TEST(PackageSignatureVerifierTest, AcceptsSignaturesOfTheOpensslCommandLine)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("k.key"));
    const QString pub = dir.filePath(QStringLiteral("k.pub"));
    const QString data = dir.filePath(QStringLiteral("package.zip"));
    const QString sig = dir.filePath(QStringLiteral("package.sig"));
    const QByteArray package("PK\x05\x06 any bytes at all");
    {
        // The inner scope closes the file, so its bytes are on disk before openssl reads them.
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(package);
    }
    // The order matters: the first step makes the private key, the second derives the public key
    // from it and the third signs with it.
    const QList<QStringList> steps = {
        {"genpkey", "-algorithm", "ed25519", "-out", key},
        {"pkey", "-in", key, "-pubout", "-out", pub},
        {"pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", data, "-out", sig},
    };
    // execute() waits for the process to end, so each step finds the files of the one before.
    for (const QStringList &step : steps)
        ASSERT_EQ(QProcess::execute(openssl, step), 0) << step.join(' ').toStdString();
    QFile pubFile(pub);
    QFile sigFile(sig);
    ASSERT_TRUE(pubFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(sigFile.open(QIODevice::ReadOnly));
    PackageSignatureVerifier verifier(pubFile.readAll());
    // openssl writes the raw signature bytes; they are encoded here, with a line end added, to go
    // through the text form.
    EXPECT_TRUE(verifier.verifyBase64(package, sigFile.readAll().toBase64() + "\n"))
            << verifier.errorText().toStdString();
}

TEST(PackageSignatureVerifierTest, BuildCarriesAnEd25519PublicKey)
{
    const QByteArray key = PackageSignatureVerifier::builtInPublicKey();
    ASSERT_TRUE(key.startsWith("-----BEGIN PUBLIC KEY-----")) << "scripts/setup makes the key pair";
    // A key the verifier accepts as Ed25519 fails only on the signature.
    PackageSignatureVerifier verifier(key);
    // The signature has the full 64 bytes, so its length cannot be the reason for the refusal.
    EXPECT_FALSE(verifier.verify("data", QByteArray(64, '\0')));
    EXPECT_EQ(verifier.errorText(), QStringLiteral("签名与数据不符"));
}

} // namespace
