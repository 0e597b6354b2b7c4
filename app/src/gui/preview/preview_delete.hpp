// The Preview's Delete: a name that is no plain file of its own is left unasked; a capture is asked
// for first, then moved to the Recycle Bin. A file the Recycle Bin can't take (a network folder, a
// drive without a Recycle Bin, a recording larger than the bin) is never deleted for good on the
// strength of the first answer, which promised the Recycle Bin: the user is asked again in plain
// words, and Cancel keeps the file. The system steps are replaceable, so the rules run in plain
// tests; preview_actions_win.cpp supplies the real ones. GUI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"

namespace tavrin::gui::preview {

// What asking the Recycle Bin to take the file came to.
struct RecycleAnswer {
    enum class Kind {
        Recycled,       // it is in the Recycle Bin (or gone after the system's own question)
        NotRecyclable,  // the Recycle Bin can't take it; the file is untouched
        Kept,           // the system asked whether to delete it for good and was told no
        Failed,         // `error` says why; the file may still be there
    };
    Kind kind = Kind::Failed;
    std::string error;
};

struct DeleteSteps {
    // None when the name holds a plain file of its own, or nothing; otherwise what the status line
    // says of the name, which is left as it is.
    std::function<std::optional<std::string>()> left_as_is;
    // A modal question with one confirming button; true when it was pressed.
    std::function<bool(const std::string& instruction, const std::string& content)> confirm;
    std::function<void()> let_go;  // the player must not hold the file open
    std::function<RecycleAnswer()> recycle;
    std::function<Status<std::string>()> delete_for_good;
};

struct DeleteOutcome {
    bool close = false;                  // the file is gone: the Preview closes
    std::optional<std::string> failure;  // for the long status line
    friend bool operator==(const DeleteOutcome&, const DeleteOutcome&) = default;
};

// "“{}” can’t go to the Recycle Bin and will be deleted for good."
std::string delete_for_good_content(const std::filesystem::path& path);

// Looks at the name first: one that is a link or a file with another name too is left without a
// question, which would promise a delete that won't happen. Otherwise asks, lets go of the file,
// moves it to the Recycle Bin, and asks again before deleting for good a file the Recycle Bin can't
// take; those steps look at the name again, as it may have changed meanwhile.
DeleteOutcome run_delete(const DeleteSteps& steps, bool is_video, const std::filesystem::path& path);

}  // namespace tavrin::gui::preview
