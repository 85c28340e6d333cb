// Reading the WebAssembly modules' one envelope in the Node tests: every export answers
// {ok: true, value} or {ok: false, error} and none throws.
"use strict";
const assert = require("node:assert/strict");

/** The value of a successful answer; a failure fails the test with the core's message. */
function value(answer) {
  assert.equal(typeof answer, "object", `not an envelope: ${String(answer)}`);
  if (!answer.ok) assert.fail(`expected success, got "${answer.error}"`);
  assert.deepEqual(Object.keys(answer), ["ok", "value"]);
  return answer.value;
}

/** Asserts a failure envelope carrying exactly `message` (a string or a RegExp). */
function fails(answer, message) {
  assert.equal(typeof answer, "object", `not an envelope: ${String(answer)}`);
  assert.equal(answer.ok, false, "expected a failure");
  assert.deepEqual(Object.keys(answer), ["ok", "error"]);
  if (message instanceof RegExp) assert.match(answer.error, message);
  else assert.equal(answer.error, message);
}

module.exports = { value, fails };
