/*
 * Gathers libftdi1's and libusb's own functions into the table that the converter backend and the
 * hot-plug watcher call through, so that tests can hand them a scripted table instead. The table
 * is built once, on the first call, and every caller gets the same one by reference for the rest
 * of the process.
 */
#include "platform/ftdi_libftdi_seam.h"

namespace qelgui::platform {
namespace {

// libusb_hotplug_register_callback takes its enums as plain ints in our table.
int RegisterHotplug(libusb_context* ctx, int events, int flags, int vendorId, int productId, int devClass,
                    libusb_hotplug_callback_fn callback, void* userData, libusb_hotplug_callback_handle* handle) {
  return ::libusb_hotplug_register_callback(ctx, events, flags, vendorId, productId, devClass, callback, userData,
                                            handle);
}

int ReadPins(ftdi_context* ftdi, unsigned char* pins) { return ::ftdi_read_pins(ftdi, pins); }

}  // namespace

const LibftdiCalls& RealLibftdi() {
  // The entries are matched to LibftdiCalls by position, so each must stand in the same order as
  // its field there; a function-local static is built once even when several threads make the
  // first call together.
  static const LibftdiCalls calls = {
      ::ftdi_new,
      ::ftdi_free,
      ::ftdi_usb_get_strings,
      ::ftdi_usb_open_dev,
      ::ftdi_usb_close,
      ::ftdi_set_baudrate,
      ::ftdi_set_line_property,
      ::ftdi_setflowctrl,
      ::ftdi_setflowctrl_xonxoff,
      ::ftdi_set_event_char,
      ::ftdi_set_error_char,
      ::ftdi_set_latency_timer,
      ::ftdi_read_data_set_chunksize,
      ::ftdi_write_data_set_chunksize,
      ::ftdi_tciflush,
      ::ftdi_tcoflush,
      ::ftdi_write_data,
      ::ftdi_set_bitmode,
      ReadPins,
      ::libusb_init,
      ::libusb_exit,
      ::libusb_get_device_list,
      ::libusb_free_device_list,
      ::libusb_get_device_descriptor,
      ::libusb_get_bus_number,
      ::libusb_get_device_address,
      ::libusb_has_capability,
      RegisterHotplug,
      ::libusb_hotplug_deregister_callback,
      ::libusb_handle_events_timeout_completed,
      ::libusb_alloc_transfer,
      ::libusb_free_transfer,
      ::libusb_submit_transfer,
      ::libusb_cancel_transfer,
      ::libusb_clear_halt,
  };
  return calls;
}

}  // namespace qelgui::platform
