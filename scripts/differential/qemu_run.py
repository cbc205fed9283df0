"""One boot of OVMF under QEMU (q35, TCG) to the UEFI shell: the shell's startup script prints a
marker on the serial console, then a RAM image is taken over QMP (pmemsave) and QEMU is told
to quit, which leaves the variable flash copy as the firmware wrote it."""

import json
import os
import socket
import subprocess
import time

SHELL_MARKER = "pd-differential: shell reached"
STARTUP_SCRIPT = "@echo -off\r\necho \"" + SHELL_MARKER + "\"\r\n"


class QemuError(Exception):
    pass


class Qmp:
    def __init__(self, path, deadline):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        while True:
            try:
                self.sock.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                if time.monotonic() > deadline:
                    raise QemuError("QEMU's QMP socket never opened")
                time.sleep(0.05)
        self.sock.settimeout(max(1.0, deadline - time.monotonic()))
        self.buffer = b""
        self._message()  # the greeting
        self.command("qmp_capabilities")

    def _message(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise QemuError("QEMU closed its QMP socket")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def command(self, name, **arguments):
        self.sock.sendall(json.dumps({"execute": name, "arguments": arguments}).encode() + b"\n")
        while True:
            reply = self._message()
            if "error" in reply:
                raise QemuError(f"QMP {name}: {reply['error'].get('desc', reply['error'])}")
            if "return" in reply:
                return reply["return"]


def boot(work, qemu, code, vars_copy, fat_dir, extra_args, memory_mib, limit, ram_image):
    """Boots once; writes the serial log to work/serial.log and the RAM image to `ram_image`."""
    with open(os.path.join(fat_dir, "startup.nsh"), "w") as script:
        script.write(STARTUP_SCRIPT)
    qmp_path = os.path.join(work, "qmp.sock")
    serial_path = os.path.join(work, "serial.log")
    args = [qemu, "-machine", "q35,accel=tcg", "-m", str(memory_mib), "-nographic",
            "-nodefaults", "-monitor", "none", "-serial", "file:" + serial_path, "-nic", "none",
            "-no-reboot", "-qmp", "unix:" + qmp_path + ",server=on,wait=off",
            "-drive", f"if=pflash,format=raw,unit=0,readonly=on,file={code}",
            "-drive", f"if=pflash,format=raw,unit=1,file={vars_copy}",
            "-drive", f"if=none,id=fat,format=raw,file=fat:rw:{fat_dir}",
            "-device", "virtio-blk-pci,drive=fat,addr=0x5"] + extra_args
    deadline = time.monotonic() + limit
    with open(os.path.join(work, "qemu.err"), "w") as err:
        process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=err, stderr=err)
    try:
        qmp = Qmp(qmp_path, deadline)
        while True:
            if process.poll() is not None:
                raise QemuError(f"QEMU exited with status {process.returncode} before the shell: "
                                + open(os.path.join(work, "qemu.err")).read(300))
            if os.path.exists(serial_path):
                with open(serial_path, "rb") as log:
                    text = log.read().decode("latin-1")
                if "!!!! X64 Exception" in text:
                    raise QemuError("a CPU exception was raised in firmware (see serial.log)")
                if SHELL_MARKER in text.replace(f'echo "{SHELL_MARKER}"', ""):
                    break
            if time.monotonic() > deadline:
                raise QemuError(f"the shell was not reached within {limit} s")
            time.sleep(0.1)
        qmp.command("stop")
        qmp.command("pmemsave", val=0, size=memory_mib << 20, filename=ram_image)
        try:
            qmp.command("quit")
        except QemuError:
            pass  # QEMU may close the socket before it answers
        process.wait(timeout=max(5.0, deadline - time.monotonic()))
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
