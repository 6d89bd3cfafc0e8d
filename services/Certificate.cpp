/*
 * Makes a self-signed TLS certificate for the local host with a new P-256 key and keeps both as
 * PEM files in one folder. EnsureCertificate is the way to reuse a pair: it returns the paths when
 * both files are present and otherwise has WriteCertificate make a new pair. The certificate is
 * filled in, extended, signed and turned into PEM text in memory before either file is touched, so
 * a failure up to that point leaves an existing pair as it was.
 */
#include "services/Certificate.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace racer::services {

namespace {

// Turns an OpenSSL free function into a deleter type, so each early return below releases what was
// made so far. The function must return void, which is why BioPtr uses BIO_free_all and not
// BIO_free, which returns an int.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

constexpr long kValidDays = 825;  // the longest a TLS client accepts for a server certificate

// Passes the certificate as both issuer and subject, since it signs itself. The "hash" value is
// computed from the subject's public key, so the key must be set before this is called.
// X509_add_ext stores a copy, and ext still frees its own.
bool AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

std::string Pem(BIO* bio) {
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied out before the BIO is
    // freed.
    const long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<std::size_t>(n)) : std::string();
}

// Written beside the target and renamed over it, so a reader never sees half a file.
bool WriteFile(const std::filesystem::path& path, const std::string& text, mode_t mode) {
    // In the same folder as the target, so the rename stays within one file system and replaces
    // the target in one step.
    const std::string temp = path.string() + ".part";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    std::size_t done = 0;
    // write may take fewer bytes than it was offered, so the loop goes on from where the last call
    // stopped.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed to disk before the rename, or a crash could leave the final name on a file whose
    // data never arrived.
    const bool synced = ::fsync(fd) == 0;
    // close stands first in the condition so that the descriptor is released even when the sync
    // failed.
    if (::close(fd) != 0 || !synced) {
        ::unlink(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

std::optional<CertificateFiles> WriteCertificate(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The return value is also false for a folder that already exists, so only ec tells a failure.
    if (ec) {
        error = "cannot make the certificate folder " + folder + ": " + ec.message();
        return std::nullopt;
    }
    KeyPtr key(EVP_EC_gen("P-256"));
    CertPtr cert(X509_new());
    BnPtr serial(BN_new());
    // A random serial tells a remade certificate from an earlier one with the same issuer name. At
    // 63 bits it fits in eight bytes with the sign bit clear.
    if (!key || !cert || !serial || !BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY)) {
        error = "cannot make a key for the certificate";
        return std::nullopt;
    }
    X509* c = cert.get();
    // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(c, 2);
    BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(c));
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);  // tolerant of a clock a little behind
    X509_gmtime_adj(X509_getm_notAfter(c), kValidDays * 24 * 3600);
    X509_set_pubkey(c, key.get());
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("racer-services localhost"),
                               -1, -1, 0);
    X509_set_issuer_name(c, name);
    // Its own CA as well as the server's certificate: the file is the bundle a client trusts.
    const bool extended = AddExtension(c, NID_basic_constraints, "critical,CA:TRUE") &&
                          AddExtension(c, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
                          AddExtension(c, NID_ext_key_usage, "serverAuth") &&
                          AddExtension(c, NID_subject_key_identifier, "hash") &&
                          AddExtension(c, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1");
    // Signed last, because the signature covers all the fields and extensions set above; changing
    // one afterwards would make it invalid.
    if (!extended || X509_sign(c, key.get(), EVP_sha256()) == 0) {
        error = "cannot sign the certificate";
        return std::nullopt;
    }
    BioPtr certBio(BIO_new(BIO_s_mem()));
    BioPtr keyBio(BIO_new(BIO_s_mem()));
    // The null cipher writes the private key unencrypted, so it loads without a passphrase; its
    // file is therefore created with mode 0600, for the owner alone.
    if (!PEM_write_bio_X509(certBio.get(), c) ||
        !PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)) {
        error = "cannot write the certificate";
        return std::nullopt;
    }
    const std::filesystem::path dir(folder);
    CertificateFiles files{(dir / "cert.pem").string(), (dir / "key.pem").string()};
    // The key first: a certificate present means its key is too.
    if (!WriteFile(files.key, Pem(keyBio.get()), 0600) || !WriteFile(files.certificate, Pem(certBio.get()), 0644)) {
        error = "cannot write the certificate files in " + folder;
        return std::nullopt;
    }
    return files;
}

std::optional<CertificateFiles> EnsureCertificate(const std::string& folder, std::string& error) {
    const std::filesystem::path dir(folder);
    CertificateFiles files{(dir / "cert.pem").string(), (dir / "key.pem").string()};
    std::error_code ec;
    // With ec passed in, a missing or unreadable path gives false instead of throwing. If just one
    // of the two files is there, both are made again, since a key and a certificate from different
    // runs would not match.
    if (std::filesystem::is_regular_file(files.certificate, ec) && std::filesystem::is_regular_file(files.key, ec))
        return files;
    return WriteCertificate(folder, error);
}

}  // namespace racer::services
