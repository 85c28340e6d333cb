import { expect, test } from "vitest";
import { reservedNotes, shownStatus, submissionLabel } from "./pending";

const MIN = 60_000;
const NOW = 100 * MIN;

test.each([
  ["submitting", "Submitting"],
  ["acknowledged", "Submitted"],
  ["accepted", "Accepted"],
  ["confirmed", "Confirmed"],
  ["rejected", "Not accepted"],
  ["unknown", "Pending"],
  ["toString", "Pending"],
  [undefined, "Pending"],
])("status %s reads %s", (status, label) => {
  expect(submissionLabel(status)).toBe(label);
});

test.each([
  {
    name: "a recent acknowledgement",
    entry: { submissionStatus: "acknowledged", lastSubmittedAt: NOW - MIN },
    label: "Submitted",
  },
  {
    name: "30 minutes after the last attempt",
    entry: {
      submissionStatus: "acknowledged",
      lastSubmittedAt: NOW - 30 * MIN,
    },
    label: "Failed?",
  },
  {
    name: "29 minutes after recording, never submitted",
    entry: { timestamp: NOW - 29 * MIN },
    label: "Pending",
  },
  {
    name: "old but seen in the mempool 3 minutes ago",
    entry: {
      lastSubmittedAt: NOW - 60 * MIN,
      mempoolPresent: true,
      mempoolCheckedAt: NOW - 3 * MIN,
    },
    label: "In mempool",
  },
  {
    name: "old and seen in the mempool 4 minutes ago",
    entry: {
      lastSubmittedAt: NOW - 60 * MIN,
      mempoolPresent: true,
      mempoolCheckedAt: NOW - 4 * MIN,
    },
    label: "Failed?",
  },
  {
    name: "rejected, however recent",
    entry: { submissionStatus: "rejected", lastSubmittedAt: NOW },
    label: "Not accepted",
  },
  {
    name: "rejected but listed in the mempool just now",
    entry: {
      submissionStatus: "rejected",
      mempoolPresent: true,
      mempoolCheckedAt: NOW,
      lastSubmittedAt: NOW,
    },
    label: "In mempool",
  },
])("$name shows $label", ({ entry, label }) => {
  expect(shownStatus({ timestamp: NOW, ...entry }, NOW).label).toBe(label);
});

test("the details of the shown statuses", () => {
  expect(shownStatus({ timestamp: 0 }, NOW).detail).toBe(
    "Still unconfirmed. It may have failed, but missing from the mempool does not prove rejection.",
  );
  expect(shownStatus({ timestamp: NOW }, NOW).detail).toBe(
    "Awaiting confirmation. Submission does not guarantee acceptance.",
  );
});

test("reserved notes are the inputs of every pending entry", () => {
  expect([
    ...reservedNotes([
      { inputNotes: ["a/b", "c/d"] },
      { inputNotes: ["c/d"] },
      { inputNotes: "e/f" },
      {},
    ]),
  ]).toEqual(["a/b", "c/d"]);
});
