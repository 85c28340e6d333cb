// The real secret core under Node (its CommonJS twin), for the engine's tests.
export { loadNodeCore } from "../../wasm/testing/node-modules";
