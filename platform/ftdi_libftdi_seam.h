// The libftdi1 and libusb functions that the real-converter backend and the
// hot-plug watcher call, gathered in one table. The product uses the
// libraries' own functions (RealLibftdi); tests put a scripted converter in
// their place.
#pragma once

#include <libftdi1/ftdi.h>
#include <libusb-1.0/libusb.h>
#include <sys/types.h>

#include <cstdint>

namespace qelgui::platform {

struct LibftdiCalls {
  // libftdi1
  ftdi_context* (*ftdi_new)();
  void (*ftdi_free)(ftdi_context* ftdi);
  int (*ftdi_usb_get_strings)(ftdi_context* ftdi, libusb_device* dev, char* manufacturer, int mnfLen,
                              char* description, int descLen, char* serial, int serialLen);
  int (*ftdi_usb_open_dev)(ftdi_context* ftdi, libusb_device* dev);
  int (*ftdi_usb_close)(ftdi_context* ftdi);
  int (*ftdi_set_baudrate)(ftdi_context* ftdi, int baudrate);
  int (*ftdi_set_line_property)(ftdi_context* ftdi, ftdi_bits_type bits, ftdi_stopbits_type stopBits,
                                ftdi_parity_type parity);
  int (*ftdi_setflowctrl)(ftdi_context* ftdi, int flowctrl);
  int (*ftdi_setflowctrl_xonxoff)(ftdi_context* ftdi, unsigned char xon, unsigned char xoff);
  int (*ftdi_set_event_char)(ftdi_context* ftdi, unsigned char eventch, unsigned char enable);
  int (*ftdi_set_error_char)(ftdi_context* ftdi, unsigned char errorch, unsigned char enable);
  int (*ftdi_set_latency_timer)(ftdi_context* ftdi, unsigned char latency);
  int (*ftdi_read_data_set_chunksize)(ftdi_context* ftdi, unsigned int chunksize);
  int (*ftdi_write_data_set_chunksize)(ftdi_context* ftdi, unsigned int chunksize);
  int (*ftdi_tciflush)(ftdi_context* ftdi);
  int (*ftdi_tcoflush)(ftdi_context* ftdi);
  int (*ftdi_write_data)(ftdi_context* ftdi, const unsigned char* buf, int size);
  int (*ftdi_set_bitmode)(ftdi_context* ftdi, unsigned char bitmask, unsigned char mode);
  int (*ftdi_read_pins)(ftdi_context* ftdi, unsigned char* pins);

  // libusb
  int (*libusb_init)(libusb_context** ctx);
  void (*libusb_exit)(libusb_context* ctx);
  ssize_t (*libusb_get_device_list)(libusb_context* ctx, libusb_device*** list);
  void (*libusb_free_device_list)(libusb_device** list, int unrefDevices);
  int (*libusb_get_device_descriptor)(libusb_device* dev, libusb_device_descriptor* desc);
  uint8_t (*libusb_get_bus_number)(libusb_device* dev);
  uint8_t (*libusb_get_device_address)(libusb_device* dev);
  int (*libusb_has_capability)(uint32_t capability);
  int (*libusb_hotplug_register_callback)(libusb_context* ctx, int events, int flags, int vendorId, int productId,
                                          int devClass, libusb_hotplug_callback_fn callback, void* userData,
                                          libusb_hotplug_callback_handle* handle);
  void (*libusb_hotplug_deregister_callback)(libusb_context* ctx, libusb_hotplug_callback_handle handle);
  int (*libusb_handle_events_timeout_completed)(libusb_context* ctx, timeval* tv, int* completed);
  // libusb's asynchronous transfers, for the converter's bulk-in pipe on the
  // handle that libftdi1 opened (its usb_dev, out_ep and max_packet_size).
  libusb_transfer* (*libusb_alloc_transfer)(int isoPackets);
  void (*libusb_free_transfer)(libusb_transfer* transfer);
  int (*libusb_submit_transfer)(libusb_transfer* transfer);
  int (*libusb_cancel_transfer)(libusb_transfer* transfer);
  // Clears a halted (stalled) endpoint: a control request, waited for.
  int (*libusb_clear_halt)(libusb_device_handle* dev, unsigned char endpoint);
};

// The libraries themselves.
const LibftdiCalls& RealLibftdi();

}  // namespace qelgui::platform
