// The signature check of a downloaded package: the first byte says how much
// of the rest is the signature's text as the service sends it (base64), the
// remainder is the package. No input may verify under the built-in key.
#include "FuzzInput.h"

#include "util/PackageSignatureVerifier.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t signatureSize = std::min<std::size_t>(data[0], size - 1);
    const QByteArray signature = FuzzInput::bytes(data, 1 + signatureSize).mid(1);
    const QByteArray package = FuzzInput::bytes(data, size, 1 + signatureSize);
    PackageSignatureVerifier verifier(PackageSignatureVerifier::builtInPublicKey());
    if (verifier.verifyBase64(package, signature) || verifier.verify(package, signature))
        std::abort();
    return 0;
}
