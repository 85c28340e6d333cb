// Cold start of the real host under Xvfb: from the process's exec to the first contentful paint
// of the entry document, and resident memory once started. Run through scripts/bench.sh.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import { HostSession, makeProfile } from "../e2e/lib/webdriver.mjs";

const runs = Number(process.env.STARTUP_RUNS ?? 5);
const clockTicks = Number(execFileSync("getconf", ["CLK_TCK"]).toString());
const bootEpochMs =
  Date.now() -
  Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]) * 1000;

function processes() {
  return readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .map((pid) => {
      try {
        const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
        const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        const cmdline = readFileSync(`/proc/${pid}/cmdline`, "utf8").replaceAll(
          "\0",
          " ",
        );
        const rssKb = Number(
          /VmRSS:\s+(\d+)/.exec(
            readFileSync(`/proc/${pid}/status`, "utf8"),
          )?.[1] ?? 0,
        );
        return {
          pid,
          ppid: fields[1],
          startTicks: Number(fields[19]),
          cmdline,
          rssKb,
        };
      } catch {
        return null;
      }
    })
    .filter(Boolean);
}

function hostTree() {
  const all = processes();
  const host = all.find((p) =>
    p.cmdline.includes("build/bin/quillory --automation"),
  );
  if (!host) throw new Error("host process not found");
  const children = all.filter((p) => p.ppid === host.pid);
  return { host, children };
}

const samples = [];
for (let i = 0; i < runs; i++) {
  const session = await HostSession.start(makeProfile("bench"));
  try {
    await session.waitFor(
      () => performance.getEntriesByType("paint").length > 0,
    );
    const paint = await session.execute(() => {
      const entry =
        performance.getEntriesByName("first-contentful-paint")[0] ??
        performance.getEntriesByType("paint")[0];
      return performance.timeOrigin + entry.startTime;
    });
    await sleep(1500); // let start-up work settle before reading memory
    const { host, children } = hostTree();
    const startedAt = bootEpochMs + (host.startTicks / clockTicks) * 1000;
    samples.push({
      coldStartMs: paint - startedAt,
      hostRssMb: host.rssKb / 1024,
      totalRssMb:
        (host.rssKb + children.reduce((sum, c) => sum + c.rssKb, 0)) / 1024,
    });
  } finally {
    await session.quit();
  }
}

const median = (values) =>
  values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
const report = {
  runs,
  coldStartToFirstPaintMs: Math.round(
    median(samples.map((s) => s.coldStartMs)),
  ),
  hostRssMb: Number(median(samples.map((s) => s.hostRssMb)).toFixed(1)),
  hostAndWebProcessesRssMb: Number(
    median(samples.map((s) => s.totalRssMb)).toFixed(1),
  ),
  samples,
};
console.log(JSON.stringify(report, null, 2));
