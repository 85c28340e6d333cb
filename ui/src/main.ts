import { mount } from "svelte";
import App from "./App.svelte";
import { installFetchBridge } from "./desktop/fetch-bridge";
import { installLinkRouting } from "./desktop/links";
import "@fontsource/nokora/latin-400.css";
import "@fontsource/nokora/latin-700.css";
import "./app.css";

installFetchBridge();
installLinkRouting();

const target = document.getElementById("app")!;
target.replaceChildren(); // the entry document's own loading line
export default mount(App, { target });
