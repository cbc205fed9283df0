/*
 * Serialises a profile's list of device path nodes into the packed little-endian bytes of a UEFI
 * device path. BuildDevicePath takes the nodes in order, and AppendNode writes a four-byte header
 * and the values narrowed to the widths of that kind, or copies a raw node unchanged.
 * DefaultDiskPath yields a node list, which still has to go through BuildDevicePath to become
 * bytes.
 */
#include "firmware/device_path_builder.h"

namespace sim {
namespace {

using Node = profile::DevicePathNode;

// Bits above 16 are dropped, so Put32 can pass its whole value first: 0x0A0341D0 comes out as D0
// 41 03 0A.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value);
  Put16(out, value >> 16);
}

// The length counts these four header bytes too: 12 for ACPI is 4 plus two 32-bit values.
void Header(std::vector<uint8_t>& out, uint8_t type, uint8_t subtype, uint16_t length) {
  out.push_back(type);
  out.push_back(subtype);
  Put16(out, length);
}

void AppendNode(std::vector<uint8_t>& out, const Node& node) {
  const uint32_t* v = node.values;
  switch (node.kind) {
    case Node::Kind::kAcpi:
      Header(out, 0x02, 0x01, 12);
      Put32(out, v[0]);
      Put32(out, v[1]);
      break;
    case Node::Kind::kPci:
      Header(out, 0x01, 0x01, 6);
      out.push_back(static_cast<uint8_t>(v[1]));  // function first, then device
      out.push_back(static_cast<uint8_t>(v[0]));
      break;
    case Node::Kind::kUsb:
      Header(out, 0x03, 0x05, 6);
      out.push_back(static_cast<uint8_t>(v[0]));
      out.push_back(static_cast<uint8_t>(v[1]));
      break;
    case Node::Kind::kSata:
      Header(out, 0x03, 0x12, 10);
      Put16(out, v[0]);
      Put16(out, v[1]);
      Put16(out, v[2]);
      break;
    case Node::Kind::kAtapi:
      Header(out, 0x03, 0x01, 8);
      out.push_back(static_cast<uint8_t>(v[0]));
      out.push_back(0);
      Put16(out, v[1]);
      break;
    // No header is added here, so the raw bytes must bring their own.
    case Node::Kind::kRaw:
      out.insert(out.end(), node.raw.begin(), node.raw.end());
      break;
  }
}

}  // namespace

std::vector<uint8_t> BuildDevicePath(const profile::DevicePath& path) {
  std::vector<uint8_t> out;
  for (const Node& node : path.nodes) {
    AppendNode(out, node);
  }
  if (path.end) {
    Header(out, 0x7F, 0xFF, 4);
  } else {
    out.insert(out.end(), 4, 0);
  }
  return out;
}

profile::DevicePath DefaultDiskPath(profile::Disk::Kind kind) {
  profile::DevicePath path;
  path.nodes.push_back({Node::Kind::kAcpi, {0x0A0341D0, 0, 0}, {}});
  path.nodes.push_back({Node::Kind::kPci, {0x11, 0, 0}, {}});
  if (kind == profile::Disk::Kind::kSata) {
    path.nodes.push_back({Node::Kind::kSata, {0, 0xFFFF, 0}, {}});
  } else {
    path.nodes.push_back({Node::Kind::kAtapi, {0, 0, 0}, {}});
  }
  return path;
}

}  // namespace sim
