/*
 * Checks an Ed25519 signature over a byte array with OpenSSL. Base64 text is decoded and measured
 * first, then the raw signature meets the parsed key in a single verify call. A check that fails
 * leaves its reason in m_error and ends the run; one that succeeds clears it. The PEM text is
 * parsed anew by each verify, so no OpenSSL object outlives a call.
 */
#include "util/PackageSignatureVerifier.h"

#include "PackagePublicKey.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <utility>

namespace {

struct BioFree
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct DigestContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

PackageSignatureVerifier::PackageSignatureVerifier(QByteArray publicKeyPem)
    : m_publicKeyPem(std::move(publicKeyPem))
{
}

QByteArray PackageSignatureVerifier::builtInPublicKey()
{
    return QByteArray(kPackagePublicKeyPem);
}

bool PackageSignatureVerifier::decodeBase64(const QByteArray &signatureBase64, QByteArray *signature,
                                            QString *error)
{
    // Without the abort flag Qt skips characters outside the alphabet and decodes the rest. The
    // trim comes first because a trailing newline would then count as such an error.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        signatureBase64.trimmed(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        *error = QStringLiteral("签名不是base64格式");
        return false;
    }
    // 64 bytes are 88 characters of padded base64.
    if (decoded.decoded.size() != kSignatureSize) {
        *error = QStringLiteral("签名长度%1字节，应为%2字节").arg(decoded.decoded.size()).arg(kSignatureSize);
        return false;
    }
    *signature = decoded.decoded;
    return true;
}

bool PackageSignatureVerifier::verifyBase64(const QByteArray &data, const QByteArray &signatureBase64)
{
    QByteArray signature;
    // A failed decode skips verify, so its reason stays in m_error.
    return decodeBase64(signatureBase64, &signature, &m_error) && verify(data, signature);
}

bool PackageSignatureVerifier::verify(const QByteArray &data, const QByteArray &signature)
{
    if (signature.size() != kSignatureSize) {
        m_error = QStringLiteral("签名长度%1字节，应为%2字节").arg(signature.size()).arg(kSignatureSize);
        return false;
    }
    if (m_publicKeyPem.isEmpty()) {
        m_error = QStringLiteral("程序中没有验证签名的公钥");
        return false;
    }
    // The BIO reads the member's bytes in place, without a copy, so m_publicKeyPem must stay
    // unchanged until the key is parsed.
    const std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(m_publicKeyPem.constData(), m_publicKeyPem.size()));
    const std::unique_ptr<EVP_PKEY, KeyFree> key(
        bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // The PEM reader accepts other key types too, such as RSA, hence the test of the type.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        m_error = QStringLiteral("验证签名的公钥不是Ed25519公钥");
        return false;
    }
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    // Ed25519 signs the message itself: no separate digest.
    if (!context
        || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        m_error = QStringLiteral("无法初始化签名验证");
        return false;
    }
    const int rc = EVP_DigestVerify(
        context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
        size_t(signature.size()), reinterpret_cast<const unsigned char *>(data.constData()),
        size_t(data.size()));
    // OpenSSL gives 1 for a match, 0 for a mismatch and possibly a negative value for other
    // errors, so a test for nonzero would accept failures.
    if (rc != 1) {
        m_error = QStringLiteral("签名与数据不符");
        return false;
    }
    m_error.clear();
    return true;
}
