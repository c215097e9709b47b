/*
 * Finds GTK and GObject functions by name among the libraries already loaded, once, and styles
 * widgets by adding small CSS providers to their style contexts. Every public call first checks
 * the pointers it needs and returns quietly when one was not found, so nothing happens without
 * GTK.
 */
#include "gui/gtk_style.h"

#include <dlfcn.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <string>

namespace qelgui::gtkstyle {

namespace {

// Higher than the toolkit's own style providers ("application" priority).
constexpr unsigned kUserPriority = 800;

// RTLD_DEFAULT searches every loaded library; a symbol that is not found gives a null F.
template <typename F>
F Symbol(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

struct Gtk {
  void* (*settingsGetDefault)() = Symbol<void* (*)()>("gtk_settings_get_default");
  void (*objectSet)(void*, const char*, ...) = Symbol<void (*)(void*, const char*, ...)>("g_object_set");
  void (*objectUnref)(void*) = Symbol<void (*)(void*)>("g_object_unref");
  void* (*cssProviderNew)() = Symbol<void* (*)()>("gtk_css_provider_new");
  int (*cssLoad)(void*, const char*, long, void**) =
      Symbol<int (*)(void*, const char*, long, void**)>("gtk_css_provider_load_from_data");
  void* (*styleContext)(void*) = Symbol<void* (*)(void*)>("gtk_widget_get_style_context");
  void (*addProvider)(void*, void*, unsigned) =
      Symbol<void (*)(void*, void*, unsigned)>("gtk_style_context_add_provider");
  unsigned long (*binType)() = Symbol<unsigned long (*)()>("gtk_bin_get_type");
  int (*isA)(void*, unsigned long) = Symbol<int (*)(void*, unsigned long)>("g_type_check_instance_is_a");
  void* (*binChild)(void*) = Symbol<void* (*)(void*)>("gtk_bin_get_child");

  bool HasCss() const { return cssProviderNew && cssLoad && styleContext && addProvider && objectUnref; }
};

const Gtk& Functions() {
  // A function-local static, so all the lookups run once, on the first call.
  static const Gtk gtk;
  return gtk;
}

void AddCss(void* widget, const std::string& css) {
  const Gtk& gtk = Functions();
  if (!widget || !gtk.HasCss()) return;
  void* provider = gtk.cssProviderNew();
  // Length -1 means the CSS text is null-terminated; a text that does not parse adds no provider.
  if (gtk.cssLoad(provider, css.c_str(), -1, nullptr)) gtk.addProvider(gtk.styleContext(widget), provider, kUserPriority);
  // Once the provider is added, the style context holds its own reference to it, so this one is
  // dropped in either case.
  gtk.objectUnref(provider);
}

// For example, the colour 174, 199, 240 gives rgb(174, 199, 240).
std::string Css(const wxColour& colour) {
  return colour.GetAsString(wxC2S_CSS_SYNTAX).utf8_string();
}

}  // namespace

void ShowMenuImages() {
  const Gtk& gtk = Functions();
  if (!gtk.settingsGetDefault || !gtk.objectSet) return;
  // The 1 is TRUE for the property, and the trailing null ends g_object_set's list of names and
  // values.
  if (void* settings = gtk.settingsGetDefault()) gtk.objectSet(settings, "gtk-menu-images", 1, nullptr);
}

void SetToolBarBackground(wxWindow* toolBar, const wxColour& colour) {
  const Gtk& gtk = Functions();
  void* widget = toolBar->GetHandle();
  const std::string css = "* { background: " + Css(colour) + "; }";
  AddCss(widget, css);
  // The tool bar proper sits inside an event box.
  if (widget && gtk.binType && gtk.isA && gtk.binChild && gtk.isA(widget, gtk.binType())) {
    AddCss(gtk.binChild(widget), css);
  }
}

void GreyWhenDisabled(wxWindow* text) {
  AddCss(text->GetHandle(), "*:disabled { color: " + Css(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT)) + "; }");
}

}  // namespace qelgui::gtkstyle
