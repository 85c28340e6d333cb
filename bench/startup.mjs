// Start-up of the wallet against the smallest GTK + WebKitGTK program showing a page
// (bench/startup/reference_window.cpp), both started the same way by WebKitWebDriver under
// Xvfb, alternated run by run, in one run of this script. For each program, from the exec of
// its process: the first contentful paint, the first screen usable (the page's
// "first-screen-usable" mark, set when the first screen's main button is there), and the
// resident memory of the program's own process once start-up has settled. The figures to quote
// are the ratios, which the machine's load affects far less than the absolute times.
// Run through scripts/bench.sh, or: source scripts/xvfb.sh && node bench/startup.mjs
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, readlinkSync } from "node:fs";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import {
  HostSession,
  hostBinary,
  makeProfile,
  repoRoot,
} from "../e2e/lib/webdriver.mjs";

const runs = Number(process.env.STARTUP_RUNS ?? 5);
const settleMs = 1500; // start-up work that follows the first screen, before memory is read
const goals = { firstPaint: 1.1, firstScreenUsable: 1.25, hostMemory: 1.05 };

const programs = [
  { name: "wallet", binary: process.env.STARTUP_WALLET ?? hostBinary },
  {
    name: "reference",
    binary: join(repoRoot, "build/native/bench-programs/startup_reference"),
  },
];
for (const { binary } of programs) {
  if (!existsSync(binary)) throw new Error(`missing ${binary}: make build`);
}

const clockTicks = Number(execFileSync("getconf", ["CLK_TCK"]).toString());
const bootEpochMs =
  Date.now() -
  Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]) * 1000;

/** The program's process among the driver's children: its exec time and resident memory. */
function programProcess(driverPid, binary) {
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (Number(fields[1]) !== driverPid) continue;
      if (readlinkSync(`/proc/${pid}/exe`) !== binary) continue;
      const status = readFileSync(`/proc/${pid}/status`, "utf8");
      return {
        execEpochMs: bootEpochMs + (Number(fields[19]) / clockTicks) * 1000,
        rssMiB: Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024,
      };
    } catch {
      // the process ended while being read, or is not ours
    }
  }
  throw new Error(`no process of ${binary} under the driver`);
}

async function measure({ binary }) {
  const session = await HostSession.start(makeProfile("startup-bench"), {
    binary,
  });
  try {
    await session.waitFor(
      () =>
        performance.getEntriesByName("first-contentful-paint").length > 0 &&
        performance.getEntriesByName("first-screen-usable").length > 0,
    );
    const page = await session.execute(() => ({
      origin: performance.timeOrigin,
      paint: performance.getEntriesByName("first-contentful-paint")[0]
        .startTime,
      usable: performance.getEntriesByName("first-screen-usable")[0].startTime,
    }));
    await sleep(settleMs);
    const process = programProcess(session.driver.pid, binary);
    return {
      // Where the time before the paint goes: the host and the web process up to the
      // navigation, then the page itself.
      navigationStartMs: page.origin - process.execEpochMs,
      firstPaintMs: page.origin + page.paint - process.execEpochMs,
      firstScreenUsableMs: page.origin + page.usable - process.execEpochMs,
      hostMemoryMiB: process.rssMiB,
    };
  } finally {
    await session.quit();
  }
}

const samples = Object.fromEntries(programs.map(({ name }) => [name, []]));
for (let run = 0; run < runs; run++) {
  // Alternated, so that neither program always follows the other's caches and load.
  const order = run % 2 === 0 ? programs : [...programs].reverse();
  for (const program of order)
    samples[program.name].push(await measure(program));
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const medians = Object.fromEntries(
  programs.map(({ name }) => [
    name,
    Object.fromEntries(
      Object.keys(samples[name][0]).map((key) => [
        key,
        Number(median(samples[name].map((s) => s[key])).toFixed(1)),
      ]),
    ),
  ]),
);
const ratios = {
  firstPaint: medians.wallet.firstPaintMs / medians.reference.firstPaintMs,
  firstScreenUsable:
    medians.wallet.firstScreenUsableMs / medians.reference.firstScreenUsableMs,
  hostMemory: medians.wallet.hostMemoryMiB / medians.reference.hostMemoryMiB,
};
for (const key of Object.keys(ratios))
  ratios[key] = Number(ratios[key].toFixed(2));

console.log(JSON.stringify({ runs, medians, ratios, goals, samples }, null, 2));
for (const [key, ratio] of Object.entries(ratios)) {
  const verdict = ratio <= goals[key] ? "within" : "ABOVE";
  console.log(
    `${key.padEnd(18)} ${ratio}x  (${verdict} the goal ${goals[key]}x)`,
  );
}
