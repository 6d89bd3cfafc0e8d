#pragma once
// A self-signed TLS certificate for the local services server: valid for localhost, 127.0.0.1
// and ::1, an EC P-256 key, made with OpenSSL. The certificate file doubles as the CA bundle a
// client trusts (`racer --setting caBundle=FOLDER/cert.pem`).
#include <optional>
#include <string>

namespace racer::services {

/// Where a certificate and its private key are (PEM files).
struct CertificateFiles {
    std::string certificate;  ///< FOLDER/cert.pem
    std::string key;          ///< FOLDER/key.pem, readable by its owner only
};

/// Reuses FOLDER/cert.pem and FOLDER/key.pem if both exist, otherwise writes a fresh pair
/// (creating the folder). Returns nothing, with one line in `error`, if that fails.
std::optional<CertificateFiles> EnsureCertificate(const std::string& folder, std::string& error);

/// Always writes a fresh pair into FOLDER (tests: a second certificate nobody trusts).
std::optional<CertificateFiles> WriteCertificate(const std::string& folder, std::string& error);

}  // namespace racer::services
