// Appending one line to a log file in the cache folder's Logs folder. Each line is opened,
// appended with one write and closed, so lines from several threads or processes never mix.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin {

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// "2026-12-10 09:05:03": year in at least four digits, every other field in two.
std::string format_log_time(const LocalTime& time);

// The time, one space, the message as given and one LF.
std::string format_log_line(const LocalTime& time, std::string_view message);

LocalTime local_time_now();

// Appends `bytes` to the file with one write (created when missing, shared for reading,
// writing and deleting). False when the file cannot be opened or the write fails.
bool append_to_file(const std::filesystem::path& file, std::string_view bytes);

// Appends the line for `message` to Logs/<file_name>; every failure is ignored.
void log_line(std::string_view file_name, std::string_view message);

}  // namespace tavrin
