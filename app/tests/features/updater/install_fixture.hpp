// The files of one install on scratch: a running program, a staged release of it and the note, for
// the install tests.
#pragma once

#include <filesystem>
#include <string_view>

#include "features/updater/download_check.hpp"
#include "features/updater/install.hpp"
#include "features/updater/leftovers.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace tavrin::testing {

struct InstallFiles {
    explicit InstallFiles(std::string_view leaf) : dir(leaf) {
        write_file(program, "old program");
        write_file(staged, "new program");
    }

    // The staged 1.0.3 over the running 1.0.2, for process 4242.
    InstallPlan plan() const {
        Manifest m;
        m.version = "1.0.3";
        m.build = 202612150000;
        m.notes = {"Faster"};
        return InstallPlan{program, staged, sha256_hex("new program"), m, "1.0.2", "202612100745", note, 4242};
    }

    ScratchDir dir;
    std::filesystem::path program = dir / "app" / "Tavrin Clipboard Manager.exe";
    std::filesystem::path staged = dir / "Updates" / "1.0.3-202612150000" / "Tavrin Clipboard Manager.exe";
    std::filesystem::path note = dir / "Updates" / "installed.json";
    std::filesystem::path old_path = path_with_suffix(program, ".old");
    std::filesystem::path new_path = path_with_suffix(program, ".new");
};

}  // namespace tavrin::testing
