#include "gui/update/update_status_line.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "base/os_error.hpp"
#include "base/seconds.hpp"
#include "base/text.hpp"
#include "features/updater/manifest.hpp"

namespace tavrin::gui {

namespace {

struct Date {
    std::int64_t year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    friend bool operator==(const Date&, const Date&) = default;
};

// Days since 1970-01-01 to the proleptic Gregorian calendar (Howard Hinnant's civil_from_days).
Date date_from_days(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return Date{yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// "today at 09:05" or "3 Dec 2026, 18:40": when a time was, in the local time.
std::string local_when_text(double at, std::int64_t now_utc_seconds, std::int64_t offset_seconds) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::int64_t local = static_cast<std::int64_t>(at) + offset_seconds;
    const std::int64_t days = floor_div(local, 86'400);
    const std::int64_t second_of_day = local - days * 86'400;
    const Date date = date_from_days(days);
    const std::string time = fmt::format("{:02}:{:02}", second_of_day / 3600, second_of_day % 3600 / 60);
    const Date today = date_from_days(floor_div(now_utc_seconds + offset_seconds, 86'400));
    if (date == today) return fmt::format("today at {}", time);
    return fmt::format("{} {} {}, {}", date.day, kMonths[date.month - 1], date.year, time);
}

}  // namespace

std::int64_t quarter_hour_offset(std::int64_t local_as_utc_seconds, std::int64_t utc_seconds) {
    const double quarters = static_cast<double>(local_as_utc_seconds - utc_seconds) / 900.0;
    return static_cast<std::int64_t>(std::llround(quarters)) * 900;
}

std::string last_checked_text(double last_update_check, std::int64_t now_utc_seconds, std::int64_t offset_seconds) {
    // A time past any date is no check: it couldn't even be counted in whole seconds.
    if (!(last_update_check > 0) || !is_calendar_time(last_update_check)) return {};
    return fmt::format("Last checked {}", local_when_text(last_update_check, now_utc_seconds, offset_seconds));
}

UpdateStatusLine status_line_for(const UpdateStatus& status, double last_update_check,
                                 const std::optional<FailedCheck>& last_failed, std::int64_t now_utc_seconds,
                                 std::int64_t offset_seconds) {
    if (std::holds_alternative<update_status::Checking>(status)) return {"Checking…"};
    if (std::holds_alternative<update_status::UpToDate>(status)) return {"Up to date"};
    if (const auto* d = std::get_if<update_status::Downloading>(&status)) {
        return {fmt::format("Downloading {}…", manifest_text_for_display(d->manifest.version))};
    }
    if (const auto* r = std::get_if<update_status::Ready>(&status)) {
        return {fmt::format("{} is ready", manifest_text_for_display(r->manifest.version)), true};
    }
    if (const auto* f = std::get_if<update_status::Failed>(&status)) {
        // Why, as the Software Update page says it.
        const std::string_view what = f->updating ? "The update failed" : "The check failed";
        const std::string why = os_error_words(trim_white_space(f->error.message));
        if (why.empty()) return {std::string(what)};
        return {fmt::format("{}: {}", what, why)};
    }
    if (last_failed) {
        return {fmt::format("{} {}", last_failed->updating ? "Last update failed" : "Last check failed",
                            local_when_text(last_failed->at, now_utc_seconds, offset_seconds))};
    }
    return {last_checked_text(last_update_check, now_utc_seconds, offset_seconds)};
}

UpdateStatusLine update_status_line(const Core& core) {
    const UpdateState update = core.update.get();
    const double last = core.prefs.get().last_update_check;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // The local calendar fields read as if they were UTC.
    const std::int64_t days_from_civil = [&] {
        const std::int64_t y = local.tm_year + 1900 - (local.tm_mon + 1 <= 2 ? 1 : 0);
        const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
        const std::int64_t yoe = y - era * 400;
        const std::int64_t m = local.tm_mon + 1;
        const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + local.tm_mday - 1;
        const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    }();
    const std::int64_t local_as_utc = days_from_civil * 86'400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const std::int64_t utc = static_cast<std::int64_t>(now);
    return status_line_for(update.status, last, update.last_failed, utc, quarter_hour_offset(local_as_utc, utc));
}

}  // namespace tavrin::gui
