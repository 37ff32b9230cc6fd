#pragma once
// A signing identity: the certificate, its private key and the chain of a PKCS#12 file,
// checked once when loaded (the password, the validity period, the key kind and size,
// that key and certificate belong together), and the detached CMS signatures made with it.

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace kx::pdf::signing {

class SigningIdentity {
 public:
  // Reads and checks the identity file; `now` is the time the signatures will carry.
  // Raises SigningError "<file>: <reason>" for a file that cannot be read, is no PKCS#12,
  // opens with another password, or holds a certificate or key that cannot sign now.
  static std::shared_ptr<const SigningIdentity> Load(const std::string& path, const std::string& password,
                                                     std::time_t now);
  ~SigningIdentity();
  SigningIdentity(const SigningIdentity&) = delete;
  SigningIdentity& operator=(const SigningIdentity&) = delete;

  // The signer's common name (or the whole subject when it has none), UTF-8.
  const std::string& signer_name() const { return signer_name_; }
  const std::string& path() const { return path_; }

  // A DER CMS SignedData over content whose SHA-256 is `digest` (32 bytes), without the
  // content: signed attributes content-type, message-digest and ESS signing-certificate-v2,
  // the identity's certificate and chain.
  std::string SignDigest(std::string_view digest) const;
  // The most bytes SignDigest can return: the size a placeholder must keep free.
  std::size_t MaxSignatureSize() const { return max_signature_size_; }

 private:
  struct Keys;
  SigningIdentity();

  std::string path_;
  std::string signer_name_;
  std::unique_ptr<Keys> keys_;
  std::size_t max_signature_size_ = 0;
};

// The SHA-256 of the parts one after the other, 32 bytes.
std::string Sha256Of(std::string_view first, std::string_view second);

}  // namespace kx::pdf::signing
