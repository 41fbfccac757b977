#pragma once

#include <QByteArray>
#include <QString>

// Checks a detached Ed25519 signature over the exact bytes of a downloaded
// package (configuration package, program package) against one public key.
// The key is given as SPKI PEM text; the client's own comes from
// builtInPublicKey(), tests bring their own. Any thread; no shared state.
class PackageSignatureVerifier
{
public:
    static constexpr int kSignatureSize = 64;

    explicit PackageSignatureVerifier(QByteArray publicKeyPem);

    // The public key compiled into this build (empty when the build had none,
    // in which case nothing verifies).
    static QByteArray builtInPublicKey();

    // True only for a signature of kSignatureSize bytes that the key
    // confirms for exactly these bytes. A key that is not an Ed25519 public
    // key verifies nothing. errorText tells why not.
    bool verify(const QByteArray &data, const QByteArray &signature);
    // The same for the signature as the service sends it: base64 text
    // (surrounding white space ignored).
    bool verifyBase64(const QByteArray &data, const QByteArray &signatureBase64);
    // Whether a signature as the service sends it has the form of one
    // (base64 of kSignatureSize bytes), before the package it signs is worth
    // fetching; the bytes it stands for into signature, why not into error.
    static bool decodeBase64(const QByteArray &signatureBase64, QByteArray *signature, QString *error);

    QString errorText() const { return m_error; }

private:
    QByteArray m_publicKeyPem;
    QString m_error;
};
