import { expect, test } from "vitest";
import { activityList, historyCard } from "./activity";
import { csvCell, historyCsv, historyFileName } from "./historyCsv";

test.each([
  ["plain", '"plain"'],
  ["", '""'],
  ['say "hi", then go', '"say ""hi"", then go"'],
  ["two\nlines", '"two\nlines"'],
  ["=HYPERLINK(1)", `"'=HYPERLINK(1)"`],
  ["+1+1", `"'+1+1"`],
  ["-2+3", `"'-2+3"`],
  ["@SUM(A1)", `"'@SUM(A1)"`],
  ["\tcmd", `"'\tcmd"`],
  ["\r=1", `"'\r=1"`],
  ["a=1", '"a=1"'],
])("cell %j is written %s", (value, cell) => {
  expect(csvCell(value)).toBe(cell);
});

test("one header and one row per entry, exact unsigned amounts, CRLF lines", () => {
  const [listed] = activityList(
    [],
    [
      {
        txId: "tx1",
        type: "sent",
        from: "Me",
        to: "You",
        amount: 80_904_192,
        fee: 1,
        timestamp: Date.UTC(2026, 11, 14, 9, 5, 3),
        blockHeight: 42,
        notes: '=cmd|" /C calc"!A0',
        isCoinbase: false,
      },
    ],
  );
  const csv = historyCsv([historyCard(listed!, "Me", 0)]);
  expect(csv.split("\r\n")).toEqual([
    '"Date","Type","Status","Direction","Amount (NOCK)","Amount (nicks)","Fee (NOCK)","Fee (nicks)","From","To","Transaction ID","Block","Note"',
    `"2026-12-14T09:05:03.000Z","Sent","Confirmed","out","1234.5","80904192","0.0000152587890625","1","Me","You","tx1","42","'=cmd|"" /C calc""!A0"`,
    "",
  ]);
});

test("the file is named by the local date", () => {
  expect(historyFileName(new Date(2026, 0, 5, 23, 59))).toBe(
    "quillory-history-2026-01-05.csv",
  );
});
