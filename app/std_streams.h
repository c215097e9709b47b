// The process's standard descriptors at start-up. A desktop launcher or a
// service may start the program with standard input, output or error
// closed; the next file opened (the display connection, say) would then
// take that descriptor, and the console, which puts its pipes over
// descriptors 0 to 2, would close it.
#pragma once

namespace qelgui {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, and
// leaves the open ones as they are. Called first thing in main, before
// anything else opens a file. False when a closed descriptor could not be
// filled (the program goes on as before).
bool OpenStandardStreams();

}  // namespace qelgui
