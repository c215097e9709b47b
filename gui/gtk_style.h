// Look fixes for the GTK 3 build of the toolkit, where some of the toolkit's
// own settings have no effect: menu images are hidden by default, a tool
// bar's background colour is not drawn, and a disabled text keeps its own
// colour. GTK is reached through the symbols already loaded with the toolkit;
// on any other build these do nothing.
#pragma once

#include <wx/colour.h>

class wxWindow;

namespace qelgui::gtkstyle {

// Shows the images of menu items. Call before the menus are created.
void ShowMenuImages();
// Paints the tool bar's background in the colour.
void SetToolBarBackground(wxWindow* toolBar, const wxColour& colour);
// Draws the text in the system's grey while it is disabled, whatever its
// own colour.
void GreyWhenDisabled(wxWindow* text);

}  // namespace qelgui::gtkstyle
