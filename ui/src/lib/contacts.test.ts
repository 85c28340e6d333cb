import { describe, expect, test } from "vitest";
import {
  ADDRESS_MALFORMED,
  ADDRESS_REQUIRED,
  INVALID_ADDRESS_BOOK,
  NAME_REQUIRED,
  checkNewContact,
  matchesQuery,
  mergeContacts,
  parseAddressBook,
  parseLocalContacts,
  sendUnchanged,
  sendWithAddress,
} from "./contacts";
import { err, ok } from "../core/result";

const B58_30 = "9phXGACnW4238oqgvn2gpwaUjG3RAq";

describe("the add form's checks", () => {
  test.each([
    ["", B58_30, "name", NAME_REQUIRED],
    ["   ", B58_30, "name", NAME_REQUIRED],
    ["Ann", "   ", "address", ADDRESS_REQUIRED],
    ["Ann", B58_30.slice(1), "address", ADDRESS_MALFORMED],
    ["Ann", B58_30.slice(0, 29) + "0", "address", ADDRESS_MALFORMED],
    ["Ann", "nc1" + "0".repeat(29), "address", ADDRESS_MALFORMED],
    [
      "Ann",
      "nc1" + "a".repeat(20) + "-" + "a".repeat(10),
      "address",
      ADDRESS_MALFORMED,
    ],
  ])("%j / %j is refused on the %s", (name, address, field, message) => {
    expect(checkNewContact(name, address)).toEqual(err({ field, message }));
  });

  test.each([
    ["nc1 + 30 lowercase letters", "nc1" + "a".repeat(30)],
    ["nc1 + mixed case and digits", "nc1" + "AbC0".repeat(8)],
    ["30 base58 characters", B58_30],
    [
      "a 55-character address",
      "9phXGACnW4238oqgvn2gpwaUjG3RAqcxq2Ash2vaKp8KjzSd3MQ56Jt",
    ],
  ])("%s passes, trimmed", (_, address) => {
    expect(checkNewContact("Ann", `  ${address}\n`)).toEqual(
      ok({ name: "Ann", address }),
    );
  });
});

test("an account contact and a device contact with the same address appear once, with the account's name", () => {
  const local = parseLocalContacts(
    JSON.stringify([
      { id: 1, name: "Old name", address: "A1" },
      { id: 2, name: "Only here", address: "B2" },
      { id: 3, name: "Twice here", address: "B2" },
    ]),
  );
  const merged = mergeContacts(
    [{ id: "7", alias: "Alice", address: "A1" }],
    local,
  );
  expect(merged.map((c) => [c.name, c.address, c.source])).toEqual([
    ["Alice", "A1", "account"],
    ["Only here", "B2", "device"],
  ]);
  expect(merged[0]).toMatchObject({ id: "7", avatar: "👤" });
});

test.each([
  ["missing", null],
  ["not JSON", "{oops"],
  ["not a list", '{"name":"x"}'],
  [
    "entries of the wrong shape",
    '[1, null, {"name": 5, "address": "x"}, {"name": "n"}]',
  ],
])("a device list that is %s reads as no contacts", (_, text) => {
  expect(parseLocalContacts(text)).toEqual([]);
});

test.each([
  [null],
  [{}],
  [{ entries: {} }],
  [{ entries: [{ id: "1", alias: "a" }] }],
  [{ entries: [{ id: {}, alias: "a", address: "b" }] }],
])("the provider's answer %j fails as an invalid response", (answer) => {
  expect(parseAddressBook(answer)).toEqual(err(INVALID_ADDRESS_BOOK));
});

test("search ignores case and looks at names and addresses", () => {
  const contact = {
    id: null,
    name: "Alice",
    address: "9PhX",
    avatar: "",
    source: "device" as const,
  };
  expect(
    ["ali", "ALICE", "phx", ""].map((q) => matchesQuery(contact, q)),
  ).toEqual([true, true, true, true]);
  expect(matchesQuery(contact, "bob")).toBe(false);
});

describe("the way back to the send screen", () => {
  const rows = [
    { address: "", amount: "1" },
    { address: "X", amount: "2" },
  ];
  const opened = {
    returnTo: "send",
    recipientIndex: 1,
    recipients: rows,
    scrollPosition: 240,
  };

  test("a chosen address goes to the remembered row with the rows and scroll position", () => {
    expect(sendWithAddress(opened, "ADDR")).toEqual({
      fromAddressBook: true,
      address: "ADDR",
      recipientIndex: 1,
      recipients: rows,
      scrollPosition: 240,
    });
  });

  test("opened from elsewhere, the address fills the first row of a new form", () => {
    expect(sendWithAddress({}, "ADDR")).toEqual({
      fromAddressBook: true,
      address: "ADDR",
      recipientIndex: 0,
    });
  });

  test("Back hands the rows back without an address", () => {
    expect(sendUnchanged(opened)).toEqual({
      recipients: rows,
      scrollPosition: 240,
    });
  });
});
