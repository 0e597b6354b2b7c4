// Keys, signatures and zips for releases made in memory (the self-test, the test release tool).
#include "features/updater/release_signing.hpp"

#include <minizip/zip.h>
#include <sodium.h>
#include <zlib.h>

#include <array>
#include <memory>

#include "base/base64.hpp"
#include "features/updater/sodium_use.hpp"
#include "features/updater/zip_memory.hpp"

namespace tavrin {

namespace {

// Rebuilds the 64-byte secret key from the seed; the public key that comes with it is discarded.
// libsodium reads 32 bytes from the seed whatever its length, so it must be full size. The caller
// wipes the returned string.
std::string secret_key_of(const SigningKey& key) {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::string sk(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_seed_keypair(pk.data(), reinterpret_cast<unsigned char*>(sk.data()),
                             reinterpret_cast<const unsigned char*>(key.seed.data()));
    return sk;
}

struct ZipCloser {
    void operator()(void* zip) const { zipClose(zip, nullptr); }
};

}  // namespace

SigningKey make_signing_key() {
    ensure_sodium();
    std::string seed(crypto_sign_SEEDBYTES, '\0');
    randombytes_buf(seed.data(), seed.size());
    auto key = signing_key_from_seed(seed);
    // Wipes only the local copy; the returned key still holds its own seed.
    sodium_memzero(seed.data(), seed.size());
    return key;
}

SigningKey signing_key_from_seed(std::string_view seed) {
    ensure_sodium();
    SigningKey key;
    // Fits the seed to exactly 32 bytes, since libsodium takes no length: extra bytes are cut and
    // a short seed is filled up with zeros.
    key.seed.assign(seed.substr(0, crypto_sign_SEEDBYTES));
    key.seed.resize(crypto_sign_SEEDBYTES, '\0');
    std::string sk(crypto_sign_SECRETKEYBYTES, '\0');
    key.public_key.assign(crypto_sign_PUBLICKEYBYTES, '\0');
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(key.public_key.data()),
                             reinterpret_cast<unsigned char*>(sk.data()),
                             reinterpret_cast<const unsigned char*>(key.seed.data()));
    sodium_memzero(sk.data(), sk.size());
    return key;
}

std::string public_key_base64(const SigningKey& key) { return base64_encode(key.public_key); }

std::string sign_base64(const SigningKey& key, std::string_view message) {
    std::string sk = secret_key_of(key);
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), reinterpret_cast<const unsigned char*>(sk.data()));
    sodium_memzero(sk.data(), sk.size());
    return base64_encode(std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
}

Result<std::string, std::string> write_zip(const std::vector<ZipEntry>& entries) {
    std::string out;
    // Declared after `out` and before `zip`, so on an early return the closer runs while the
    // memory it writes to still exists.
    MemoryFile file{{}, &out, 0};
    zlib_filefunc64_def functions = memory_file_functions();
    std::unique_ptr<void, ZipCloser> zip(zipOpen2_64(&file, APPEND_STATUS_CREATE, nullptr, &functions));
    if (!zip) return err(std::string("the zip couldn't be started"));
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        // A fixed time, with months counted from 0 (11 is December), keeps the archive independent
        // of the clock.
        info.tmz_date = {0, 0, 12, 11, 11, 2026};
        const int method = entry.deflate ? Z_DEFLATED : 0;
        const int level = entry.deflate ? Z_DEFAULT_COMPRESSION : 0;
        uLong version_made_by = 20;  // made on MS-DOS: attributes mean nothing to Unix
        if (entry.unix_symlink) {
            // The high byte 3 says the entry was made on Unix, which gives the upper 16 bits of
            // the external attributes their meaning as a file mode: 0120000 for a link plus 0777
            // permissions.
            version_made_by = (3u << 8) | 20;
            info.external_fa = 0120777ul << 16;
        }
        // Traditional zip encryption needs the checksum before any data is written, so it is
        // computed up front.
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                               static_cast<uInt>(entry.data.size()));
        // Negative window bits make raw deflate data without a zlib header, as the zip format
        // requires.
        if (zipOpenNewFileInZip4_64(zip.get(), entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                    level, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                    entry.encrypted ? "password" : nullptr, crc, version_made_by, 0,
                                    0) != ZIP_OK) {
            return err("the entry " + entry.name + " couldn't be added");
        }
        if (!entry.data.empty() &&
            zipWriteInFileInZip(zip.get(), entry.data.data(), static_cast<unsigned>(entry.data.size())) != ZIP_OK) {
            return err("the entry " + entry.name + " couldn't be written");
        }
        if (zipCloseFileInZip(zip.get()) != ZIP_OK) return err("the entry " + entry.name + " couldn't be closed");
    }
    // Closing writes the central directory, so `out` is a complete archive only after this.
    // release() gives up ownership first; otherwise the closer would close the zip a second time.
    if (zipClose(zip.release(), nullptr) != ZIP_OK) return err(std::string("the zip couldn't be finished"));
    return out;
}

}  // namespace tavrin
