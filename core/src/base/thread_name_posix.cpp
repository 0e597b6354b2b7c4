#include <pthread.h>

#include <string>

#include "base/thread_name.hpp"

namespace tavrin {

void set_current_thread_name(std::string_view name) {
#if defined(__linux__)
    // Linux keeps at most 15 bytes.
    const std::string cut(name.substr(0, 15));
    pthread_setname_np(pthread_self(), cut.c_str());
#else
    (void)name;
#endif
}

}  // namespace tavrin
