import { mount } from "svelte";
import App from "./App.svelte";
import { installFetchBridge } from "./desktop/fetch-bridge";
import { installLinkRouting } from "./desktop/links";
import "@fontsource/nokora/latin-400.css";
import "@fontsource/nokora/latin-700.css";
import "./app.css";

installFetchBridge();
installLinkRouting();

// The stylesheet link sits at the end of the entry document so that the loading view paints
// without it; this module script is deferred, so it runs only once that stylesheet has loaded or
// failed, and no screen is ever shown unstyled.
const target = document.getElementById("app")!;
target.replaceChildren(); // the entry document's own loading view
mount(App, { target });
