/*
 * Loads a PKCS#12 signing identity and makes detached CMS signatures with it. Load reads the
 * size-bounded file, checks its MAC against the password and parses the key, certificate and chain
 * into Keys. It then refuses a certificate that is out of its validity period, lacks signing key
 * usage or carries an unaccepted key, each time with a SigningError naming the file. SignDigest
 * builds a CMS SignedData around an outside SHA-256 digest, signs the DER of its signed attributes
 * itself and returns the DER result. Load calls SignDigest once on a zero digest to size signature
 * placeholders.
 */
#include "pdf/signing/signing_identity.h"

#include <openssl/cms.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "pdf/signing/signing_error.h"
#include "platform/bounded_input.h"
#include "platform/message_text.h"

namespace kx::pdf::signing {

namespace {

// An identity file is a few kilobytes; a larger one is the wrong file.
constexpr std::size_t kMaxIdentityFileBytes = 1 * platform::kMiB;

// These deleters let unique_ptr release the OpenSSL objects on each early throw below.
struct Pkcs12Free {
  void operator()(PKCS12* p) const { PKCS12_free(p); }
};
struct CmsFree {
  void operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

// OpenSSL's last reason, for the rare failure that has no better words.
std::string OpenSslReason() {
  // The newest error is read, then the whole queue is emptied, so no stale error reaches a later
  // message. An empty queue gives "unknown reason".
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  if (code == 0) return "unknown reason";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

std::string Iso8601Day(const ASN1_TIME* time) {
  std::tm day{};
  // ASN1_TIME_to_tm counts years from 1900 and months from 0, hence the +1900 and +1. A time it
  // cannot read yields a phrase that still completes the message.
  if (ASN1_TIME_to_tm(time, &day) != 1) return "an unreadable date";
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d UTC", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday,
                day.tm_hour, day.tm_min);
  return text;
}

std::string SubjectName(X509* cert) {
  X509_NAME* subject = X509_get_subject_name(cert);
  // The first common-name entry wins. When there is none, or it cannot be turned into UTF-8, the
  // one-line form of the whole subject is used, and an empty name if that is null.
  const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (index >= 0) {
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    if (length >= 0) {
      std::string name(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
      OPENSSL_free(utf8);
      return name;
    }
  }
  char* line = X509_NAME_oneline(subject, nullptr, 0);
  std::string name = line ? line : "";
  OPENSSL_free(line);
  return name;
}

// The key kinds and sizes a PAdES signature may use here; the reason otherwise.
std::string KeyRefusal(EVP_PKEY* key) {
  // An empty return means the key is accepted. Any other return is the reason, which Load appends
  // to its message.
  switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA: {
      const int bits = EVP_PKEY_get_bits(key);
      if (bits < 2048) return "its RSA key has " + std::to_string(bits) + " bits; signing needs 2048 bits or more";
      return {};
    }
    case EVP_PKEY_EC: {
      char group[64] = {};
      std::size_t length = 0;
      if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length) != 1) {
        return "its elliptic-curve key names no curve";
      }
      const std::string curve(group, length);
      // Both the OpenSSL name and the NIST name of each accepted curve are matched.
      if (curve == "prime256v1" || curve == "P-256" || curve == "secp384r1" || curve == "P-384") return {};
      return "its elliptic-curve key is on curve " + curve + "; signing takes P-256 and P-384";
    }
    default:
      return std::string("its key is of kind ") + EVP_PKEY_get0_type_name(key) +
             "; signing takes RSA (2048 bits and up) and ECDSA (P-256, P-384)";
  }
}

}  // namespace

// Owns the three OpenSSL objects that PKCS12_parse fills in. The destructor frees all three when
// the identity holding them goes away, including an identity that Load discards by throwing.
struct SigningIdentity::Keys {
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509) * chain = nullptr;
  ~Keys() {
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(chain, X509_free);
  }
};

SigningIdentity::SigningIdentity() : keys_(std::make_unique<Keys>()) {}
SigningIdentity::~SigningIdentity() = default;

std::shared_ptr<const SigningIdentity> SigningIdentity::Load(const std::string& path, const std::string& password,
                                                             std::time_t now) {
  const std::string file = "The signing identity '" + platform::CutForMessage(path) + "'";
  std::string bytes;
  try {
    // The size bound turns an oversized file into an InputError with too_large() set, and the
    // message tells that case apart from an unreadable file.
    bytes = platform::ReadBoundedFile(path, kMaxIdentityFileBytes);
  } catch (const platform::InputError& e) {
    throw SigningError(file + (e.too_large() ? " is too large for a PKCS#12 file: " : " cannot be read: ") + e.reason(),
                       path);
  }
  const auto* cursor = reinterpret_cast<const unsigned char*>(bytes.data());
  std::unique_ptr<PKCS12, Pkcs12Free> p12(d2i_PKCS12(nullptr, &cursor, static_cast<long>(bytes.size())));
  if (!p12) {
    ERR_clear_error();
    throw SigningError(file + " is not a PKCS#12 file (.p12 or .pfx holding a certificate and its private key)", path);
  }
  // The MAC is checked before parsing, so a wrong password gets its own message. A file without a
  // MAC goes straight to PKCS12_parse. The -1 length makes OpenSSL read the password up to its
  // terminating zero.
  if (PKCS12_mac_present(p12.get()) && PKCS12_verify_mac(p12.get(), password.c_str(), -1) != 1) {
    ERR_clear_error();
    throw SigningError(file + (password.empty() ? " does not open without a password"
                                                : " does not open with the signing password given"),
                       path);
  }

  // The identity is created before the checks so that PKCS12_parse can fill its Keys. Any throw
  // below drops the only reference to it.
  auto identity = std::shared_ptr<SigningIdentity>(new SigningIdentity());
  identity->path_ = path;
  Keys& keys = *identity->keys_;
  if (PKCS12_parse(p12.get(), password.c_str(), &keys.key, &keys.cert, &keys.chain) != 1) {
    throw SigningError(file + " cannot be opened: " + OpenSslReason(), path);
  }
  if (!keys.cert) throw SigningError(file + " holds no certificate", path);
  if (!keys.key) throw SigningError(file + " holds no private key", path);
  if (X509_check_private_key(keys.cert, keys.key) != 1) {
    ERR_clear_error();
    throw SigningError(file + " holds a private key that does not belong to its certificate", path);
  }
  // X509_cmp_time is negative when the certificate time lies before now and positive when it lies
  // after. This test therefore catches expiry, and the next one catches a certificate that is not
  // yet valid.
  if (X509_cmp_time(X509_get0_notAfter(keys.cert), &now) < 0) {
    throw SigningError(file + " holds a certificate that expired on " + Iso8601Day(X509_get0_notAfter(keys.cert)),
                       path);
  }
  if (X509_cmp_time(X509_get0_notBefore(keys.cert), &now) > 0) {
    throw SigningError(
        file + " holds a certificate that is valid only from " + Iso8601Day(X509_get0_notBefore(keys.cert)), path);
  }
  // Without the extension any use is allowed.
  if ((X509_get_key_usage(keys.cert) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) == 0) {
    throw SigningError(file + " holds a certificate whose key usage does not allow signatures", path);
  }
  if (const std::string refusal = KeyRefusal(keys.key); !refusal.empty()) {
    throw SigningError(file + " cannot sign: " + refusal, path);
  }
  identity->signer_name_ = SubjectName(keys.cert);

  // The placeholder's size comes from a real signature: the same attributes and
  // certificates, with the largest signature value the key can give (an ECDSA
  // value varies by a few bytes), and room for the length fields to grow.
  const std::string sample = identity->SignDigest(std::string(32, '\0'));
  // For a 2048-bit RSA key, EVP_PKEY_get_size is 256, so the bound is the sample's size plus 272
  // bytes.
  identity->max_signature_size_ = sample.size() + static_cast<std::size_t>(EVP_PKEY_get_size(keys.key)) + 16;
  return identity;
}

std::string SigningIdentity::SignDigest(std::string_view digest) const {
  const std::string failure = "The document could not be signed with '" + platform::CutForMessage(path_) + "': ";
  // CMS_PARTIAL leaves the structure unfinished, so the attributes and the signature value can be
  // set by hand below. CMS_DETACHED keeps the content out, since only its digest is known.
  const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
  std::unique_ptr<CMS_ContentInfo, CmsFree> cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
  if (!cms) throw SigningError(failure + OpenSslReason(), path_);
  // With CMS_CADES, the signer also gets the ESS signing-certificate-v2 attribute, so the loop
  // below encodes three attributes in all.
  CMS_SignerInfo* signer = CMS_add1_signer(cms.get(), keys_->cert, keys_->key, EVP_sha256(), flags | CMS_CADES);
  if (!signer) throw SigningError(failure + OpenSslReason(), path_);
  // Each chain certificate goes into the SignedData's certificate set next to the signer's own
  // certificate.
  for (int i = 0; i < sk_X509_num(keys_->chain); ++i) {
    if (CMS_add1_cert(cms.get(), sk_X509_value(keys_->chain, i)) != 1)
      throw SigningError(failure + OpenSslReason(), path_);
  }
  CMS_set_detached(cms.get(), 1);
  // The attributes are set here rather than by CMS_final, which would add a signing
  // time: a PAdES signature carries its time in the signature dictionary only.
  if (CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data), -1) != 1 ||
      CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, digest.data(),
                                  static_cast<int>(digest.size())) != 1) {
    throw SigningError(failure + OpenSslReason(), path_);
  }

  // What is signed is the DER SET OF the attributes, its members in the order of their encodings.
  std::vector<std::string> members;
  for (int i = 0; i < CMS_signed_get_attr_count(signer); ++i) {
    unsigned char* der = nullptr;
    const int length = i2d_X509_ATTRIBUTE(CMS_signed_get_attr(signer, i), &der);
    if (length <= 0) throw SigningError(failure + OpenSslReason(), path_);
    members.emplace_back(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
    OPENSSL_free(der);
  }
  // std::string compares its chars as unsigned char, which gives the byte order DER requires of
  // SET OF members.
  std::sort(members.begin(), members.end());
  std::string content;
  for (const auto& member : members) content += member;
  // 0x31 is the DER tag of a SET. The length follows in short form below 128 bytes and in long
  // form otherwise.
  std::string signed_attributes(1, '\x31');
  if (content.size() < 0x80) {
    signed_attributes += static_cast<char>(content.size());
  } else {
    std::string length;
    // In long form the length's bytes come most significant first, after a byte holding 0x80 plus
    // their count. 300 content bytes give 0x82 0x01 0x2C.
    for (std::size_t n = content.size(); n > 0; n >>= 8) length.insert(length.begin(), static_cast<char>(n & 0xFF));
    signed_attributes += static_cast<char>(0x80 | length.size());
    signed_attributes += length;
  }
  signed_attributes += content;

  std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
  std::size_t signature_length = 0;
  const auto* tbs = reinterpret_cast<const unsigned char*>(signed_attributes.data());
  // This first EVP_DigestSign has a null buffer and only reports the largest signature length. The
  // second call signs and may lower signature_length.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, keys_->key) != 1 ||
      EVP_DigestSign(context.get(), nullptr, &signature_length, tbs, signed_attributes.size()) != 1) {
    throw SigningError(failure + OpenSslReason(), path_);
  }
  std::vector<unsigned char> signature(signature_length);
  // The signature value goes straight into the signer info, so the CMS structure is encoded as it
  // stands, without CMS_final.
  if (EVP_DigestSign(context.get(), signature.data(), &signature_length, tbs, signed_attributes.size()) != 1 ||
      ASN1_STRING_set(CMS_SignerInfo_get0_signature(signer), signature.data(), static_cast<int>(signature_length)) !=
          1) {
    throw SigningError(failure + OpenSslReason(), path_);
  }

  unsigned char* der = nullptr;
  // With a null output pointer, i2d allocates the buffer itself. Its bytes are copied into the
  // result and the buffer is then freed.
  const int length = i2d_CMS_ContentInfo(cms.get(), &der);
  if (length <= 0) throw SigningError(failure + OpenSslReason(), path_);
  std::string result(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  return result;
}

std::string Sha256Of(std::string_view first, std::string_view second) {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Both parts are fed in order to one context, so the digest is that of their concatenation. Any
  // failure throws a SigningError that names no input.
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), first.data(), first.size()) != 1 ||
      EVP_DigestUpdate(context.get(), second.data(), second.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
    throw SigningError("SHA-256 is not available: " + OpenSslReason(), "");
  }
  return std::string(reinterpret_cast<char*>(digest), length);
}

}  // namespace kx::pdf::signing
