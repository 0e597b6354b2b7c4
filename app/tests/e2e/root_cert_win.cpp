// Test helper for the https update scripts: puts a certificate into the prefix's trusted root
// store, or takes it out again.
//   root-cert.exe add|remove FILE.der    exit 0 on success
#include <windows.h>
#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 64;
    const std::wstring verb = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<unsigned char> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (der.empty()) return 2;
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (store == nullptr) return 3;
    int rc = 0;
    if (verb == L"add") {
        rc = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                              CERT_STORE_ADD_REPLACE_EXISTING, nullptr)
                 ? 0
                 : 4;
    } else if (verb == L"remove") {
        PCCERT_CONTEXT wanted =
            CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
        PCCERT_CONTEXT found =
            wanted ? CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr)
                   : nullptr;
        if (wanted) CertFreeCertificateContext(wanted);
        rc = found && CertDeleteCertificateFromStore(found) ? 0 : 5;  // the delete frees `found`
    } else {
        rc = 64;
    }
    CertCloseStore(store, 0);
    return rc;
}
