#pragma once

// A sample that needs a process of its own: this program started again with one argument,
// before Google Benchmark sees the command line.
namespace orbiflux::editorbench
{
    bool isEditorFirstOpenSample (const char* argument);

    // Opens the editor once, as the first of the process, and prints the time it took.
    int runEditorFirstOpenSample (const char* argument);
}
