// The engine as Core holds it, without the engine's own header: what includes Core (every view)
// does not include the engine, its history store or its in-memory test pasteboard. The calls on
// the engine are in engine_client.hpp. Any thread.
#pragma once

#include <memory>

namespace tavrin {

class Engine;

// Owns the engine; dropping the client stops its poll thread. Shared by every thread through
// Core without a lock of the application: the engine serialises what needs it. Its special
// members live where Engine is complete (engine_client.cpp).
struct EngineClient {
    EngineClient();
    EngineClient(std::unique_ptr<Engine> engine, bool fixture);
    EngineClient(EngineClient&& other) noexcept;
    EngineClient& operator=(EngineClient&& other) noexcept;
    ~EngineClient();

    std::unique_ptr<Engine> engine;
    bool fixture = false;  // opened on the in-memory test pasteboard
};

}  // namespace tavrin
