// The maker's web addresses and contact block, kept in one place.
#pragma once

namespace qelgui {

// The maker's web host, shown in the help window's status bar.
constexpr const char* kMakerHostName = "www.example.com";

}  // namespace qelgui
