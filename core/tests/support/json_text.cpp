/*
 * Parses JSON with a non-fatal check, so a test given bad text is marked failed but runs on.
 */
#include "support/json_text.hpp"

#include <gtest/gtest.h>

namespace tavrin::testing {

json::Value parsed(std::string_view text) {
    auto r = json::parse(text);
    EXPECT_TRUE(r.ok()) << "text: " << text << "\nerror: " << (r.ok() ? "" : r.error().describe());
    return r.ok() ? std::move(r).value() : json::Value();
}

}  // namespace tavrin::testing
