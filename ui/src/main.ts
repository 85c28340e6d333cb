import { mount } from "svelte";
import App from "./App.svelte";
import { installFetchBridge } from "./desktop/fetch-bridge";
import { installLinkRouting } from "./desktop/links";
import "./app.css";

installFetchBridge();
installLinkRouting();

export default mount(App, { target: document.getElementById("app")! });
