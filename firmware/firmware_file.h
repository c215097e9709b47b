// A loaded firmware file (*.iff): its four version values and its program
// text (the Intel-HEX lines of its [Program] section).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "device/versions.h"
#include "firmware/ini_reader.h"

namespace qelgui {

class FirmwareFile {
 public:
  // Reads the file. True when it was read and holds the required keys:
  // TR_SYSTEM, BL_VERSION, BUILD_VERSION and BUILD_DATUM in [Version], and
  // hex lines in [Program]. A failed load leaves the file invalid.
  bool Load(const std::string& path);
  // The same for file content already in memory; name stands for the path
  // in the reader's messages.
  bool LoadText(std::string_view content, const std::string& name);

  bool valid() const { return valid_; }
  const zolt::SystemName& systemName() const { return systemName_; }
  const zolt::BootloaderVersion& bootloaderVersion() const { return bootloaderVersion_; }
  const zolt::FirmwareVersion& firmwareVersion() const { return firmwareVersion_; }
  const zolt::BuildDate& buildDate() const { return buildDate_; }
  // The file's own copies, empty / none unless valid.
  const std::string& programText() const { return programText_; }
  const std::optional<std::string>& dataText() const { return dataText_; }
  // The dictionary of the last load that produced one.
  const IniDictionary* dictionary() const { return dictionary_.get(); }

 private:
  bool TakeDictionary(std::unique_ptr<IniDictionary> dictionary);

  std::unique_ptr<IniDictionary> dictionary_;
  zolt::SystemName systemName_;
  zolt::BootloaderVersion bootloaderVersion_;
  zolt::FirmwareVersion firmwareVersion_;
  zolt::BuildDate buildDate_;
  std::string programText_;
  std::optional<std::string> dataText_;  // kept; nothing uses it
  bool valid_ = false;
};

// How the version texts pack into the version values. A text that does not
// have all the fields of its form gives a value of all zero bytes.
zolt::SystemName packSystemName(std::string_view text);                // first 30 characters
zolt::BuildDate packBuildDate(std::string_view text);                  // "%d/%d/%d"
zolt::FirmwareVersion packFirmwareVersion(std::string_view text);      // "v%u.%u.%u.%u"
zolt::BootloaderVersion packBootloaderVersion(std::string_view text);  // "v%u%c%u%c"

}  // namespace qelgui
