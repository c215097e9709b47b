// What GTK and the libraries below it (GLib, GDK, GdkPixbuf, Pango...) print
// as warnings and criticals: a window laid out in less room than it needs, a
// widget used wrongly. The GUI test programs record them all and fail the
// test that was running when one was printed.
#pragma once

#include <string>
#include <vector>

namespace qelgui::testing {

// Starts recording (each message is still printed as before). Call once,
// before the toolkit starts: the process's log writer becomes ours. False
// when GLib's log could not be reached.
bool RecordToolkitMessages();

// The warnings and criticals printed since the last call ("Gtk-CRITICAL:
// text"), taken out of the record.
std::vector<std::string> TakeToolkitMessages();

// Fails each test in which a warning or critical was printed (one printed
// between two tests counts for the second).
void FailTestsOnToolkitMessages();

}  // namespace qelgui::testing
