// Verification of a download (size, SHA-256, Ed25519) and unpacking of the one program in the zip.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "features/updater/download_check.hpp"
#include "release_test_support.hpp"

namespace tavrin {
namespace {

using testing::fake_program;
using testing::signed_release;

// Lets a test compare the outcome with a kind directly. A success becomes nullopt, so a download
// that passes unexpectedly fails the comparison instead of reading an error that isn't there.
std::optional<UpdateErrorKind> kind_of(const Status<UpdateError>& s) {
    if (s) return std::nullopt;
    return s.error().kind;
}

TEST(VerifyDownload, ASignedDownloadVerifies) {
    const auto r = signed_release();
    EXPECT_TRUE(verify_download(r.zip, r.manifest, public_key_base64(r.key)));
    // Upper-case checksum and a key text with a line break still pass.
    auto m = r.manifest;
    for (char& c : m.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // White space around the key text is ignored, as it is easily picked up when a key is read
    // from a file.
    EXPECT_TRUE(verify_download(r.zip, m, public_key_base64(r.key) + "\n"));
}

// The table also fixes the order of the checks: size, checksum, then key and signature. A short
// download has a wrong checksum as well but is reported by its size, and a bad key is only
// mentioned once size and checksum are right.
TEST(VerifyDownload, EachRefusalGivesItsSentence) {
    const auto r = signed_release();
    const std::string key = public_key_base64(r.key);
    std::string flipped = r.zip;
    // Flipping one bit keeps the length, so the size check passes and the checksum has to catch
    // the change.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 1);
    auto flipped_announced = r.manifest;
    // The manifest now announces the checksum of the changed file, so size and checksum both agree
    // and only the signature can refuse it.
    flipped_announced.sha256 = sha256_hex(flipped);
    auto other_key_signed = r.manifest;
    // The signature is well formed and covers the right bytes, but comes from a key made just for
    // this line.
    other_key_signed.signature = sign_base64(make_signing_key(), r.zip);
    auto bad_base64 = r.manifest;
    // '*' is not in the Base64 alphabet. The signature keeps its length, so it is the decoding
    // that must fail.
    bad_base64.signature.back() = '*';
    const std::string short_zip = r.zip.substr(0, r.zip.size() - 1);

    struct Case {
        const char* what;
        std::string zip;
        Manifest manifest;
        std::string key;
        UpdateErrorKind kind;
        std::string message;
    };
    const std::string not_signed =
        "The download isn’t signed with the Tavrin Clipboard Manager release key, so it is not installed.";
    const std::string checksum =
        "The download’s checksum doesn’t match the release information: it was changed or damaged on the way, so it "
        "is not installed.";
    const std::string no_key =
        "This copy of Tavrin Clipboard Manager has no key to check updates with. Download the new version from "
        "updates.tavrin.app.";
    // An unusable key has the same kind as a bad signature but another sentence, since it is the
    // installed program that lacks something and not the download. An empty message means that
    // only the kind is compared.
    const std::vector<Case> cases = {
        {"flipped byte", flipped, r.manifest, key, UpdateErrorKind::Checksum, checksum},
        {"flipped byte, checksum announced", flipped, flipped_announced, key, UpdateErrorKind::Signature, not_signed},
        {"another key's signature", r.zip, other_key_signed, key, UpdateErrorKind::Signature, not_signed},
        {"signature not Base64", r.zip, bad_base64, key, UpdateErrorKind::Signature, not_signed},
        {"short download", short_zip, r.manifest, key, UpdateErrorKind::Size,
         "The download has " + std::to_string(short_zip.size()) + " bytes instead of " +
             std::to_string(r.zip.size()) + ", so it is not installed."},
        {"key not Base64", r.zip, r.manifest, "not a key", UpdateErrorKind::Signature, no_key},
        {"key of 31 bytes", r.zip, r.manifest, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==", UpdateErrorKind::Signature,
         no_key},
        // The identity point: a key of small order.
        {"small-order key", r.zip, r.manifest, "AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", UpdateErrorKind::Signature,
         no_key},
        {"size before a bad key", short_zip, r.manifest, "not a key", UpdateErrorKind::Size, ""},
        {"checksum before a bad key", flipped, r.manifest, "not a key", UpdateErrorKind::Checksum, checksum},
    };
    for (const auto& c : cases) {
        const auto verdict = verify_download(c.zip, c.manifest, c.key);
        // This has to be an ASSERT: the lines below read the error, which a successful result
        // doesn't have.
        ASSERT_FALSE(verdict) << c.what;
        EXPECT_EQ(verdict.error().kind, c.kind) << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(verdict.error().message, c.message) << c.what;
        }
    }
}

// A usable key is padded Base64 of exactly 32 bytes and not a point of small order; white space
// around it doesn't matter.
TEST(ReleaseKey, UsableKeysOnly) {
    EXPECT_TRUE(release_key_usable(public_key_base64(make_signing_key())));
    EXPECT_TRUE(release_key_usable(" " + public_key_base64(make_signing_key()) + "\r\n"));
    EXPECT_FALSE(release_key_usable(""));
    EXPECT_FALSE(release_key_usable("AQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="));  // identity
    // 33 bytes, and unpadded Base64.
    EXPECT_FALSE(release_key_usable("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    const std::string key = public_key_base64(make_signing_key());
    // 32 bytes take 44 Base64 characters, the last being "=". The first 43 still carry all the
    // key's bits, but the missing padding is enough to refuse them.
    EXPECT_FALSE(release_key_usable(key.substr(0, 43)));
}

TEST(ReleaseKey, TheBuiltInKeyIsUsableAndRefusesATestSignature) {
    EXPECT_TRUE(release_key_usable(kReleasePublicKey));
    const auto r = signed_release();
    // The release itself is intact, so size and checksum pass and the refusal comes from the
    // signature check.
    EXPECT_EQ(kind_of(verify_download(r.zip, r.manifest, kReleasePublicKey)), UpdateErrorKind::Signature);
}

TEST(ReleaseKey, TheSlotHoldsTheBuiltInKey) { EXPECT_EQ(release_public_key(), kReleasePublicKey); }

TEST(SigningKey, EachRunMakesAnotherKey) {
    // Without a seed two calls must differ; with the same 32-byte seed they must give the same
    // key.
    EXPECT_NE(make_signing_key().public_key, make_signing_key().public_key);
    const std::string seed(32, '\x07');
    EXPECT_EQ(signing_key_from_seed(seed).public_key, signing_key_from_seed(seed).public_key);
    // Base64 turns every 3 bytes into 4 characters and pads the rest: a 32-byte key gives 11
    // groups or 44 characters, a 64-byte signature 22 groups or 88.
    EXPECT_EQ(public_key_base64(make_signing_key()).size(), 44u);
    EXPECT_EQ(sign_base64(make_signing_key(), "x").size(), 88u);
}

// The digest is written in lower-case hex, 64 characters for 32 bytes.
TEST(Sha256Hex, KnownDigest) {
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(UnpackProgram, StoredAndDeflatedComeOutUnchanged) {
    std::string program = fake_program();
    // The long run makes the deflated entry far smaller than the program, so mixing up the packed
    // and the unpacked size would show.
    program += std::string(100000, 'a');  // compresses well
    for (bool deflate : {false, true}) {
        const auto zip = write_zip({ZipEntry{std::string(kProgramFileName), program, deflate}}).value();
        const auto out = unpack_program(zip);
        // The error text is only read when the assertion fails, which is the only time `out` holds
        // an error.
        ASSERT_TRUE(out) << deflate << " " << out.error().message;
        EXPECT_EQ(*out, program) << deflate;
    }
}

// These archives are all well formed, so it is their content that is refused. There must be one
// entry, a regular file, whose name matches to the letter: other capitals, a folder in front or a
// second file are too much.
TEST(UnpackProgram, RefusesEverythingButExactlyTheProgram) {
    const std::string name(kProgramFileName);
    const std::string program = fake_program();
    const std::string not_exactly =
        "The download doesn’t contain exactly Tavrin Clipboard Manager.exe, so it is not installed.";
    const std::string damaged = "The download couldn’t be unpacked: the zip is damaged.";
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        std::string message;
    };
    ZipEntry encrypted{name, program};
    // Name and count are right here, so this entry gets past the content rule and fails in
    // unpacking, which is why its message is the one for a damaged zip.
    encrypted.encrypted = true;
    ZipEntry link{name, "target.exe"};
    // The name matches and only the file type differs, so comparing names alone would accept the
    // link.
    link.unix_symlink = true;
    const std::vector<Case> cases = {
        {"empty archive", {}, not_exactly},
        {"second entry", {ZipEntry{name, program}, ZipEntry{"readme.txt", "hi"}}, not_exactly},
        {"other case", {ZipEntry{"tavrin clipboard manager.exe", program}}, not_exactly},
        {"other name", {ZipEntry{"clipboard manager.exe", program}}, not_exactly},
        {"inside a folder", {ZipEntry{"bin/" + name, program}}, not_exactly},
        {"symbolic link", {link}, not_exactly},
        {"encrypted entry", {encrypted}, damaged},
    };
    for (const auto& c : cases) {
        const auto zip = write_zip(c.entries);
        ASSERT_TRUE(zip) << c.what;
        const auto out = unpack_program(*zip);
        ASSERT_FALSE(out) << c.what;
        EXPECT_EQ(out.error().kind, UpdateErrorKind::Archive) << c.what;
        EXPECT_EQ(out.error().message, c.message) << c.what;
    }
}

TEST(UnpackProgram, DamagedZips) {
    const std::string program = fake_program() + std::string(5000, 'b');
    // The entry is stored, not deflated, so the program's bytes stand unchanged in the zip and the
    // offsets below can be worked out from the header and name lengths.
    const auto stored = write_zip({ZipEntry{std::string(kProgramFileName), program, false}}).value();
    // The stored data starts after the 30-byte local header and the name; cutting it shortens the entry.
    std::string short_entry = stored;
    // The cut starts 10 bytes into the data, so the headers stay whole and still declare the full
    // size.
    short_entry.erase(30 + kProgramFileName.size() + 10, 100);
    std::string changed_data = stored;
    // One bit changes 300 bytes into the data; all sizes still agree, which leaves the CRC as the
    // only sign.
    changed_data[30 + kProgramFileName.size() + 300] ^= 1;  // the CRC no longer matches
    std::string too_large = stored;
    // Declared unpacked size in the central directory: above 512 MiB.
    const auto central = too_large.find(std::string("PK\x01\x02", 4));
    // Without this stop a failed search would go unnoticed: npos + 24 wraps around to 23, and the
    // replacement would land in the first local header.
    ASSERT_NE(central, std::string::npos);
    // The unpacked size is at offset 24 of a central directory header, low byte first. These bytes
    // read 0x20000001 or 536,870,913, one more than 512 MiB.
    too_large.replace(central + 24, 4, std::string("\x01\x00\x00\x20", 4));
    for (const auto& [what, zip] : std::vector<std::pair<const char*, std::string>>{
             {"not a zip", "hello"}, {"entry shorter than declared", short_entry},
             {"changed data", changed_data}, {"declared above 512 MiB", too_large}}) {
        const auto out = unpack_program(zip);
        ASSERT_FALSE(out) << what;
        // The four damages are found at different points, but the user gets the same error for
        // each.
        EXPECT_EQ(out.error(), zip_damaged_error_text()) << what;
    }
}

// The program's bytes are checked for a PE header and the x64 machine type, and its version text
// must be exactly "version (build)" as put together from the manifest.
TEST(CheckUnpackedProgram, HeaderAndVersion) {
    Manifest m;
    m.version = "1.0.1";
    m.build = 202612111200;
    const std::string good = fake_program();
    const std::optional<std::string> version = "1.0.1 (202612111200)";
    EXPECT_TRUE(check_unpacked_program(good, version, m));
    std::string far_pe = good;
    // Bytes 60 to 63 hold the offset of the PE header, low byte first, so this one byte is enough
    // to point it elsewhere.
    far_pe[60] = static_cast<char>(0xFB);  // PE header offset past the end
    struct Case {
        const char* what;
        std::string program;
        std::optional<std::string> version;
        std::uint64_t build;
        UpdateErrorKind kind;
        std::string message;
    };
    // 63 bytes is one short of the DOS header, so the PE offset can't be read in full. The
    // mismatch row changes the announced build, not the program, hence 202612111201 in its
    // message. The trailing space shows that the version text is compared without trimming.
    const std::vector<Case> cases = {
        {"63 bytes", good.substr(0, 63), version, m.build, UpdateErrorKind::Archive,
         "The download doesn’t contain a Windows program, so it is not installed."},
        {"PE offset past the end", far_pe, version, m.build, UpdateErrorKind::Archive,
         "The download doesn’t contain a Windows program, so it is not installed."},
        {"x86", fake_program(0x014C), version, m.build, UpdateErrorKind::Architecture,
         "The downloaded program doesn’t run on x64 Windows, so it is not installed."},
        {"Arm64", fake_program(0xAA64), version, m.build, UpdateErrorKind::Architecture,
         "The downloaded program doesn’t run on x64 Windows, so it is not installed."},
        {"no version", good, std::nullopt, m.build, UpdateErrorKind::Archive,
         "The downloaded program has no version information, so it is not installed."},
        {"version-resource mismatch", good, version, m.build + 1, UpdateErrorKind::Archive,
         "The downloaded program is version 1.0.1 (202612111200), not 1.0.1 (202612111201) as announced, so it is "
         "not installed."},
        {"trailing space", good, "1.0.1 (202612111200) ", m.build, UpdateErrorKind::Archive, ""},
    };
    for (const auto& c : cases) {
        Manifest mc = m;
        mc.build = c.build;
        const auto verdict = check_unpacked_program(c.program, c.version, mc);
        ASSERT_FALSE(verdict) << c.what;
        EXPECT_EQ(verdict.error().kind, c.kind) << c.what;
        if (!c.message.empty()) {
            EXPECT_EQ(verdict.error().message, c.message) << c.what;
        }
    }
}

// The manifest's minimum of 6.1 would let Windows 7 through, yet the expected refusals name the
// version from the program's header. That header is covered by the download's signature.
TEST(CheckProgramRunsHere, TheSignedHeaderDecidesNotTheManifest) {
    Manifest m;
    m.version = "1.0.3";
    m.minimum_system_version = "6.1";  // the unsigned manifest may say anything
    // Major, minor and build number. The refusals name only major and minor.
    const std::array<std::uint64_t, 3> win10{10, 0, 19045};
    const std::array<std::uint64_t, 3> win7{6, 1, 7601};
    std::string pe32 = fake_program();
    // The optional header starts at byte 88: the PE header is at 64, followed by 4 signature bytes
    // and the 20-byte file header. An x64 program has 0x20B here.
    pe32[88] = 0x0B;  // PE32 magic 0x10B: not the x64 form
    pe32[89] = 0x01;
    std::string short_optional = fake_program();
    // The system version starts at offset 40 of the optional header, so a declared size of 40 ends
    // right before it, although the bytes themselves are still in the file.
    short_optional[84] = 40;  // SizeOfOptionalHeader below the version fields
    struct Case {
        const char* what;
        std::string program;
        std::array<std::uint64_t, 3> running;
        std::optional<UpdateError> error;
    };
    const std::string needs = "Tavrin Clipboard Manager 1.0.3 needs Windows ";
    // The four numbers given to fake_program are the system version and the subsystem version,
    // major and minor each. The higher pair counts: {11, 0, 10, 2} needs 11.0. Major is compared
    // first, then minor, so 10.1 is refused on 10.0. The cut at 130 bytes falls inside the system
    // version, which takes bytes 128 to 131.
    const std::vector<Case> cases = {
        {"6.0 header on Windows 10", fake_program(), win10, std::nullopt},
        {"10.0 header on Windows 10", fake_program(0x8664, {10, 0, 10, 0}), win10, std::nullopt},
        {"6.1 header on Windows 7", fake_program(0x8664, {6, 1, 6, 1}), win7, std::nullopt},
        {"10.0 system on Windows 7", fake_program(0x8664, {10, 0, 6, 0}), win7,
         UpdateError{UpdateErrorKind::System, needs + "10.0 or later."}},
        {"10.0 subsystem on Windows 7", fake_program(0x8664, {6, 0, 10, 0}), win7,
         UpdateError{UpdateErrorKind::System, needs + "10.0 or later."}},
        {"10.1 system on Windows 10.0", fake_program(0x8664, {10, 1, 6, 0}), win10,
         UpdateError{UpdateErrorKind::System, needs + "10.1 or later."}},
        {"the higher of the two counts", fake_program(0x8664, {11, 0, 10, 2}), win10,
         UpdateError{UpdateErrorKind::System, needs + "11.0 or later."}},
        {"PE32 optional header", pe32, win10,
         UpdateError{UpdateErrorKind::Archive, "The download doesn’t contain a Windows program, so it is not installed."}},
        {"short optional header", short_optional, win10,
         UpdateError{UpdateErrorKind::Archive, "The download doesn’t contain a Windows program, so it is not installed."}},
        {"cut before the versions", fake_program().substr(0, 130), win10,
         UpdateError{UpdateErrorKind::Archive, "The download doesn’t contain a Windows program, so it is not installed."}},
        {"x86", fake_program(0x014C), win10,
         UpdateError{UpdateErrorKind::Architecture,
                     "The downloaded program doesn’t run on x64 Windows, so it is not installed."}},
    };
    for (const auto& c : cases) {
        const auto verdict = check_program_runs_here(c.program, c.running, m);
        // No expected error means the program must be accepted. The error in the message is only
        // read if that fails, so a success is never asked for one.
        if (!c.error) {
            EXPECT_TRUE(verdict) << c.what << ": " << verdict.error().message;
            continue;
        }
        ASSERT_FALSE(verdict) << c.what;
        EXPECT_EQ(verdict.error(), *c.error) << c.what;
    }
}

// The system's text is kept whole, code included, and a full stop closes the sentence after the
// bracket.
TEST(StagingError, WrapsTheSystemText) {
    EXPECT_EQ(staging_error("Access is denied. (os error 5)"),
              (UpdateError{UpdateErrorKind::Install, "The update couldn’t be unpacked: Access is denied. (os error 5)."}));
}

}  // namespace
}  // namespace tavrin
