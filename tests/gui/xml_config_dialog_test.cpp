// The page-selection dialog: its controls, the ticks that click sequences
// leave (a table), and real modal runs ended by "OK", "Cancel" and the close
// box.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>

#include <array>
#include <string>
#include <vector>

#include "gui/xml_config_dialog.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/xml_config_actions.h"

namespace qelgui::testing {
namespace {

// The enumerators double as indexes: BoxOf's array and Ticked's output follow this order, so kAll
// is 0 and kLife is 4.
enum Box { kAll, kPort, kSniff, kVlan, kLife };

// The array must list the boxes in the Box order; a box added or moved here shifts every table
// below.
wxCheckBox* BoxOf(XmlConfigDialog& dialog, Box box) {
  wxCheckBox* const boxes[] = {dialog.allPanelsCheck, dialog.portConfigCheck, dialog.sniffingCheck, dialog.vlanCheck,
                               dialog.lifeCycleCheck};
  return boxes[box];
}

using Five = std::array<bool, 5>;  // All, Port, Sniffing, VLAN, Life Cycle

// Reads all five boxes in Box order; out starts all false, so a box left unread would show as
// unticked.
Five Ticked(XmlConfigDialog& dialog) {
  Five out{};
  for (int b = kAll; b <= kLife; ++b) out[b] = BoxOf(dialog, Box(b))->IsChecked();
  return out;
}

class XmlConfigDialogTest : public GuiFixture {};

// Built without a parent, so the dialog is a top-level window; its ids 200 and 201 are the ones
// Press sends.
TEST_F(XmlConfigDialogTest, ControlsAndLayout) {
  XmlConfigDialog dialog("Save XML Config");
  EXPECT_EQ(dialog.GetTitle(), "Save XML Config");
  EXPECT_EQ(dialog.GetParent(), nullptr);
  EXPECT_TRUE(dialog.GetIcon().IsOk());
  const char* labels[] = {"All panels", "Port Config Panel", "Sniffing Panel", "VLAN Panel", "Life Cycle Panel"};
  for (int b = kAll; b <= kLife; ++b) EXPECT_EQ(BoxOf(dialog, Box(b))->GetLabel(), labels[b]);
  EXPECT_EQ(dialog.okButton->GetId(), 200);
  EXPECT_EQ(dialog.okButton->GetLabel(), "OK");
  EXPECT_EQ(dialog.cancelButton->GetId(), 201);
  EXPECT_EQ(dialog.cancelButton->GetLabel(), "Cancel");
  EXPECT_EQ(dialog.GetSize(), wxSize(240, 320));
  // One column: each box below the one before, the buttons side by side
  // below them, "Cancel" right of "OK".
  for (int b = kPort; b <= kLife; ++b) {
    EXPECT_GT(BoxOf(dialog, Box(b))->GetPosition().y, BoxOf(dialog, Box(b - 1))->GetPosition().y);
  }
  EXPECT_EQ(dialog.okButton->GetPosition().y, dialog.cancelButton->GetPosition().y);
  EXPECT_GT(dialog.okButton->GetPosition().y, dialog.lifeCycleCheck->GetPosition().y);
  // Both buttons share one row, with at least 30 pixels between OK's right edge and Cancel.
  EXPECT_GE(dialog.cancelButton->GetPosition().x, dialog.okButton->GetRect().GetRight() + 30);
  EXPECT_FALSE(dialog.accepted);
}

// Each case starts from a fresh dialog and is run twice, ending once with OK and once with Cancel.
// UserClick skips greyed boxes, so in "a locked page takes no click" the four page clicks tick
// every page. That ticks All panels and greys the pages, so the last kPort click does nothing.
TEST_F(XmlConfigDialogTest, ClickSequences) {
  struct Case {
    const char* name;
    std::vector<Box> clicks;  // clicks on greyed boxes do nothing
    Five ticked;
    bool pagesEnabled;
  };
  // Example, "a page unticked again": kAll clears all five and enables the pages, kPort and kSniff
  // tick two of them, and the second kPort unticks Port again. Only Sniffing stays ticked.
  const Case cases[] = {
      {"as opened", {}, {true, true, true, true, true}, false},
      {"All panels unticked", {kAll}, {false, false, false, false, false}, true},
      {"three pages", {kAll, kPort, kSniff, kVlan}, {false, true, true, true, false}, true},
      {"the fourth page ticks All panels", {kAll, kPort, kSniff, kVlan, kLife}, {true, true, true, true, true}, false},
      {"a locked page takes no click", {kAll, kLife, kVlan, kSniff, kPort, kPort}, {true, true, true, true, true}, false},
      {"a page unticked again", {kAll, kPort, kSniff, kPort}, {false, false, true, false, false}, true},
      {"All panels again", {kAll, kSniff, kAll}, {true, true, true, true, true}, false},
      {"All panels off and on and off", {kAll, kAll, kAll}, {false, false, false, false, false}, true},
  };
  for (const Case& c : cases) {
    for (int button : {XmlConfigDialog::ID_OK, XmlConfigDialog::ID_CANCEL}) {
      SCOPED_TRACE(std::string(c.name) + (button == XmlConfigDialog::ID_OK ? " + OK" : " + Cancel"));
      XmlConfigDialog dialog("Open XML Config");
      for (Box box : c.clicks) UserClick(BoxOf(dialog, box));
      EXPECT_EQ(Ticked(dialog), c.ticked);
      for (wxCheckBox* page : PageBoxes(dialog)) EXPECT_EQ(page->IsEnabled(), c.pagesEnabled);
      // All panels stays clickable in every case, which is how locked pages are freed again.
      EXPECT_TRUE(dialog.allPanelsCheck->IsEnabled());
      // Press sends the button event straight to the handler, with no modal run, so accepted
      // follows the button at once.
      Press(dialog, button);
      EXPECT_EQ(dialog.accepted, button == XmlConfigDialog::ID_OK);
      EXPECT_EQ(Ticked(dialog), c.ticked);  // the buttons change no box
    }
  }
}

// The answer is queued before ShowModal because ShowModal blocks. CallAfter runs it from inside
// the modal loop, and the pressed button ends that loop.
TEST_F(XmlConfigDialogTest, RealModalRuns) {
  {
    XmlConfigDialog dialog("Save XML Config");
    WhenSelectionDialogShows([](XmlConfigDialog& shown) {
      // TickPages unticks All panels, then ticks Sniffing and Life Cycle. That gives the Five
      // {false, false, true, false, true} checked below.
      TickPages(shown, {false, true, false, true});
      Press(shown, XmlConfigDialog::ID_OK);
    });
    dialog.ShowModal();
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_TRUE(dialog.accepted);
    EXPECT_EQ(Ticked(dialog), (Five{false, false, true, false, true}));
  }
  // The close box ends the run like "Cancel", whatever is ticked; so does
  // "Cancel" after a first "OK".
  {
    XmlConfigDialog dialog("Open XML Config");
    WhenSelectionDialogShows([](XmlConfigDialog& shown) { shown.Close(); });
    dialog.ShowModal();
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_FALSE(dialog.accepted);
  }
  {
    XmlConfigDialog dialog("Open XML Config");
    // Set beforehand so the check below shows that Cancel clears accepted rather than just leaving
    // it false.
    dialog.accepted = true;
    WhenSelectionDialogShows([](XmlConfigDialog& shown) { Press(shown, XmlConfigDialog::ID_CANCEL); });
    dialog.ShowModal();
    EXPECT_FALSE(dialog.accepted);
  }
}

}  // namespace
}  // namespace qelgui::testing
