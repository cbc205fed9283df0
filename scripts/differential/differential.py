"""Boots each machine once in OVMF under QEMU and once in the simulator, and prints one table per
machine: output, OVMF, simulator, same / differs / expected. Exit status 0 when every compared
output is the same or explained, 1 on any unexplained difference, 2 on trouble (a profile QEMU
cannot be given, a boot that failed)."""

import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402
import qemu_inputs  # noqa: E402
import qemu_run  # noqa: E402

MEMORY_MIB = 256


class Trouble(Exception):
    pass


def run(args, **kw):
    result = subprocess.run(args, capture_output=True, text=True, **kw)
    if result.returncode != 0:
        raise Trouble(f"{os.path.basename(args[0])} failed ({result.returncode}): "
                      + (result.stderr or result.stdout).strip()[:600])
    return result.stdout


def plant(sim_dir, where):
    """Changes one byte of one simulated output, FILE:OFFSET (for the test of the command)."""
    name, offset = where.rsplit(":", 1)
    path = os.path.join(sim_dir, name)
    data = bytearray(open(path, "rb").read())
    data[int(offset, 0)] ^= 0x01
    open(path, "wb").write(data)


def one_machine(profile, opt):
    work = tempfile.mkdtemp(prefix="pd-differential.")
    try:
        facts = json.loads(run([opt.facts, profile]))
        template = open(opt.ovmf_vars, "rb").read()
        if len(template) < qemu_inputs.PRODUCT_DATA_SECOND + qemu_inputs.BLOCK:
            raise Trouble(f"{opt.ovmf_vars} is not the 4 MiB variable store layout: the "
                          "product-data blocks at its offsets 0x41000 and 0x42000 are not there")
        refusals, inputs = qemu_inputs.build(facts, template)
        if refusals:
            raise Trouble("QEMU cannot be given:\n" + "\n".join("  - " + r for r in refusals))
        fat = os.path.join(work, "fat")
        os.mkdir(fat)
        shutil.copy(opt.adapter, os.path.join(fat, "platform_adapter.efi"))
        shutil.copy(opt.driver, os.path.join(fat, "platform_driver.efi"))
        vars_copy = os.path.join(work, "vars.fd")
        open(vars_copy, "wb").write(inputs["flash"])
        args = list(inputs["args"])
        for i, blob in enumerate(inputs["smbios"]):
            path = os.path.join(work, f"smbios-{i}.bin")
            open(path, "wb").write(blob)
            args += ["-smbios", "file=" + path]
        ram = os.path.join(work, "ram.bin")
        start = time.monotonic()
        try:
            qemu_run.boot(work, opt.qemu, opt.ovmf_code, vars_copy, fat, args, MEMORY_MIB,
                          opt.limit, ram)
        except qemu_run.QemuError as error:
            raise Trouble(f"OVMF: {error}")
        qemu_seconds = time.monotonic() - start
        sim_dir = os.path.join(work, "sim")
        run([opt.sim, "boot", "--json", "--out", sim_dir, profile])
        if opt.plant:
            plant(sim_dir, opt.plant)
        rows = compare.compare(open(ram, "rb").read(), open(vars_copy, "rb").read(), sim_dir)
        return {"profile": profile, "rows": rows, "qemu_seconds": qemu_seconds}
    except Exception as error:  # any failure is trouble, never a difference
        return {"profile": profile, "trouble": f"{type(error).__name__}: {error}"
                if not isinstance(error, Trouble) else str(error)}
    finally:
        if opt.keep:
            print(f"{profile}: work folder kept: {work}", file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


def render(result):
    lines = [f"== {result['profile']} =="]
    if "trouble" in result:
        return "\n".join(lines + ["trouble: " + result["trouble"]])
    rows = result["rows"]
    widths = [max(len(r[k]) for r in rows + [{"output": "output", "ovmf": "OVMF",
                                                "simulator": "simulator"}])
              for k in ("output", "ovmf", "simulator")]
    head = ("output", "OVMF", "simulator", "verdict")
    lines.append("  ".join(h.ljust(w) for h, w in zip(head, widths + [0])).rstrip())
    for r in rows:
        cells = [r["output"].ljust(widths[0]), r["ovmf"].ljust(widths[1]),
                 r["simulator"].ljust(widths[2]), r["verdict"] + (f" ({r['why']})" if r["why"] else "")]
        lines.append("  ".join(cells))
    lines.append("not compared (OVMF cannot show them):")
    lines += [f"  {what}: {why}" for what, why in compare.NOT_COMPARED]
    counts = {v: sum(r["verdict"] == v for r in rows) for v in ("same", "expected", "differs")}
    lines.append(f"{counts['same']} same, {counts['expected']} expected, {counts['differs']} differ; "
                 f"the QEMU boot took {result['qemu_seconds']:.1f} s")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("profiles", nargs="+")
    parser.add_argument("--sim", required=True)
    parser.add_argument("--facts", required=True)
    parser.add_argument("--adapter", required=True)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--ovmf-code", required=True)
    parser.add_argument("--ovmf-vars", required=True)
    parser.add_argument("--qemu", default="qemu-system-x86_64")
    parser.add_argument("--limit", type=float, default=120)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--plant", help=argparse.SUPPRESS)
    opt = parser.parse_args()
    start = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opt.jobs)) as pool:
        results = list(pool.map(lambda p: one_machine(p, opt), opt.profiles))
    for result in results:
        print(render(result))
        print()
    print(f"{len(results)} machine(s) in {time.monotonic() - start:.1f} s")
    if any("trouble" in r for r in results):
        return 2
    return 1 if any(row["verdict"] == "differs" for r in results for row in r["rows"]) else 0


if __name__ == "__main__":
    sys.exit(main())
