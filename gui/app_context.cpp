/*
 * Gives AppContext's static members their starting values: no main window, both switches off.
 */
#include "gui/app_context.h"

namespace qelgui {

MainFrame* AppContext::mainFrame = nullptr;
bool AppContext::consoleEnabled = false;
bool AppContext::debugEnabled = false;

}  // namespace qelgui
