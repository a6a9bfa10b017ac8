// Linked into JUCE's LV2 TTL helper (juce_lv2_helper), the build step that loads the built
// plug-in to write its TTL files, and into nothing else. The helper creates the plug-in's
// editor to learn whether it can be resized; on a display the editor would reach the window
// system, and the build would then depend on what display the build happens to run under.
// Before main, this takes the display away from the helper, so the step runs the same
// everywhere: with a desktop, with a bare X server, over ssh, and without any display.

#include <cstdlib>

namespace
{
    [[maybe_unused]] const bool displayRemoved = ::unsetenv ("DISPLAY") == 0 && ::unsetenv ("WAYLAND_DISPLAY") == 0;
}
