#include "features/updater/winhttp_client_win.hpp"

#include <windows.h>
#include <winhttp.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "base/os_error.hpp"
#include "base/owned.hpp"
#include "base/text.hpp"

namespace tavrin {

namespace {

// mingw-w64 10 has no name for it yet.
constexpr DWORD kSecureProtocolTls13 = 0x00002000;

struct InternetTraits {
    using Handle = HINTERNET;
    static Handle null() { return nullptr; }
    static void close(Handle handle) { WinHttpCloseHandle(handle); }
};
using Internet = Owned<InternetTraits>;

HttpFailure transport(DWORD code) { return HttpFailure{0, winhttp_error_text(code)}; }

// Each wait of WinHTTP: 20 s to connect, 60 s for the answer and for each read.
constexpr ULONGLONG kConnectMs = 20'000;
constexpr ULONGLONG kReadMs = 60'000;

// A request with its connection; the body reader keeps both alive until it is dropped.
struct OpenRequest {
    Internet connection;
    Internet request;
    ULONGLONG deadline = 0;  // GetTickCount64 at which the whole request has had its time

    ULONGLONG left() const {
        const ULONGLONG now = GetTickCount64();
        return now >= deadline ? 0 : deadline - now;
    }
};

// WinHTTP takes 0 as "no limit": a spent budget is one millisecond.
int timeout_ms(ULONGLONG limit, ULONGLONG left) { return static_cast<int>(std::max<ULONGLONG>(1, std::min(limit, left))); }

// Bounds every wait still to come by what is left of the request's time.
void bound_waits(const OpenRequest& open) {
    const ULONGLONG left = open.left();
    WinHttpSetTimeouts(open.request.get(), timeout_ms(left, left), timeout_ms(kConnectMs, left), timeout_ms(left, left),
                       timeout_ms(kReadMs, left));
    DWORD answer = static_cast<DWORD>(timeout_ms(kReadMs, left));
    WinHttpSetOption(open.request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &answer, sizeof answer);
}

Result<HttpResponse, HttpFailure> get(HINTERNET session, const std::string& url, std::chrono::milliseconds budget) {
    const std::wstring wide = utf8_to_wide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return err(transport(GetLastError()));
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
        return err(transport(ERROR_WINHTTP_UNRECOGNIZED_SCHEME));
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";

    auto open = std::make_shared<OpenRequest>();
    open->deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max<std::int64_t>(0, budget.count()));
    open->connection.reset(WinHttpConnect(session, host.c_str(), parts.nPort, 0));
    if (!open->connection) return err(transport(GetLastError()));
    const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    open->request.reset(WinHttpOpenRequest(open->connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, secure));
    if (!open->request) return err(transport(GetLastError()));
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(open->request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(open->request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof no_redirects);
    bound_waits(*open);

    if (!WinHttpSendRequest(open->request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(open->request.get(), nullptr)) {
        return err(transport(GetLastError()));
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(open->request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        return err(transport(GetLastError()));
    }
    if (status >= 400) return err(HttpFailure{status, {}});

    HttpResponse response;
    response.read = [open](std::span<char> into) -> Result<std::size_t, std::string> {
        if (open->left() == 0) return err(winhttp_error_text(ERROR_WINHTTP_TIMEOUT));
        DWORD wait = static_cast<DWORD>(timeout_ms(kReadMs, open->left()));
        WinHttpSetOption(open->request.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &wait, sizeof wait);
        // Only what has arrived: a read of more waits until it is all there, however slowly it comes,
        // and the deadline would only be looked at after it.
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(open->request.get(), &available)) return err(winhttp_error_text(GetLastError()));
        if (available == 0) return std::size_t{0};
        DWORD read = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>({into.size(), available, 1u << 20}));
        if (!WinHttpReadData(open->request.get(), into.data(), want, &read)) return err(winhttp_error_text(GetLastError()));
        return static_cast<std::size_t>(read);
    };
    return response;
}

}  // namespace

std::string winhttp_error_text(unsigned long code) {
    if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) {
        std::wstring text(512, L'\0');
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                       GetModuleHandleW(L"winhttp.dll"), code, 0, text.data(),
                                       static_cast<DWORD>(text.size()), nullptr);
        text.resize(n);
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
        // Marked as every system error is, so that what the user reads of it leaves the code out.
        if (!text.empty()) return fmt::format("{} (os error {})", wide_to_utf8(text), code);
    }
    return os_error_text(static_cast<int>(code));
}

std::string update_user_agent(const RunningVersion& running) {
    return fmt::format("ClipboardManager/{} (Windows {}.{}.{}; x64)", running.version, running.windows[0],
                       running.windows[1], running.windows[2]);
}

HttpGet make_winhttp_client(std::string_view user_agent) {
    const std::wstring agent = utf8_to_wide(user_agent);
    const auto session = std::make_shared<Internet>(
        WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!*session) {
        const DWORD code = GetLastError();
        return [code](const std::string&, std::chrono::milliseconds) -> Result<HttpResponse, HttpFailure> {
            return err(transport(code));
        };
    }
    // Resolve: no limit; connect 20 s; send: no limit; each read 60 s. Each request then bounds
    // them further by what is left of its own time.
    WinHttpSetTimeouts(session->get(), 0, static_cast<int>(kConnectMs), 0, static_cast<int>(kReadMs));
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | kSecureProtocolTls13;
    if (!WinHttpSetOption(session->get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
        // Older systems refuse the TLS 1.3 flag; 1.2 alone is still the floor.
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        WinHttpSetOption(session->get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    }
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(session->get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
    return [session](const std::string& url, std::chrono::milliseconds budget) {
        return get(session->get(), url, budget);
    };
}

}  // namespace tavrin
