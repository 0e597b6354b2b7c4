// Where the toolkit's failed checks (IM_ASSERT) go. The handler is linked with Dear ImGui itself, so
// it can't reach the program's log: the program hands it a sink. Without one a failed check prints
// the check and ends the process, as assert does (the tests).
#pragma once

namespace tavrin::gui {

using ToolkitCheckSink = void (*)(const char* expression, const char* file, int line);

// Set once, on the GUI thread, before the first frame; nullptr puts the default back.
void set_toolkit_check_sink(ToolkitCheckSink sink);

}  // namespace tavrin::gui
