// The maker's web pages that the Help menu and the tool bar open, and the
// maker's contact block of the About box, kept in one place. The addresses
// are placeholders under the reserved example.com domain.
#pragma once

#include <wx/string.h>

#include <functional>

namespace qelgui {

// The maker's web host, also shown in the help window's status bar.
constexpr const char* kMakerHostName = "www.example.com";

extern const char* const kWebsiteAddress;    // product page
extern const char* const kDownloadsAddress;  // downloads page
extern const char* const kFaqAddress;        // FAQ page
extern const char* const kManualAddress;     // user manual, a PDF document

// The About box's holder-of-rights field: company, postal address,
// telephone and fax, e-mail and web address, one per line.
extern const char* const kMakerContactBlock;

// Opens the address in the desktop's default browser. Whether a browser
// could open it is not looked at.
void OpenWebLink(const wxString& address);

// Test hook: while set, no browser is started; the hook sees each address.
using BrowserLauncher = std::function<void(const wxString& address)>;
void SetBrowserLauncherForTesting(BrowserLauncher launcher);

}  // namespace qelgui
