// The main window's web links, About box and reset, against the emulated box.
#include <gtest/gtest.h>
#include <wx/aboutdlg.h>
#include <wx/listbook.h>

#include <string>
#include <vector>

#include "device/update_guard.h"
#include "gui/bitmap_cache.h"
#include "gui/port_config_panel.h"
#include "gui/reg_controls.h"
#include "gui/sniffing_panel.h"
#include "gui/web_links.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"

namespace qelgui::testing {
namespace {

class MainFrameFileTest : public GuiFixture {
 protected:
  // Each part of the teardown undoes something a test may leave behind: the browser hook and a
  // firmware update guard still begun. It all runs before the base teardown destroys the window.
  void TearDown() override {
    SetBrowserLauncherForTesting(nullptr);
    zolt::FirmwareUpdateGuard::End();
    GuiFixture::TearDown();
  }
};

TEST_F(MainFrameFileTest, WebLinksOpenTheirPagesInTheBrowser) {
  OpenMainWindow();
  std::vector<wxString> opened;
  // The hook records the address instead of starting a browser.
  SetBrowserLauncherForTesting([&](const wxString& address) { opened.push_back(address); });
  const std::pair<int, const char*> links[] = {
      {ID_WEBSITE, "https://www.example.com/zolt-quillon/"},
      {ID_DOWNLOADS, "https://www.example.com/zolt-quillon/downloads/"},
      {ID_FAQ, "https://www.example.com/zolt-quillon/faq/"},
      {ID_MANUAL, "https://www.example.com/zolt-quillon/zolt-quillon-manual.pdf"},
  };
  for (const auto& [id, address] : links) {
    SCOPED_TRACE(address);
    // Clearing the list each time makes each command prove it opened exactly one page.
    opened.clear();
    RunCommand(id);
    EXPECT_EQ(opened, std::vector<wxString>{address});
    EXPECT_NE(wxString(address).Find(kMakerHostName), wxNOT_FOUND);
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(MainFrameFileTest, TheAboutBoxFields) {
  // The fields are read directly from AboutInfo, and no dialog is shown.
  const wxAboutDialogInfo info = AboutInfo();
  EXPECT_EQ(info.GetName(), "ZOLT Quillon");
  EXPECT_EQ(info.GetVersion(), "1.5.2");
  ASSERT_TRUE(info.HasIcon());
  EXPECT_TRUE(info.GetIcon().IsOk());
  // The icon is matched to the LOGO bitmap by its width.
  EXPECT_EQ(info.GetIcon().GetWidth(), BitmapCache().GetBitmap("LOGO").GetWidth());
  EXPECT_EQ(info.GetCopyright(), kMakerContactBlock);
  // The contact block: several lines, placeholders only.
  EXPECT_GE(wxString(kMakerContactBlock).Freq('\n'), 5);
  EXPECT_NE(wxString(kMakerContactBlock).Find("example.com"), wxNOT_FOUND);
  EXPECT_FALSE(info.HasDescription());
  EXPECT_FALSE(info.HasWebSite());
  EXPECT_FALSE(info.HasLicence());
  EXPECT_FALSE(info.HasDevelopers());
  EXPECT_FALSE(info.HasDocWriters());
  EXPECT_FALSE(info.HasArtists());
  EXPECT_FALSE(info.HasTranslators());
}

TEST_F(MainFrameFileTest, ResetRebootsTheBoxAndReadsThePagesAgain) {
  // The box is added before the window opens, so start-up connects to it.
  emu::Box& box = driver_->AddBox({});
  OpenMainWindow();
  ASSERT_EQ(StatusText(2), "Connected");
  // The pages show what the box no longer has.
  PortConfigPanel* port = frame->portConfigPage;
  SniffingPanel* sniff = frame->sniffingPage;
  // Both choices are moved away from the box's values: 1 - speed swaps 0 and 1, and the sniff port
  // becomes 2 if it was 1, else 1. The re-read after the reset must bring both back.
  const int speed = port->zolt1SpeedChoice->GetSelection();
  const int sniffPort = sniff->sniffPortChoice->GetSelection();
  port->zolt1SpeedChoice->SetSelection(1 - speed);
  sniff->sniffPortChoice->SetSelection(sniffPort == 1 ? 2 : 1);
  // Clearing the log here means only the reset's traffic is examined.
  box.ClearReceived();

  RunCommand(ID_RESET);
  EXPECT_EQ(box.ResetCount(), 1);
  EXPECT_EQ(port->zolt1SpeedChoice->GetSelection(), speed);
  EXPECT_EQ(sniff->sniffPortChoice->GetSelection(), sniffPort);
  // Page 0 (MDIO reads) before page 2 (SMI reads).
  const std::vector<Message> requests = Received(box);
  // size() marks "not seen". With an MDIO read (byte 1 0x02) at 3 and an SMI read (0x06) at 9, the
  // checks 3 < 9 < size pass. If neither appears, both stay at size and the first check fails.
  size_t firstMdio = requests.size(), firstSmi = requests.size();
  for (size_t i = 0; i < requests.size(); ++i) {
    if (requests[i][1] == 0x02 && firstMdio == requests.size()) firstMdio = i;
    if (requests[i][1] == 0x06 && firstSmi == requests.size()) firstSmi = i;
  }
  EXPECT_LT(firstMdio, firstSmi);
  EXPECT_LT(firstSmi, requests.size());
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(frame->IsEnabled());

  // While a firmware update owns the link the reset does nothing.
  ASSERT_TRUE(zolt::FirmwareUpdateGuard::TryBegin());
  // With the guard held, the reset count must stay at 1 and nothing may be sent.
  box.ClearReceived();
  RunCommand(ID_RESET);
  EXPECT_EQ(box.ResetCount(), 1);
  EXPECT_TRUE(Received(box).empty());
}

TEST_F(MainFrameFileTest, ResetWithoutABoxFailsQuietly) {
  OpenMainWindow();
  ShortSecond second;  // the pages' reads after the reset all time out
  // With no box connected, the reset must show no message and leave the window enabled.
  RunCommand(ID_RESET);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(frame->IsEnabled());
}

}  // namespace
}  // namespace qelgui::testing
