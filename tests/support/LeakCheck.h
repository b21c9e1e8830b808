// What the leak checker of the sanitizer builds needs in every program that
// may open a display: the suppressions for the system libraries that keep
// allocations for the life of the process (linked in with LeakCheck.cpp),
// and a way to keep the libraries SDL unloads mapped until the end, so that
// the checker can still name them.
#pragma once

// Keeps every library loaded so far mapped until the process ends.
void leakCheck_PinLibraries();
