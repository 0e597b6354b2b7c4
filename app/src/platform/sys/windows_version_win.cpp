/*
 * Reads the three version numbers from the registry. A value that is missing or unreadable becomes
 * 0, and version_from_registry then settles the defaults, so the caller gets a version in either
 * case.
 */
#include "platform/sys/windows_version.hpp"

#include <windows.h>

#include <array>

#include "platform/sys/registry_win.hpp"

namespace tavrin {

namespace {

constexpr const wchar_t* kCurrentVersionKey = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

std::uint32_t read_build_number() {
    std::array<std::uint8_t, kBuildNumberBufferBytes> buffer{};
    // Goes in as the buffer's size and comes back as the bytes of the value, terminator included,
    // which is the count build_number_from_reg_sz expects.
    DWORD size = static_cast<DWORD>(buffer.size());
    // The type flag makes a value that isn't a string fail here, so its bytes are not read as
    // text.
    const LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"CurrentBuildNumber",
                                        RRF_RT_REG_SZ, nullptr, buffer.data(), &size);
    // After a failed read (a longer value: ERROR_MORE_DATA) the buffer holds nothing defined.
    if (status != ERROR_SUCCESS) return 0;
    return build_number_from_reg_sz(buffer, size);
}

}  // namespace

WindowsVersion windows_version() {
    const std::uint32_t major =
        reg_read_dword(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"CurrentMajorVersionNumber").value_or(0);
    const std::uint32_t minor =
        reg_read_dword(HKEY_LOCAL_MACHINE, kCurrentVersionKey, L"CurrentMinorVersionNumber").value_or(0);
    return version_from_registry(major, minor, read_build_number());
}

}  // namespace tavrin
