#pragma once

#include <QByteArray>

// A fresh Ed25519 key pair for one test: signs like the package service and
// hands out its public key as SPKI PEM.
class TestSigningKey
{
public:
    TestSigningKey();
    ~TestSigningKey();

    TestSigningKey(const TestSigningKey &) = delete;
    TestSigningKey &operator=(const TestSigningKey &) = delete;

    QByteArray publicKeyPem() const;
    // The 64-byte signature over data.
    QByteArray sign(const QByteArray &data) const;

private:
    struct evp_pkey_st *m_key = nullptr;
};
