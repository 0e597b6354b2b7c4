/*
 * Builds one timestamped line in memory and passes it to append_to_file in a single call,
 * discarding the result so that a failed write never reaches the caller.
 */
#include "platform/folders/log_line.hpp"

#include <fmt/format.h>

#include "base/text.hpp"
#include "platform/folders/folders.hpp"

namespace tavrin {

std::string format_log_time(const LocalTime& t) {
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", t.year, t.month, t.day, t.hour, t.minute,
                       t.second);
}

std::string format_log_line(const LocalTime& time, std::string_view message) {
    std::string line = format_log_time(time);
    // The 2 extra bytes are the space and the LF, so the appends below need no further allocation.
    line.reserve(line.size() + message.size() + 2);
    line += ' ';
    line += message;
    line += '\n';
    return line;
}

void log_line(std::string_view file_name, std::string_view message) {
    const std::filesystem::path file = join_path(cache_subdir("Logs"), file_name);
    (void)append_to_file(file, format_log_line(local_time_now(), message));
}

}  // namespace tavrin
