import { mount } from "svelte";
import App from "./App.svelte";
import { installFetchBridge } from "./desktop/fetch-bridge";
import { installLinkRouting } from "./desktop/links";
import "@fontsource/nokora/latin-400.css";
import "@fontsource/nokora/latin-700.css";
import "./app.css";

installFetchBridge();
installLinkRouting();

/**
 * The stylesheet is at the end of the entry document, so that the loading view paints without
 * it. A deferred script already waits for it; waiting here as well keeps any screen from ever
 * showing unstyled.
 */
function stylesheetsLoaded(): Promise<unknown> {
  const pending = [
    ...document.querySelectorAll<HTMLLinkElement>("link[rel=stylesheet]"),
  ].filter((link) => link.sheet === null);
  return Promise.all(
    pending.map(
      (link) =>
        new Promise((settled) => {
          link.addEventListener("load", settled, { once: true });
          link.addEventListener("error", settled, { once: true });
        }),
    ),
  );
}

void stylesheetsLoaded().then(() => {
  const target = document.getElementById("app")!;
  target.replaceChildren(); // the entry document's own loading view
  mount(App, { target });
});
