/*
 * Copies what one ended boot left in the machine, the trace and the firmware into a BootRecord.
 * BuildRecord sets the plain values itself, then hands the same inputs and the same record to one
 * Record function per area, and each fills its own fields in place. The four defined here read the
 * board. The inputs hold references, so the firmware and the machine must still exist while the
 * record is built.
 */
#include "boot/record_builder.h"

#include "firmware/firmware.h"
#include "decode/board_straps.h"
#include "machine/machine.h"

namespace sim {
namespace {

void RecordCmos(const RecordInputs& in, BootRecord& r) {
  // The image is stored first and the comparison reads the stored copy, so the list of changes and
  // the image come from one reading.
  r.cmos_image = in.board.CmosBytes();
  const std::vector<uint8_t>& after = r.cmos_image;
  for (size_t i = 0; i < after.size() && i < in.cmos_before.size(); ++i) {
    // The clock registers move with time; only the RAM proper is compared.
    const bool clock = i <= 0x0D || i == 0x32;
    if (!clock && after[i] != in.cmos_before[i]) {
      r.cmos.push_back({static_cast<uint8_t>(i), in.cmos_before[i], after[i]});
    }
  }
}

// PCI configuration cycles through 0xCF8/0xCFC, paired from the port trace.
void RecordPorts(const RecordInputs& in, BootRecord& r) {
  const PortTrace& trace = in.board.port_trace();
  r.port_io = {trace.total(), trace.Summary(), trace.dropped()};
  // The last address written stays in force for the data accesses after it. After 0x8000F8DC an
  // access to port 0xCFE is register 0xDC + 2 = 0xDE; until an address with bit 31 set is written,
  // data accesses are left out.
  uint32_t address = 0;
  for (const PortAccess& a : trace.records()) {
    if (a.port == 0xCF8 && a.write && a.width == 4) {
      address = a.value;
    } else if (a.port >= 0xCFC && a.port <= 0xCFF && (address & 0x80000000u)) {
      r.pci.push_back({a.write, address, static_cast<uint8_t>((address & 0xFC) + (a.port - 0xCFC)),
                       a.value, a.width});
    }
  }
  r.sw_smi = in.board.sw_smis();
}

void RecordEc(const RecordInputs& in, BootRecord& r) {
  const EmbeddedController& ec = in.board.ec();
  r.ec.command_port = in.board.ec_command_port();
  r.ec.data_port = in.board.ec_data_port();
  r.ec.present = ec.present();
  r.ec.ram.assign(ec.ram().begin(), ec.ram().end());
  r.ec.transaction_count = ec.transaction_count();
  r.ec.transactions = ec.Transactions();
  const SmartBattery& battery = ec.battery();
  const profile::Battery& model = battery.profile();
  r.battery = {model.present,           model.serial_number, model.manufacture_date,
               model.manufacturer_name, model.device_name,   model.device_chemistry,
               battery.Requests()};
}

// The pin levels and what the host's board decoding makes of them.
void RecordStraps(const RecordInputs& in, BootRecord& r) {
  // The pins are read once, so the raw levels and the decoded values describe the same sample.
  const uint8_t levels = in.board.straps().Levels();
  const decode::StrapDecoding d = decode::DecodeStraps(levels);
  r.straps = {levels,     d.bit0_clear, d.bit1_not_bit2,     d.bit2_not_bit1, d.bit1_equal_bit2,
              d.bit3_set, d.bit4_set,   d.board_subsystem_id};
}

}  // namespace

std::optional<Bytes> StoredVariable(const RecordInputs& in, const std::u16string& name,
                                    const EFI_GUID& guid) {
  // Returns a copy, so the result does not depend on the store afterwards; nullopt means there is
  // no such variable, which differs from one with empty data.
  if (const Bytes* data = in.firmware.variables().DataOf(name, guid)) return *data;
  return std::nullopt;
}

BootRecord BuildRecord(const RecordInputs& in) {
  BootRecord r;
  r.machine = in.machine.name;
  r.profile = in.machine.source;
  r.boot = in.boot_number;
  r.entry_status = in.entry_status;
  r.halted = in.halted;
  r.sim_ns = in.spent_ns;
  r.host_ns = in.host_ns;
  r.calls = in.trace.records();
  r.moments = in.trace.moments();
  RecordFirmware(in, r);
  RecordCmos(in, r);
  RecordPorts(in, r);
  RecordEc(in, r);
  RecordStraps(in, r);
  RecordIdentity(in, r);
  RecordAcpi(in, r);
  RecordBootTasks(in, r);
  r.delays = in.board.delays().records();
  return r;
}

}  // namespace sim
