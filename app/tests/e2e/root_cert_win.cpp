// Test helper for the https update scripts: puts a certificate into the prefix's trusted root
// store, takes it out again, or takes out every test certificate an earlier run left behind.
//   root-cert.exe add|remove FILE.der    exit 0 on success
//   root-cert.exe purge                  removes every root whose organization is "Tavrin e2e test",
//                                        and the plain "CN=localhost" ones earlier versions of the
//                                        script made; prints how many; exit 0 when all went
// Wine deletes a certificate from the registry store only in memory (the key stays, and every later
// process still trusts it), so the key of the certificate is deleted as well. A removal is checked
// by opening the store again.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kRootKeys[] = L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates";
constexpr char kTestOrganization[] = "Tavrin e2e test";

HCERTSTORE open_root() {
    return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
}

// The registry key of a certificate in the machine's root store: its SHA-1 in upper-case hex.
std::wstring key_name(PCCERT_CONTEXT cert) {
    BYTE hash[20];
    DWORD size = sizeof hash;
    if (!CertGetCertificateContextProperty(cert, CERT_HASH_PROP_ID, hash, &size)) return {};
    std::wstring name;
    for (DWORD i = 0; i < size; ++i) {
        wchar_t digits[3];
        std::swprintf(digits, 3, L"%02X", hash[i]);
        name += digits;
    }
    return name;
}

// Takes the certificate out of the store and its key out of the registry.
bool remove_root(PCCERT_CONTEXT found) {
    const std::wstring key = std::wstring(kRootKeys) + L"\\" + key_name(found);
    const bool deleted = CertDeleteCertificateFromStore(found) != FALSE;  // frees `found`
    const LSTATUS gone = RegDeleteKeyW(HKEY_LOCAL_MACHINE, key.c_str());
    return deleted && (gone == ERROR_SUCCESS || gone == ERROR_FILE_NOT_FOUND);
}

PCCERT_CONTEXT find_in(HCERTSTORE store, PCCERT_CONTEXT wanted) {
    return CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr);
}

bool is_test_certificate(PCCERT_CONTEXT cert) {
    char organization[128] = {};
    CertGetNameStringA(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_ORGANIZATION_NAME), organization,
                       sizeof organization);
    if (std::string(organization) == kTestOrganization) return true;
    char subject[256] = {};
    CertNameToStrA(X509_ASN_ENCODING, &cert->pCertInfo->Subject, CERT_X500_NAME_STR, subject, sizeof subject);
    return std::string(subject) == "CN=localhost";
}

int purge() {
    HCERTSTORE store = open_root();
    if (store == nullptr) return 3;
    std::vector<PCCERT_CONTEXT> tests;
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(store, nullptr); c != nullptr;
         c = CertEnumCertificatesInStore(store, c)) {
        if (is_test_certificate(c)) tests.push_back(CertDuplicateCertificateContext(c));
    }
    int removed = 0;
    for (PCCERT_CONTEXT c : tests) removed += remove_root(c) ? 1 : 0;
    CertCloseStore(store, 0);
    std::printf("%d\n", removed);
    return removed == static_cast<int>(tests.size()) ? 0 : 5;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"purge") return purge();
    if (argc != 3) return 64;
    const std::wstring verb = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<unsigned char> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (der.empty()) return 2;
    HCERTSTORE store = open_root();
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
        PCCERT_CONTEXT found = wanted ? find_in(store, wanted) : nullptr;
        rc = found && remove_root(found) ? 0 : 5;
        CertCloseStore(store, 0);
        // Gone for the next process too?
        store = open_root();
        if (rc == 0 && store != nullptr && wanted != nullptr) {
            if (PCCERT_CONTEXT still = find_in(store, wanted)) {
                CertFreeCertificateContext(still);
                rc = 6;
            }
        }
        if (wanted) CertFreeCertificateContext(wanted);
    } else {
        rc = 64;
    }
    if (store != nullptr) CertCloseStore(store, 0);
    return rc;
}
