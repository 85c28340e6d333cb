import { mount } from "svelte";
import App from "./App.svelte";
import { installFetchBridge } from "./desktop/fetch-bridge";
import { installLinkRouting } from "./desktop/links";
import "@fontsource/nokora/latin-400.css";
import "@fontsource/nokora/latin-700.css";
import "./app.css";

installFetchBridge();
installLinkRouting();

export default mount(App, { target: document.getElementById("app")! });
