/*
 * Keeps the maker's web addresses and contact block, and opens an address through a test hook when
 * one is set, else through the desktop's default browser.
 */
#include "gui/web_links.h"

#include <wx/utils.h>

#include <utility>

namespace qelgui {

const char* const kWebsiteAddress = "https://www.example.com/zolt-quillon/";
const char* const kDownloadsAddress = "https://www.example.com/zolt-quillon/downloads/";
const char* const kFaqAddress = "https://www.example.com/zolt-quillon/faq/";
const char* const kManualAddress = "https://www.example.com/zolt-quillon/zolt-quillon-manual.pdf";

const char* const kMakerContactBlock =
    "Velloq (example company)\n"
    "Example Street 1\n"
    "00000 Example Town\n"
    "Phone: +00 000 0000-0\n"
    "Fax: +00 000 0000-1\n"
    "E-mail: info@example.com\n"
    "Web: www.example.com";

namespace {
BrowserLauncher launcher;  // GUI thread only
}

void OpenWebLink(const wxString& address) {
  // An empty std::function tests false, so passing one to the setter brings back the browser.
  if (launcher) {
    launcher(address);
    return;
  }
  wxLaunchDefaultBrowser(address);
}

void SetBrowserLauncherForTesting(BrowserLauncher newLauncher) { launcher = std::move(newLauncher); }

}  // namespace qelgui
