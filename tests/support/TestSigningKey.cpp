/*
 * Makes an Ed25519 key pair with OpenSSL and keeps it for the object's life to export the public
 * half and sign bytes.
 */
#include "support/TestSigningKey.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

TestSigningKey::TestSigningKey()
{
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (context && EVP_PKEY_keygen_init(context) == 1)
        EVP_PKEY_keygen(context, &m_key);
    EVP_PKEY_CTX_free(context);
}

TestSigningKey::~TestSigningKey()
{
    EVP_PKEY_free(m_key);
}

QByteArray TestSigningKey::publicKeyPem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    QByteArray pem;
    if (bio && PEM_write_bio_PUBKEY(bio, m_key) == 1) {
        BUF_MEM *memory = nullptr;
        BIO_get_mem_ptr(bio, &memory);
        // The memory still belongs to the BIO, so the bytes are copied before BIO_free.
        pem = QByteArray(memory->data, int(memory->length));
    }
    BIO_free(bio);
    return pem;
}

QByteArray TestSigningKey::sign(const QByteArray &data) const
{
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // Ed25519 does its own hashing, so no digest is named and the data goes through the one-shot
    // call; length goes in as the buffer's 64 bytes. A failed step returns an empty array.
    if (!context || EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key) != 1
        || EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                          reinterpret_cast<const unsigned char *>(data.constData()),
                          size_t(data.size()))
               != 1)
        signature.clear();
    EVP_MD_CTX_free(context);
    return signature;
}
