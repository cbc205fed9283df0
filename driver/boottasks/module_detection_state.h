// The detection caches, kept for the life of the driver so that a later ready-to-boot reuses
// what the first one found.
#pragma once

#include "boottasks/module_detection.h"

struct MODULE_DETECTION_STATE {
  WLAN_PCI_IDS Wlan;  // all zero: not read yet
  USB_MODULE_ID AuxUsb;
  USB_MODULE_ID Bluetooth;
  USB_MODULE_ID ComboBluetooth;
  USB_MODULE_ID Wimax;
};

extern MODULE_DETECTION_STATE gModuleDetection;
